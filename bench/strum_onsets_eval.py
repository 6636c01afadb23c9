#!/usr/bin/env python3
"""Strums found and made up by `sonimet-analyse --strum --instrument guitar --json`: on strums left
to ring (each should give one row) and on strums struck again 0.5 to 2 s later into the strings
still ringing (two rows). Reads the synthetic sounds' list (bench/strum_onset_sounds) and renders
strums of the soundfonts' nylon and steel guitars with fluidsynth: six open strings 8 to 20 ms
apart, each bent at random within +-30 cents and held for 6 s, the second strum on channels of its
own so that the first rings on under it. A row within -90..+100 ms of a strum's start finds it;
any other row is a strum made up. The rendered sounds' list goes to WORKDIR/rendered.list.

Usage: strum_onsets_eval.py ANALYSER WORKDIR SYNTHETIC_LIST [RENDERED_STRUMS [SOUNDFONT...]]
"""
import json
import os
import random
import subprocess
import sys

from midi_file import midi_file

NOTES = [40, 45, 50, 55, 59, 64]
PROGRAMS = {24: "nylon", 25: "steel"}
SECOND_CHANNELS = [6, 7, 8, 10, 11, 12]  # not 9, the drums


def strum(events, rng, program, start, channels, velocity, hold):
    spread = rng.uniform(8, 20)
    for s, channel in enumerate(channels):
        bend = max(0, min(16383, 8192 + round(rng.uniform(-30, 30) / 200 * 8192)))
        events.append((0, bytes([0xC0 | channel, program])))
        events.append((0, bytes([0xE0 | channel, bend & 0x7F, bend >> 7])))
        v = max(1, min(127, velocity + rng.randint(-8, 8)))
        events.append((start + round(spread * s), bytes([0x90 | channel, NOTES[s], v])))
        events.append((start + hold, bytes([0x80 | channel, NOTES[s], 0])))


def render_all(work, count, soundfonts):
    """The rendered sounds, as (set, kind, path, starts)."""
    rng = random.Random(5)
    sounds = []
    for soundfont in soundfonts:
        font = os.path.splitext(os.path.basename(soundfont))[0]
        for program, label in PROGRAMS.items():
            for n in range(count):
                for kind in ("ringing6", "restrum"):
                    events = []
                    strum(events, rng, program, 100, range(6), rng.randint(70, 120), 6000)
                    starts = [0.1]
                    if kind == "restrum":
                        gap = rng.randint(500, 2000)
                        strum(events, rng, program, 100 + gap, SECOND_CHANNELS,
                              rng.randint(60, 120), 6000 - gap)
                        starts.append(0.1 + gap / 1000)
                    path = os.path.join(work, f"{kind}-{font}-{program}-{n}.wav")
                    with open(path + ".mid", "wb") as f:
                        f.write(midi_file(events, 6400))
                    subprocess.run(["fluidsynth", "-ni", "-q", "-R", "0", "-C", "0", "-g", "0.6",
                                    "-r", "44100", "-F", path, soundfont, path + ".mid"],
                                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    sounds.append((f"{font} {label}", kind, path, starts))
    return sounds


def count(analyser, sounds):
    """Per (set, kind): sounds, strums, found, made up, sounds with any made up."""
    tally = {}
    for group, kind, path, starts in sounds:
        out = subprocess.run([analyser, "--strum", "--instrument", "guitar", "--json", path],
                             check=True, capture_output=True, text=True).stdout
        found = [False] * len(starts)
        made_up = 0
        for line in out.splitlines():
            time = json.loads(line)["Time"]
            hit = [i for i, t in enumerate(starts) if t - 0.09 <= time <= t + 0.1 and not found[i]]
            if hit:
                found[hit[0]] = True
            else:
                made_up += 1
        t = tally.setdefault((group, kind), [0, 0, 0, 0, 0])
        t[0] += 1
        t[1] += len(starts)
        t[2] += sum(found)
        t[3] += made_up
        t[4] += made_up > 0
    return tally


def main():
    analyser, work, synthetic = sys.argv[1:4]
    strums = int(sys.argv[4]) if len(sys.argv) > 4 else 25
    soundfonts = [f for f in sys.argv[5:] if os.path.isfile(f)]
    os.makedirs(work, exist_ok=True)
    sounds = []
    with open(synthetic) as f:
        for line in f:
            kind, path, *starts = line.split()
            sounds.append(("synthetic", kind, path, [float(s) for s in starts]))
    rendered = render_all(work, strums, soundfonts)
    with open(os.path.join(work, "rendered.list"), "w") as f:
        for _, kind, path, starts in rendered:
            f.write(f"{kind} {path} " + " ".join(f"{s:.3f}" for s in starts) + "\n")
    sounds += rendered
    tally = count(analyser, sounds)
    print(f"{'set':22} {'kind':9} {'sounds':>6} {'strums':>6} {'found':>6} {'made up':>8} "
          f"{'(in sounds)':>11} {'per ringing strum':>17}")
    for (group, kind), (n, total, found, made_up, with_made_up) in tally.items():
        print(f"{group:22} {kind:9} {n:6} {total:6} {found:6} {made_up:8} {with_made_up:11} "
              f"{made_up / total:17.2f}")


main()

#!/usr/bin/env python3
"""The strum check on rendered guitars: strums of six open strings from a soundfont's guitars, each
string on a MIDI channel of its own with its own pitch bend (a known detune), read by
`sonimet-analyse --strum --instrument guitar`, against each string rendered alone and read by the
single-string reading (the assisted readings' median over the same second). Prints the share of
strings within 3 and beyond 10 cents of that, by string and over all.

Usage: strum_render.py ANALYSER WORKDIR SOUNDFONT [STRUMS]
"""
import json
import math
import os
import random
import statistics
import subprocess
import sys

from midi_file import midi_file

NAMES = ["E2", "A2", "D3", "G3", "B3", "E4"]
NOTES = [40, 45, 50, 55, 59, 64]
TARGETS = [440 * 2 ** ((n - 69) / 12) for n in NOTES]
PROGRAMS = {24: "nylon guitar", 25: "steel guitar"}


def midi(program, cents, strings):
    events = []  # (ms, bytes)
    for s in strings:
        bend = max(0, min(16383, 8192 + round(cents[s] / 200 * 8192)))
        events.append((0, bytes([0xC0 | s, program])))
        events.append((0, bytes([0xE0 | s, bend & 0x7F, bend >> 7])))
        events.append((100 + 12 * s, bytes([0x90 | s, NOTES[s], 100])))
        events.append((2600, bytes([0x80 | s, NOTES[s], 0])))
    return midi_file(events, 3000)


def render(soundfont, path, data):
    mid = path + ".mid"
    with open(mid, "wb") as f:
        f.write(data)
    subprocess.run(["fluidsynth", "-ni", "-q", "-R", "0", "-C", "0", "-g", "0.6", "-r", "44100", "-F", path, soundfont, mid],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def single_cents(analyser, path, target):
    """The median of the assisted readings over the second the strum check looks at."""
    out = subprocess.run([analyser, "--assist", "--json", path], check=True, capture_output=True,
                         text=True).stdout
    freqs = []
    for line in out.splitlines():
        block = json.loads(line)
        if block["Stable"] and 0.16 <= block["Time"] <= 1.07:
            cents = 1200 * math.log2(block["Frequency"] / target)
            if abs(cents) < 60:
                freqs.append(cents)
    return statistics.median(freqs) if freqs else None


def main():
    analyser, work, soundfont = sys.argv[1:4]
    strums = int(sys.argv[4]) if len(sys.argv) > 4 else 20
    os.makedirs(work, exist_ok=True)
    rng = random.Random(27)
    total = within3 = beyond10 = unread = 0
    per = {name: [0, 0, 0] for name in NAMES}
    errors = []
    for program, label in PROGRAMS.items():
        for n in range(strums):
            cents = [rng.uniform(-30, 30) for _ in NAMES]
            strum = os.path.join(work, f"strum-{program}-{n}.wav")
            render(soundfont, strum, midi(program, cents, range(6)))
            out = subprocess.run([analyser, "--strum", "--instrument", "guitar", "--json", strum],
                                 check=True, capture_output=True, text=True).stdout
            lines = out.splitlines()
            readings = json.loads(lines[0])["Strings"] if lines else [{"Cents": None}] * 6
            for s, name in enumerate(NAMES):
                alone = os.path.join(work, f"alone-{program}-{n}-{s}.wav")
                render(soundfont, alone, midi(program, cents, [s]))
                truth = single_cents(analyser, alone, TARGETS[s])
                if truth is None:
                    continue  # the single-string reading has no reading to compare with
                total += 1
                per[name][0] += 1
                read = readings[s]["Cents"]
                if read is None:
                    unread += 1
                    beyond10 += 1
                    per[name][2] += 1
                    continue
                error = abs(read - truth)
                if os.environ.get("STRUM_RENDER_VERBOSE"):
                    print(f"{label} {n} {name}: bend {cents[s]:+.1f}, alone {truth:+.2f}, "
                          f"strum {read:+.1f}", file=sys.stderr)
                errors.append(error)
                if error <= 3:
                    within3 += 1
                    per[name][1] += 1
                if error > 10:
                    beyond10 += 1
                    per[name][2] += 1
        print(f"rendered: {label} done", file=sys.stderr)
    print(f"{'string':6} {'within 3c':>10} {'beyond 10c':>11}")
    for name in NAMES:
        count, good, bad = per[name]
        if count:
            print(f"{name:6} {100 * good / count:9.1f}% {100 * bad / count:10.1f}%")
    print(f"all    {100 * within3 / total:9.1f}% {100 * beyond10 / total:10.1f}%   "
          f"({total} strings of {2 * strums} strums, {unread} unread; median error "
          f"{statistics.median(errors):.2f} c, 95th percentile "
          f"{sorted(errors)[int(0.95 * len(errors))]:.2f} c)")


main()

#!/usr/bin/env python3
"""How sonimet-analyse --instrument names plucked strings and their cents.

Plucks every string of several instruments one after another, each detuned by a known amount
within +-30 cents, and reads them with `sonimet-analyse --instrument NAME --json`, in the default
and in the assisted mode. Two kinds of sound:

- synthetic plucks: harmonic partials, each decaying the faster the higher it is, mixed after a
  2 ms attack; their pitch is the target detuned exactly;
- General-MIDI instruments rendered with fluidsynth (FluidR3), detuned by pitch bend (2 semitones
  a full bend). A soundfont sample is not quite at its key's pitch: the truth is the bend plus
  that sample's own offset, measured with aubio's YIN on the same note rendered without bend.

Per note it scores the blocks read from the pluck to its end: whether most of its readings, and
whether every one, name the right string, the median StringCents against the true detune, and how long after the pluck the
first reading of the right string comes (a block's reading is there when the block ends).

Usage: string_eval.py ANALYSER WORKDIR SOUNDFONT
"""

import json
import math
import os
import statistics
import struct
import subprocess
import sys
import wave

RATE = 44100
BLOCK = 4096
NOTE_SECONDS = 1.5
GAP_SECONDS = 0.5
# The detunes taken in turn: both signs, the edges of the range and between.
DETUNES = [-30, 17, -8, 26, 3, -21, 30, -14, 9, -3, 22, -27]

# Instrument, General-MIDI program, the strings as MIDI keys.
SETS = [
    ("guitar", 25, [40, 45, 50, 55, 59, 64]),
    ("guitar-drop-d", 24, [38, 45, 50, 55, 59, 64]),
    ("guitar-7", 27, [35, 40, 45, 50, 55, 59, 64]),
    ("bass", 33, [28, 33, 38, 43]),
    ("bass-5", 33, [23, 28, 33, 38, 43]),
    ("ukulele", 24, [67, 60, 64, 69]),
    ("violin", 45, [55, 62, 69, 76]),
    ("cello", 45, [36, 43, 50, 57]),
    ("mandolin", 25, [55, 62, 69, 76]),
    ("banjo", 105, [67, 50, 55, 59, 62]),
]

NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]


def name_of(key):
    return NAMES[key % 12] + str(key // 12 - 1)


def equal_hz(key):
    return 440.0 * 2 ** ((key - 69) / 12)


def plan(keys):
    """(onset seconds, key, detune cents) for each string in turn, twice with other detunes."""
    notes, t, turn = [], GAP_SECONDS, 0
    for _ in range(2):
        for key in keys:
            notes.append((t, key, DETUNES[turn % len(DETUNES)]))
            turn += 1
            t += NOTE_SECONDS + GAP_SECONDS
    return notes, t


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", s) for s in samples))


def synthetic(path, notes, total):
    samples = [0.0] * int(total * RATE)
    for onset, key, detune in notes:
        f0 = equal_hz(key) * 2 ** (detune / 1200)
        start = int(onset * RATE)
        count = int(NOTE_SECONDS * RATE)
        partials = []
        for k in range(1, 16):
            if k * f0 > 8000:
                break
            # A pluck a fifth of the way along the string: partials near multiples of 5 are weak.
            amplitude = abs(math.sin(math.pi * k * 0.2)) / k
            partials.append((2 * math.pi * k * f0 / RATE, amplitude, 1 / (0.25 + 0.9 / k)))
        for i in range(count):
            t = i / RATE
            attack = min(1.0, i / (0.002 * RATE))
            value = sum(a * math.exp(-t * d) * math.sin(w * i) for w, a, d in partials)
            samples[start + i] += 9000 * attack * value
    write_wav(path, [max(-32768, min(32767, int(round(s)))) for s in samples])


def var_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append((value & 0x7F) | 0x80)
        value >>= 7
    return bytes(reversed(out))


TICKS_PER_SECOND = 882  # 441 ticks a quarter at 500000 us a quarter


def write_midi(path, program, notes, bend):
    events = []
    for onset, key, detune in notes:
        tick = int(round(onset * TICKS_PER_SECOND))
        value = 8192 + (int(round(detune / 200 * 8192)) if bend else 0)
        value = max(0, min(16383, value))
        events.append((tick - 2, bytes([0xB0, 120, 0])))
        events.append((tick - 1, bytes([0xE0, value & 0x7F, value >> 7])))
        events.append((tick, bytes([0x90, key, 100])))
        events.append((tick + int(NOTE_SECONDS * TICKS_PER_SECOND), bytes([0x80, key, 0])))
    events.sort(key=lambda e: e[0])
    track = bytearray(b"\x00\xff\x51\x03\x07\xa1\x20")
    track += b"\x00" + bytes([0xC0, program])
    now = 0
    for tick, data in events:
        track += var_length(tick - now) + data
        now = tick
    track += b"\x00\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 441))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)


def run(command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def rendered(work, soundfont, name, program, notes, bend):
    base = os.path.join(work, "%s-%s" % (name, "bent" if bend else "straight"))
    if not os.path.exists(base + ".wav"):
        write_midi(base + ".mid", program, notes, bend)
        run(["fluidsynth", "-ni", "-q", "-g", "0.6", "-r", str(RATE), "-F", base + ".stereo.wav",
             soundfont, base + ".mid"])
        run(["sox", base + ".stereo.wav", "-r", str(RATE), "-c", "1", "-b", "16", base + ".wav"])
        os.remove(base + ".stereo.wav")
    return base + ".wav"


def yin_pitches(wav):
    out = subprocess.run(["aubiopitch", "-i", wav, "-p", "yinfast", "-r", str(RATE), "-B", "4096",
                          "-H", "512", "-u", "Hz"], check=True, capture_output=True, text=True)
    return [tuple(map(float, line.split())) for line in out.stdout.splitlines() if line.strip()]


def sample_offsets(wav, notes):
    """Per note, the cents of the unbent sound from its key: YIN's median over 0.3 to 1.2 s."""
    pitches = yin_pitches(wav)
    offsets = []
    for onset, key, _ in notes:
        hz = equal_hz(key)
        values = [1200 * math.log2(p / hz) for t, p in pitches
                  if onset + 0.3 <= t <= onset + 1.2 and p > 0 and abs(1200 * math.log2(p / hz)) < 60]
        offsets.append(statistics.median(values) if values else None)
    return offsets


def readings(analyser, wav, instrument, assist):
    command = [analyser, "--json", "--instrument", instrument, wav] + (["--assist"] if assist else [])
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    return [json.loads(line) for line in out.splitlines()]


def score(blocks, notes, truths):
    """Per note: (readings, wrong, |median cents - truth|, delay to the first right reading)."""
    results = []
    for (onset, key, _), truth in zip(notes, truths):
        right = name_of(key)
        end = onset + NOTE_SECONDS
        mine = [b for b in blocks if b["Time"] + BLOCK / RATE > onset and b["Time"] < end and "String" in b]
        wrong = [b for b in mine if b["String"] != right]
        cents = [b["StringCents"] for b in mine if b["String"] == right]
        error = abs(statistics.median(cents) - truth) if cents and truth is not None else None
        first = next((b for b in mine if b["String"] == right), None)
        delay = first["Time"] + BLOCK / RATE - onset if first else None
        results.append((len(mine), len(wrong), error, delay, right,
                        statistics.median(cents) if cents else None, truth,
                        len(cents) > len(mine) / 2))
    return results


def report(label, results, low_note=None):
    notes = len(results)
    read = [r for r in results if r[0] > 0]
    wrong_notes = [r for r in results if r[1] > 0]
    errors = [r[2] for r in results if r[2] is not None]
    delays = [r[3] for r in results if r[3] is not None]
    within = sum(1 for e in errors if e <= 2)
    most_right = sum(1 for r in results if r[7])
    print("%-24s notes %3d read %3d  mostly right %3d  with a wrong reading %2d (readings %3d of %4d)  "
          "|median-true| median %4.1f max %5.1f c, <=2 c %3d/%-3d  first right %s" % (
              label, notes, len(read), most_right, len(wrong_notes), sum(r[1] for r in results),
              sum(r[0] for r in results),
              statistics.median(errors) if errors else float("nan"), max(errors) if errors else float("nan"),
              within, len(errors),
              ("median %.2f s, max %.2f s" % (statistics.median(delays), max(delays))) if delays else "none"))
    for r in results:
        if r[1] > 0 or r[2] is None or r[2] > 2:
            print("    %-4s readings %2d wrong %2d median %s true %s" % (
                r[4], r[0], r[1], "%.1f" % r[5] if r[5] is not None else "-",
                "%.1f" % r[6] if r[6] is not None else "-"))


def main():
    analyser, work, soundfont = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    print("Plucked strings detuned within +-30 c; every string twice; a note is %.1f s." % NOTE_SECONDS)
    for assist in (False, True):
        mode = "assisted" if assist else "default"
        print("\n== %s mode ==" % mode)
        for name, program, keys in SETS:
            notes, total = plan(keys)
            wav = os.path.join(work, name + "-synthetic.wav")
            if not os.path.exists(wav):
                synthetic(wav, notes, total)
            report("%s synthetic" % name, score(readings(analyser, wav, name, assist), notes,
                                                [d for _, _, d in notes]))
            bent = rendered(work, soundfont, name, program, notes, True)
            straight = rendered(work, soundfont, name, program, notes, False)
            offsets = sample_offsets(straight, notes)
            truths = [None if o is None else d + o for (_, _, d), o in zip(notes, offsets)]
            report("%s GM %d" % (name, program), score(readings(analyser, bent, name, assist), notes, truths))


if __name__ == "__main__":
    main()

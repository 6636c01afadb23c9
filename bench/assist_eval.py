#!/usr/bin/env python3
"""How often the exact and the assisted readings name a note, and how often a wrong one.

Renders isolated notes of General-MIDI instruments with fluidsynth (and a few synthetic tones and
noises with sox) into a work folder, runs `sonimet-analyse --json` with and without `--assist` on
each file, and prints one row per instrument: the share of scored blocks with a reading and the
share of readings that name the wrong note (octave ignored). A scored block lies wholly inside a
note and is not its first block (the attack). On noise every reading counts as a wrong one.

Usage: assist_eval.py ANALYSER WORKDIR [SOUNDFONT]
"""

import json
import os
import struct
import subprocess
import sys

RATE = 44100
BLOCK = 4096
TICK = 50  # samples a MIDI tick: 441 ticks a quarter at 500000 us a quarter
NOTE_TICKS = 1200 * 441 // 1000  # 1.2 s held
GAP_TICKS = 600 * 441 // 1000    # 0.6 s of release and silence
VELOCITIES = (45, 80, 115)

# Instrument rows: name, GM program (0-based), lowest and highest MIDI note. The first group is
# the set the issue names; the second was never looked at while the constants were chosen.
INSTRUMENTS = [
    ("piano", 0, 21, 108),
    ("guitar nylon", 24, 40, 84),
    ("guitar steel", 25, 40, 84),
    ("guitar electric", 27, 40, 86),
    ("bass finger", 33, 28, 60),
    ("bass acoustic", 32, 28, 60),
    ("violin", 40, 55, 100),
    ("cello", 42, 36, 76),
    ("flute", 73, 60, 96),
    ("clarinet", 71, 50, 91),
    ("trumpet", 56, 54, 84),
    ("alto sax", 65, 49, 81),
    ("tenor sax", 66, 44, 76),
    ("choir aahs", 52, 48, 79),
    ("church organ", 19, 24, 96),
    ("drawbar organ", 16, 36, 96),
]
HELD_OUT = [
    ("viola", 41, 48, 88),
    ("contrabass", 43, 28, 60),
    ("oboe", 68, 58, 91),
    ("bassoon", 70, 34, 72),
    ("trombone", 57, 40, 72),
    ("french horn", 60, 41, 77),
    ("harpsichord", 6, 29, 89),
    ("electric piano", 4, 28, 103),
    ("voice oohs", 53, 48, 79),
    ("accordion", 21, 41, 89),
    ("harmonica", 22, 60, 84),
    ("string ensemble", 48, 28, 96),
]
# sox synthesis: waveform and an effect chain, over the notes from MIDI 28 to 96.
SYNTH = [
    ("sox sawtooth", ["sawtooth"], []),
    ("sox pluck", ["pluck"], []),
    # Formants: the harmonics near 600 and 1400 Hz outweigh the fundamental, as in a voice or a
    # bowed body.
    ("sox saw formants", ["sawtooth"], ["equalizer", "600", "2q", "24", "equalizer", "1400", "2q",
                                        "18"]),
    ("sox square formants", ["square"], ["equalizer", "500", "3q", "24", "equalizer", "2200",
                                         "3q", "18"]),
    ("sox trapezium formant", ["trapezium"], ["equalizer", "900", "2q", "24"]),
]
NOISES = [("white", "whitenoise"), ("pink", "pinknoise"), ("brown", "brownnoise")]
NOISE_LEVELS = (0.5, 0.05)


def var_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append((value & 0x7F) | 0x80)
        value >>= 7
    return bytes(reversed(out))


def write_midi(path, program, notes):
    """notes: list of (start tick, length in ticks, key, velocity), in time order."""
    events = []
    for start, length, key, velocity in notes:
        # All sound off just before each note: the release of the one before may ring for
        # seconds, and isolated notes are wanted.
        events.append((start - 1, bytes([0xB0, 120, 0])))
        events.append((start, bytes([0x90, key, velocity])))
        events.append((start + length, bytes([0x80, key, 0])))
    events.sort(key=lambda e: e[0])
    track = bytearray(b"\x00\xff\x51\x03\x07\xa1\x20")  # 500000 us a quarter
    track += b"\x00" + bytes([0xC0, program])
    now = 0
    for tick, data in events:
        track += var_length(tick - now) + data
        now = tick
    track += b"\x00\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 441))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)


def note_list(low, high):
    """Every second note of the range, the velocities in turn, then once more shifted by one."""
    notes = []
    tick = GAP_TICKS
    turn = 0
    for key in list(range(low, high + 1, 2)) + list(range(low + 1, high + 1, 4)):
        notes.append((tick, NOTE_TICKS, key, VELOCITIES[turn % len(VELOCITIES)]))
        turn += 1
        tick += NOTE_TICKS + GAP_TICKS
    return notes


def run(command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def render_instrument(work, soundfont, name, program, low, high):
    base = os.path.join(work, name.replace(" ", "_"))
    wav = base + ".wav"
    notes = note_list(low, high)
    truth = [(start * TICK, (start + length) * TICK, key) for start, length, key, _ in notes]
    if not os.path.exists(wav):
        write_midi(base + ".mid", program, notes)
        run(["fluidsynth", "-ni", "-q", "-g", "0.6", "-r", str(RATE), "-F", base + ".stereo.wav",
             soundfont, base + ".mid"])
        run(["sox", base + ".stereo.wav", "-r", str(RATE), "-c", "1", "-b", "16", wav])
        os.remove(base + ".stereo.wav")
    return wav, truth


def render_synth(work, name, wave, effects):
    base = os.path.join(work, name.replace(" ", "_"))
    wav = base + ".wav"
    seconds = (NOTE_TICKS + GAP_TICKS) * TICK / RATE
    truth = []
    parts = []
    for n, key in enumerate(range(28, 97, 1)):
        start = n * (NOTE_TICKS + GAP_TICKS) * TICK
        truth.append((start, start + NOTE_TICKS * TICK, key))
        parts.append((key, base + ".%d.wav" % key))
    if not os.path.exists(wav):
        hold = NOTE_TICKS * TICK / RATE
        for key, part in parts:
            hz = 440.0 * 2 ** ((key - 69) / 12)
            run(["sox", "-n", "-r", str(RATE), "-c", "1", "-b", "16", part, "synth", "%.4f" % hold]
                + wave + ["%.4f" % hz] + effects + ["norm", "-8", "pad", "0",
                                                    "%.4f" % (seconds - hold)])
        run(["sox"] + [p for _, p in parts] + [wav])
        for _, part in parts:
            os.remove(part)
    return wav, truth


def render_noise(work, kind, level):
    wav = os.path.join(work, "noise_%s_%g.wav" % (kind, level))
    if not os.path.exists(wav):
        run(["sox", "-n", "-r", str(RATE), "-c", "1", "-b", "16", wav, "synth", "30", kind,
             "vol", str(level)])
    return wav


def readings(analyser, wav, assist):
    command = [analyser, "--json"] + (["--assist"] if assist else []) + [wav]
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    blocks = []
    for line in out.splitlines():
        fields = {k.lower(): v for k, v in json.loads(line).items()}
        note = fields.get("notename") if fields.get("stable") else None
        blocks.append((note, bool(fields.get("assisted"))))
    return blocks


NAMES = ["A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#"]


def score(blocks, truth):
    """Scored blocks, readings, wrong readings; and readings and wrong ones of the further
    steps alone."""
    scored = read = wrong = further = further_wrong = 0
    for start, end, key in truth:
        first = -(-start // BLOCK) + 1  # the first whole block of the note is the attack
        last = end // BLOCK - 1         # the last block that ends before the note is let go
        for b in range(first, min(last, len(blocks) - 1) + 1):
            scored += 1
            note, assisted = blocks[b]
            if note is not None:
                read += 1
                further += assisted
                if note != NAMES[(key - 69) % 12]:
                    wrong += 1
                    further_wrong += assisted
    return scored, read, wrong, further, further_wrong


def percent(part, whole):
    return "%6.1f" % (100.0 * part / whole) if whole else "     -"


def compare(analyser, wav, truth):
    s, r0, w0, _, _ = score(readings(analyser, wav, False), truth)
    _, r1, w1, f1, fw1 = score(readings(analyser, wav, True), truth)
    return [s, r0, w0, r1, w1, f1, fw1]


def print_row(name, counts):
    s, r0, w0, r1, w1, f1, fw1 = counts
    print("%-20s %7d | %7s %7s | %7s %7s | %7s %7s" % (
        name, s, percent(r0, s), percent(w0, r0), percent(r1, s), percent(w1, r1),
        percent(f1, s), percent(fw1, f1)))


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    analyser, work = sys.argv[1], sys.argv[2]
    soundfont = sys.argv[3] if len(sys.argv) > 3 else "/usr/share/sounds/sf2/FluidR3_GM.sf2"
    os.makedirs(work, exist_ok=True)

    header = "%-20s %7s | %7s %7s | %7s %7s | %7s %7s" % (
        "set", "blocks", "exact", "wrong", "assist", "wrong", "steps", "wrong")
    print("reading share and wrong-note share of the readings, in percent; \"steps\": the "
          "readings the assisted mode adds, and how many of them are wrong")
    groups = [("instruments (%s)" % os.path.basename(soundfont), INSTRUMENTS),
              ("held out", HELD_OUT)]
    for title, rows in groups:
        print("\n" + title)
        print(header)
        total = [0] * 7
        for name, program, low, high in rows:
            wav, truth = render_instrument(work, soundfont, name, program, low, high)
            counts = compare(analyser, wav, truth)
            total = [t + c for t, c in zip(total, counts)]
            print_row(name, counts)
        print_row("all", total)

    print("\nsox tones")
    print(header)
    for name, wave, effects in SYNTH:
        wav, truth = render_synth(work, name, wave, effects)
        print_row(name, compare(analyser, wav, truth))

    print("\nnoise: blocks with a reading (none wanted)")
    print("%-20s %7s | %7s | %7s" % ("noise", "blocks", "exact", "assist"))
    for kind, generator in NOISES:
        for level in NOISE_LEVELS:
            wav = render_noise(work, generator, level)
            exact = readings(analyser, wav, False)
            assisted = readings(analyser, wav, True)
            print("%-20s %7d | %7d | %7d" % ("%s %g" % (kind, level), len(exact),
                                             sum(note is not None for note, _ in exact),
                                             sum(note is not None for note, _ in assisted)))


if __name__ == "__main__":
    main()

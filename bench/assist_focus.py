#!/usr/bin/env python3
"""The assisted reading on the sounds tuners are bought for: low notes, low strings, a noisy room.

  low tones   additive tones of known pitch A0 to A1 (every semitone), the fundamental at a tenth
              of the 2nd harmonic: share of blocks read after the first 0.5 s, and of those the
              share within 2 cents of the true pitch
  plucked     guitar (nylon, steel), bass (finger, acoustic) and piano notes B0 to E4 in each
              soundfont given: share of the sustain read, and of the readings the share naming
              the right note and octave (within 50 cents of the key)
  noise       cello A3 and nylon guitar A2 (three notes at velocities 45, 80, 115) under pink
              noise: 10 dB below each note's own sustain level (seeded, four seeds summed), and
              sox's pink noise at one level 10 dB below the three notes' mean, which leaves the
              softest 12 dB lower (about -2 dB for the cello); share of the sustain read with the
              right note, and wrong readings

Each set is scored for the exact and the assisted reading and, as referees on the same
4096-sample blocks, aubio's YIN and YIN-FFT (`aubiopitch -p yin` / `-p yinfft`); `cents` is the
median |cents| of the right readings from the true pitch (for soundfont notes, from the key).
The sustain of a note: its blocks wholly inside it from its third on (the first whole block
holds the attack), while they hold sound (core level 16 or more).

Usage: assist_focus.py ANALYSER WORKDIR SOUNDFONT... [NAME=VALUE...]
NAME=VALUE thresholds of the assisted reading: then ANALYSER is bench's assist_sweep.
"""

import array
import math
import os
import random
import subprocess
import sys
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import assist_eval as ev  # noqa: E402

RATE, BLOCK = ev.RATE, ev.BLOCK
SETTINGS = []

PLUCKED = [("guitar nylon", 24, 40, 64), ("guitar steel", 25, 40, 64),
           ("bass finger", 33, 23, 52), ("bass acoustic", 32, 23, 52), ("piano", 0, 23, 64)]
NOISY = [("cello A3", 42, 57), ("guitar nylon A2", 24, 45)]
SNR_DB = 10


def hz_of(key):
    return 440.0 * 2 ** ((key - 69) / 12)


def readings(analyser, wav, assist):
    command = [analyser] + SETTINGS + ["--json"] + (["--assist"] if assist else []) + [wav]
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    blocks = []
    for line in out.splitlines():
        fields = {k.lower(): v for k, v in ev.json.loads(line).items()}
        hz = float(fields.get("frequency", 0)) if fields.get("stable") else 0.0
        blocks.append((hz, int(fields.get("levelcore", 0))))
    return blocks


def aubio(wav, method):
    out = subprocess.run(["aubiopitch", "-p", method, "-B", str(BLOCK), "-H", str(BLOCK),
                          "-r", str(RATE), "-i", wav], check=True, capture_output=True,
                         text=True).stdout
    return [float(line.split()[1]) for line in out.splitlines() if line.strip()]


class Tally:
    def __init__(self):
        self.blocks = self.read = self.right = self.near = 0
        self.cents = []

    def add(self, hz, true_hz, near_cents=2.0):
        self.blocks += 1
        if hz <= 0:
            return
        self.read += 1
        off = ev.cents(hz, true_hz)
        if abs(off) < 50:
            self.right += 1
            self.cents.append(abs(off))
            self.near += abs(off) <= near_cents

    def merge(self, other):
        self.blocks += other.blocks
        self.read += other.read
        self.right += other.right
        self.near += other.near
        self.cents += other.cents

    def row(self, name):
        pct = lambda a, b: "%5.1f" % (100.0 * a / b) if b else "    -"
        med = ev.median(self.cents)
        return "%-14s %6d | %5s %5s %5s %5s | %5s" % (
            name, self.blocks, pct(self.read, self.blocks), pct(self.right, self.read),
            pct(self.read - self.right, self.blocks), pct(self.near, self.read),
            "%5.1f" % med if med is not None else "    -")


HEADER = "%-14s %6s | %5s %5s %5s %5s | %5s" % ("reader", "blocks", "read", "right", "wrong",
                                                "in2c", "cents")


def readers(analyser, wav):
    """Hz per block from each reader, and the core levels."""
    exact = readings(analyser, wav, False)
    assisted = readings(analyser, wav, True)
    levels = [level for _, level in exact]
    return levels, [("exact", [hz for hz, _ in exact]), ("assisted", [hz for hz, _ in assisted]),
                    ("aubio yin", aubio(wav, "yin")), ("aubio yinfft", aubio(wav, "yinfft"))]


def sustain(start, end, levels, skip=2):
    first = -(-start // BLOCK) + skip - 1
    last = min(end // BLOCK - 1, len(levels) - 1)
    return [b for b in range(first, last + 1) if levels[b] >= ev.LEVEL_HEARD]


def score(analyser, wav, notes, skip=2):
    """notes: (start sample, end sample, true Hz). Prints one row a reader; answers the tallies."""
    levels, per_reader = readers(analyser, wav)
    tallies = []
    for name, hz in per_reader:
        t = Tally()
        for start, end, true_hz in notes:
            for b in sustain(start, end, levels, skip):
                t.add(hz[b] if b < len(hz) else 0.0, true_hz)
        tallies.append((name, t))
    return tallies


def print_tallies(title, tallies):
    print("\n" + title)
    print(HEADER)
    for name, t in tallies:
        print(t.row(name))


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(array.array("h", samples).tobytes())


def low_tones(work):
    """A0 to A1, 2 s each and 0.5 s apart; partial k (up to the 24th) at 2/k, the 1st at a tenth
    of the 2nd."""
    path = os.path.join(work, "low_tones.wav")
    notes = []
    rng = random.Random(25)
    samples = []
    size = 4096
    for key in range(21, 34):
        hz = hz_of(key)
        partials = [(1, 0.1)] + [(k, 2.0 / k) for k in range(2, 25)]
        phases = [rng.uniform(0, 2 * math.pi) for _ in partials]
        table = [sum(a * math.sin(2 * math.pi * k * j / size + p)
                     for (k, a), p in zip(partials, phases)) for j in range(size + 1)]
        scale = 12000 / max(abs(v) for v in table)
        start = len(samples)
        n = 2 * RATE
        for i in range(n):
            x = (hz * i / RATE) % 1.0 * size
            j = int(x)
            v = table[j] + (table[j + 1] - table[j]) * (x - j)
            samples.append(max(-32767, min(32767, round(v * scale + rng.gauss(0, 4)))))
        # Scored from 0.5 s on.
        notes.append((start + RATE // 2, start + n, hz))
        samples += [0] * (RATE // 2)
    if not os.path.exists(path):
        write_wav(path, samples)
    return path, notes


def render(work, soundfont, name, program, keys, hold_ticks, tag):
    base = os.path.join(work, "%s_%s" % (tag, name.replace(" ", "_")))
    wav = base + ".wav"
    notes = []
    tick = ev.GAP_TICKS
    for n, key in enumerate(keys):
        notes.append((tick, hold_ticks, key, ev.VELOCITIES[n % len(ev.VELOCITIES)]))
        tick += hold_ticks + ev.GAP_TICKS
    if not os.path.exists(wav):
        ev.write_midi(base + ".mid", program, notes)
        ev.run(["fluidsynth", "-ni", "-q", "-g", "0.6", "-r", str(RATE), "-F",
                base + ".stereo.wav", soundfont, base + ".mid"])
        ev.run(["sox", base + ".stereo.wav", "-r", str(RATE), "-c", "1", "-b", "16", wav])
        os.remove(base + ".stereo.wav")
    return wav, [(s * ev.TICK, (s + l) * ev.TICK, hz_of(k)) for s, l, k, _ in notes]


def with_noise(wav, notes, snr_db):
    """The file with sox's pink noise added snr_db below the level of the notes' sustain."""
    noisy = wav.replace(".wav", ".snr%d.wav" % snr_db)
    if os.path.exists(noisy):
        return noisy
    with wave.open(wav) as w:
        x = array.array("h", w.readframes(w.getnframes()))
    levels = [0] * (len(x) // BLOCK)
    energy = count = 0
    for start, end, _ in notes:
        for b in range(-(-start // BLOCK) + 1, end // BLOCK):
            block = x[b * BLOCK:(b + 1) * BLOCK]
            energy += sum(s * s for s in block)
            count += len(block)
    del levels
    signal_rms = math.sqrt(energy / count)
    pink = wav + ".pink.wav"
    ev.run(["sox", "-n", "-r", str(RATE), "-c", "1", "-b", "16", pink, "synth",
            "%.3f" % (len(x) / RATE), "pinknoise", "vol", "0.3"])
    with wave.open(pink) as w:
        p = array.array("h", w.readframes(w.getnframes()))
    os.remove(pink)
    noise_rms = math.sqrt(sum(s * s for s in p) / len(p))
    gain = signal_rms / noise_rms * 10 ** (-snr_db / 20)
    mixed = [max(-32767, min(32767, round(a + gain * (p[i] if i < len(p) else 0))))
             for i, a in enumerate(x)]
    write_wav(noisy, mixed)
    return noisy


def pink_noise(seed, length):
    """Unit-RMS pink noise (three leaky sums of white noise), reproducible from its seed."""
    rng = random.Random(seed)
    b0 = b1 = b2 = 0.0
    out = []
    for _ in range(length):
        w = rng.gauss(0, 1)
        b0 = 0.99765 * b0 + w * 0.0990460
        b1 = 0.96300 * b1 + w * 0.2965164
        b2 = 0.57000 * b2 + w * 1.0526913
        out.append(b0 + b1 + b2 + w * 0.1848)
    rms = math.sqrt(sum(v * v for v in out) / length)
    return [v / rms for v in out]


def with_noise_per_note(wav, notes, snr_db, seed):
    """The file with pink noise snr_db below each note's sustain level, the level changing half-way
    between notes."""
    noisy = wav.replace(".wav", ".note%d.snr%d.wav" % (seed, snr_db))
    if os.path.exists(noisy):
        return noisy
    with wave.open(wav) as w:
        x = array.array("h", w.readframes(w.getnframes()))
    gains = []
    for start, end, _ in notes:
        energy = count = 0
        for b in range(-(-start // BLOCK) + 1, end // BLOCK):
            block = x[b * BLOCK:(b + 1) * BLOCK]
            energy += sum(s * s for s in block)
            count += len(block)
        gains.append(math.sqrt(energy / count) * 10 ** (-snr_db / 20))
    bounds = [(notes[i][1] + notes[i + 1][0]) // 2 for i in range(len(notes) - 1)]
    p = pink_noise(seed, len(x))
    mixed = []
    note = 0
    for i, a in enumerate(x):
        while note < len(bounds) and i >= bounds[note]:
            note += 1
        mixed.append(max(-32767, min(32767, round(a + gains[note] * p[i]))))
    write_wav(noisy, mixed)
    return noisy


def main():
    args = [a for a in sys.argv[1:] if "=" not in a]
    SETTINGS.extend(a for a in sys.argv[1:] if "=" in a)
    if len(args) < 3:
        sys.exit(__doc__)
    analyser, work, soundfonts = args[0], args[1], args[2:]
    os.makedirs(work, exist_ok=True)
    print(__doc__.split("Usage")[0].strip())
    if SETTINGS:
        print("\nthresholds: " + " ".join(SETTINGS))

    wav, notes = low_tones(work)
    print_tallies("low tones A0-A1, weak fundamental (after the first 0.5 s)",
                  score(analyser, wav, notes, skip=1))

    for soundfont in soundfonts:
        tag = os.path.splitext(os.path.basename(soundfont))[0]
        totals = {}
        for name, program, low, high in PLUCKED:
            wav, notes = render(work, soundfont, name, program, range(low, high + 1), ev.NOTE_TICKS,
                                tag)
            tallies = score(analyser, wav, notes)
            print_tallies("%s: %s, %s to %s" % (tag, name, low, high), tallies)
            for reader, t in tallies:
                totals.setdefault(reader, Tally()).merge(t)
        print_tallies("%s: all plucked" % tag, list(totals.items()))

    for soundfont in soundfonts[:1]:
        tag = os.path.splitext(os.path.basename(soundfont))[0]
        for name, program, key in NOISY:
            wav, notes = render(work, soundfont, name, program, [key] * 3, 2 * ev.NOTE_TICKS, tag)
            totals = {}
            for seed in range(1, 5):
                noisy = with_noise_per_note(wav, notes, SNR_DB, seed)
                for reader, t in score(analyser, noisy, notes):
                    totals.setdefault(reader, Tally()).merge(t)
            print_tallies("%s: %s, pink noise %d dB below each note (4 seeds)" % (tag, name, SNR_DB),
                          list(totals.items()))
            noisy = with_noise(wav, notes, SNR_DB)
            print_tallies("%s: %s, sox's pink noise %d dB below the notes' mean" % (tag, name, SNR_DB),
                          score(analyser, noisy, notes))


if __name__ == "__main__":
    main()

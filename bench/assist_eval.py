#!/usr/bin/env python3
"""How often, how rightly, how precisely and how steadily the exact and the assisted readings read.

Renders isolated notes of General-MIDI instruments with fluidsynth, a few synthetic tones and
noises with sox, and generated tones whose pitch is known exactly (harmonic-rich, weak
fundamental, formants, odd harmonics, four crossings a period, a dominant 3rd harmonic; vibrato of
0, +-8 and +-20 cents) into a work folder, runs `sonimet-analyse --json` with and without
`--assist` on each file, and prints per instrument and per family:

  read     share of scored blocks with a reading (exact / assisted)
  wrong    readings the assisted steps add that name a wrong note (octave ignored): neither the
           note sounded nor, where a referee (below) reads the block within a semitone of it, the
           note nearest the referee's pitch, and more than 5 cents from that pitch (FluidR3's
           choir and violin samples drift up to 60 cents from their key, so the key alone would
           call a true reading of the sound wrong, and a sound at the edge between two notes
           may be named either)
  oct      added readings an octave or more from the pitch sounded, unless the sound itself
           repeats at the reading's octave: a reading an octave below is true when the block
           holds odd harmonics of it at a tenth of its strongest partial or more (organ
           registrations with a quint an octave down), one an octave above when it holds none
  p95      95th percentile of |cents| from the reference: for instruments aubio's
           `aubiopitch -p yin` on the same 4096-sample block (blocks it reads within a semitone),
           for generated tones the block's true pitch range; exact readings / added readings
  p95co    the same against aubio's YIN over the block's core window (3584 samples from the
           256th), the stretch the readings are taken from: the whole block's estimate follows
           vibrato over its first half, the readings over the core
  in2c     generated tones: added readings within the block's true pitch range +-2 cents
  jump     median |cents| between consecutive readings of one held note (exact / assisted), and
           the referee's over the cores of the same blocks: how much the sound itself moves
  still    held notes of cello, violin, bassoon and choir whose sound does not move: the
           referee's median jump over the note at most 2 cents (FluidR3's strings and choir
           carry vibrato and chorus in most of their samples)

The pitch sounded is the key's, except where the soundfont transposes it: FluidR3's drawbar
organ sounds two octaves below its key (its lowest partial, which aubio reads too). A scored
block lies wholly inside a note and is not its first block (the attack); it holds sound (core
level 16 or more: the note has not died away, and the soundfont sounds the key; FluidR3's
contrabass is silent above G#3), and its pitch has three periods in the core window (36.9 Hz or
more; below, neither method can read it: the drawbar organ's keys up to D3). On noise every
reading counts as a wrong one.

Usage: assist_eval.py ANALYSER WORKDIR [SOUNDFONT]
"""

import array
import json
import math
import os
import random
import struct
import subprocess
import sys
import wave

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
FAMILY = {
    "piano": "keyboard", "electric piano": "keyboard", "harpsichord": "keyboard",
    "guitar nylon": "guitar", "guitar steel": "guitar", "guitar electric": "guitar",
    "bass finger": "bass", "bass acoustic": "bass", "contrabass": "bass",
    "violin": "strings", "viola": "strings", "cello": "strings", "string ensemble": "strings",
    "flute": "woodwind", "clarinet": "woodwind", "oboe": "woodwind", "bassoon": "woodwind",
    "alto sax": "reed", "tenor sax": "reed", "accordion": "reed", "harmonica": "reed",
    "trumpet": "brass", "trombone": "brass", "french horn": "brass",
    "choir aahs": "voice", "voice oohs": "voice",
    "church organ": "organ", "drawbar organ": "organ",
}
# Held notes whose steadiness is looked at closely.
STEADY = ("cello", "violin", "bassoon", "choir aahs")
# A note's sound does not move when the referee's median jump over it is at most this (cents).
STILL_JUMP = 2.0
# A reading this near (cents) a referee's pitch reads the sound, whichever note it names.
NEAR_SOUND = 5.0
# Semitones from the key to the pitch sounded, where the soundfont transposes.
SOUNDS_AT = {"drawbar organ": -24}
# A block holds sound when its core's RMS level is at least this.
LEVEL_HEARD = 16
# The core window of a block, and the lowest pitch with three periods in it.
CORE = (256, 3840)
LOWEST_MEASURABLE = RATE * 3 / (CORE[1] - CORE[0])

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


# Generated tones of known pitch: name, partials (harmonic, amplitude), vibrato depth in cents.
# The vibrato rate differs from tone to tone, 5 to 6.5 Hz.
SAW = [(k, 1.0 / k) for k in range(1, 41)]
KNOWN = [
    ("sawtooth", SAW, 0),
    ("weak fundamental", [(1, 0.08)] + [(k, 1.0 / (k - 1)) for k in range(2, 25)], 0),
    ("odd harmonics", [(k, 1.0 / k) for k in range(1, 40, 2)], 0),
    ("strong 2nd", [(1, 0.3), (2, 1.0), (3, 0.4), (4, 0.2), (5, 0.1)], 0),
    # A bass's E1: the 3rd harmonic well above the rest.
    ("dominant 3rd", [(1, 0.25), (2, 0.4), (3, 1.0), (4, 0.3), (5, 0.15), (6, 0.1)], 0),
    # Trombone-like: the 3rd to 5th harmonics strong, four crossings a period.
    ("four crossings", [(1, 0.2), (2, 0.3), (3, 0.7), (4, 1.0), (5, 0.6), (6, 0.3), (7, 0.15)], 0),
    ("formants", "formants", 0),
    ("sawtooth vib 8", SAW, 8),
    ("formants vib 8", "formants", 8),
    ("sawtooth vib 20", SAW, 20),
    ("formants vib 20", "formants", 20),
    ("weak fund vib 20", [(1, 0.08)] + [(k, 1.0 / (k - 1)) for k in range(2, 25)], 20),
]
KNOWN_KEYS = range(28, 89, 4)  # E1 to E6


def formant_partials(hz):
    """A sawtooth through resonances at 600 and 1400 Hz (Q 4): a voice or a bowed body."""
    out = []
    for k in range(1, 41):
        gain = 0.15
        for centre, weight in ((600.0, 1.0), (1400.0, 0.6)):
            r = k * hz / centre
            gain += weight / math.sqrt((1 - r * r) ** 2 + (r / 4) ** 2)
        out.append((k, gain / k))
    return out


def render_known(work, name, partials, depth):
    """One file of notes, and per note its key, vibrato depth and rate, start and end sample."""
    path = os.path.join(work, "known_" + name.replace(" ", "_") + ".wav")
    rng = random.Random(name)
    hold = NOTE_TICKS * TICK
    gap = GAP_TICKS * TICK
    notes = []
    for n, key in enumerate(KNOWN_KEYS):
        start = gap + n * (hold + gap)
        notes.append((start, start + hold, key, rng.uniform(5.0, 6.5), rng.uniform(0, 6.3)))
    if os.path.exists(path):
        return path, notes, depth
    size = 2048
    samples = bytearray()
    for n, (start, end, key, rate, vphase) in enumerate(notes):
        hz = 440.0 * 2 ** ((key - 69) / 12)
        parts = formant_partials(hz) if partials == "formants" else partials
        parts = [(k, a, rng.uniform(0, 2 * math.pi)) for k, a in parts if k * hz < 10000]
        table = [sum(a * math.sin(2 * math.pi * k * i / size + p) for k, a, p in parts)
                 for i in range(size)]
        scale = 12000 / max(abs(v) for v in table)
        table = [v * scale for v in table] + [table[0] * scale]
        samples += b"\0\0" * (start - len(samples) // 2)
        phase = 0.0
        for i in range(end - start):
            f = hz * 2 ** (depth * math.sin(2 * math.pi * rate * i / RATE + vphase) / 1200)
            x = phase * size
            j = int(x)
            v = table[j] + (table[j + 1] - table[j]) * (x - j) + rng.gauss(0, 4)
            samples += struct.pack("<h", max(-32768, min(32767, round(v))))
            phase += f / RATE
            phase -= math.floor(phase)
    samples += b"\0\0" * gap
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(samples))
    return path, notes, depth


def readings(analyser, wav, assist):
    """Per block: note name (None when unread), assisted, Hz, core level."""
    command = [analyser, "--json"] + (["--assist"] if assist else []) + [wav]
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    blocks = []
    for line in out.splitlines():
        fields = {k.lower(): v for k, v in json.loads(line).items()}
        note = fields.get("notename") if fields.get("stable") else None
        blocks.append((note, bool(fields.get("assisted")), float(fields.get("frequency", 0)),
                       int(fields.get("levelcore", 0))))
    return blocks


class Sound:
    """The samples of a file, read when first needed."""

    def __init__(self, wav):
        self.wav = wav
        self.samples = None

    def core(self, block):
        if self.samples is None:
            with wave.open(self.wav) as w:
                self.samples = array.array("h", w.readframes(w.getnframes()))
        return self.samples[block * BLOCK + CORE[0]:block * BLOCK + CORE[1]]


def partial(core, hz):
    """Amplitude of the strongest component within 1.5 % of hz in a Hann-windowed core."""
    n = len(core)
    window = [0.5 - 0.5 * math.cos(2 * math.pi * i / (n - 1)) for i in range(n)]
    best = 0.0
    for step in range(-3, 4):
        f = hz * (1 + step * 0.005)
        c = s = 0.0
        for i in range(0, n):
            a = 2 * math.pi * f * i / RATE
            c += core[i] * window[i] * math.cos(a)
            s += core[i] * window[i] * math.sin(a)
        best = max(best, math.hypot(c, s))
    return best


def repeats_at(core, hz):
    """The block's sound repeats at hz rather than at 2 hz: its odd harmonics of hz (1, 3, 5)
    reach a tenth of its strongest of the first six."""
    amplitudes = [partial(core, k * hz) if k * hz < RATE / 2 else 0.0 for k in range(1, 7)]
    return max(amplitudes[0::2]) >= 0.1 * max(amplitudes)


def referee(wav):
    """aubio's YIN on the same 4096-sample blocks: Hz per block, 0 where it reads nothing."""
    out = subprocess.run(["aubiopitch", "-p", "yin", "-B", str(BLOCK), "-H", str(BLOCK),
                          "-r", str(RATE), "-i", wav], check=True, capture_output=True,
                         text=True).stdout
    return [float(line.split()[1]) for line in out.splitlines() if line.strip()]


def core_referee(wav):
    """aubio's YIN over each block's core window, the samples the readings rest on: aubio's
    frame k holds the last 7168 samples up to (k + 1) * 4096 and YIN differences its first
    3584 against later ones, so 768 samples of silence in front line frame k + 1 up with the
    core of block k."""
    padded = wav + ".core.wav"
    if not os.path.exists(padded):
        run(["sox", wav, padded, "pad", str(BLOCK - (2 * (CORE[1] - CORE[0]) - BLOCK) - CORE[0])
             + "s"])
    out = subprocess.run(["aubiopitch", "-p", "yin", "-B", str(2 * (CORE[1] - CORE[0])),
                          "-H", str(BLOCK), "-r", str(RATE), "-i", padded], check=True,
                         capture_output=True, text=True).stdout
    return [float(line.split()[1]) for line in out.splitlines() if line.strip()][1:]


NAMES = ["A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#"]


def cents(a, b):
    return 1200 * math.log2(a / b)


def percentile(values, share):
    if not values:
        return None
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def median(values):
    return percentile(values, 0.5)


class Score:
    """Counts over scored blocks for one mode."""

    def __init__(self):
        self.scored = self.read = self.added = self.added_wrong = self.added_octave = 0
        self.errors = {"exact": [], "added": []}   # |cents| from the reference
        self.core_errors = {"exact": [], "added": []}  # from the referee over the core
        self.in_range = 0                         # added readings within the true range +-2 c
        self.known = 0                            # added readings with a true range
        self.jumps = []
        self.referee_jumps = []                   # the referee's, between the same blocks
        self.still_jumps = []                     # on notes whose sound does not move
        self.still_referee_jumps = []
        self.unmeasurable = 0                     # blocks below three periods in the core

    def add(self, other):
        for key in ("scored", "read", "added", "added_wrong", "added_octave", "in_range", "known",
                    "unmeasurable"):
            setattr(self, key, getattr(self, key) + getattr(other, key))
        for key in self.errors:
            self.errors[key] += other.errors[key]
            self.core_errors[key] += other.core_errors[key]
        self.jumps += other.jumps
        self.referee_jumps += other.referee_jumps
        self.still_jumps += other.still_jumps
        self.still_referee_jumps += other.still_referee_jumps


def score(blocks, truth, reference=None, ranges=None, sound=None, shift=0, core_reference=None):
    """truth: (start, end, key) per note; reference: Hz per block; ranges: (low, high) Hz per
    block of the true pitch; sound: the file's samples, to look at an octave's partials; shift:
    semitones from the key to the pitch sounded."""
    result = Score()

    def heard(b):
        return reference is not None and b < len(reference) and reference[b] > 0

    # How much the sound moves from block to block: over the cores, where the readings look,
    # when that referee is at hand.
    moves = core_reference if core_reference is not None else reference

    def moved(b):
        if moves is None or b >= len(moves) or moves[b] <= 0 or moves[b - 1] <= 0:
            return None
        return abs(cents(moves[b], moves[b - 1]))

    for start, end, key in truth:
        first = -(-start // BLOCK) + 1  # the first whole block of the note is the attack
        last = end // BLOCK - 1         # the last block that ends before the note is let go
        sounded = key + shift
        played = 440.0 * 2 ** ((sounded - 69) / 12)
        if played < LOWEST_MEASURABLE:
            result.unmeasurable += max(0, min(last, len(blocks) - 1) - first + 1)
            continue
        previous = None
        jumps, referee_jumps, referee_note = [], [], []
        for b in range(first, min(last, len(blocks) - 1) + 1):
            note, assisted, hz, level = blocks[b]
            if level < LEVEL_HEARD:
                previous = None
                continue
            result.scored += 1
            if b - 1 >= first and moved(b) is not None:
                referee_note.append(moved(b))
            if note is None:
                previous = None
                continue
            result.read += 1
            if previous is not None:
                jumps.append(abs(cents(hz, previous)))
                if moved(b) is not None:
                    referee_jumps.append(moved(b))
            previous = hz
            kind = "added" if assisted else "exact"
            if assisted:
                result.added += 1
                right = {NAMES[(sounded - 69) % 12]}
                near_sound = False
                for referee_hz in (reference[b] if heard(b) else 0,
                                   core_reference[b] if core_reference is not None and
                                   b < len(core_reference) else 0):
                    if referee_hz > 0 and abs(cents(referee_hz, played)) < 100:
                        right.add(NAMES[round(12 * math.log2(referee_hz / 440.0)) % 12])
                        near_sound |= abs(cents(hz, referee_hz)) <= NEAR_SOUND
                result.added_wrong += note not in right and not near_sound
                off = cents(hz, played)
                octave = abs(off) >= 600
                if octave and sound is not None and 900 <= abs(off) <= 1500:
                    # One octave off: wrong unless the sound itself repeats at that octave.
                    lower = hz if off < 0 else hz / 2
                    octave = repeats_at(sound.core(b), lower) != (off < 0)
                result.added_octave += octave
            if ranges is not None:
                low, high = ranges[b]
                error = cents(low, hz) if hz < low else cents(hz, high) if hz > high else 0.0
                result.errors[kind].append(abs(error))
                if assisted:
                    result.known += 1
                    result.in_range += abs(error) <= 2
            elif heard(b):
                error = cents(hz, reference[b])
                if abs(error) < 100:
                    result.errors[kind].append(abs(error))
                if core_reference is not None and b < len(core_reference) and \
                        core_reference[b] > 0 and abs(cents(hz, core_reference[b])) < 100:
                    result.core_errors[kind].append(abs(cents(hz, core_reference[b])))
        result.jumps += jumps
        result.referee_jumps += referee_jumps
        if referee_note and median(referee_note) <= STILL_JUMP:
            result.still_jumps += jumps
            result.still_referee_jumps += referee_jumps
    return result


def percent(part, whole):
    return "%5.1f" % (100.0 * part / whole) if whole else "    -"


def figure(value, form="%5.1f"):
    return form % value if value is not None else "    -"


HEADER = "%-22s %6s | %5s %5s | %5s %5s | %5s %5s | %5s %5s %5s | %5s %5s" % (
    "set", "blocks", "read", "read", "wrong", "oct", "p95", "p95", "jump", "jump", "jump",
    "p95co", "p95co")
SUBHEADER = "%-22s %6s | %5s %5s | %5s %5s | %5s %5s | %5s %5s %5s | %5s %5s" % (
    "", "", "exact", "asst", "added", "added", "exact", "added", "exact", "asst", "ref", "exact",
    "added")


def print_row(name, exact, assisted, known=False):
    extra = ""
    if known:
        extra = " | in2c %s" % percent(assisted.in_range, assisted.known)
    print("%-22s %6d | %5s %5s | %5s %5s | %5s %5s | %5s %5s %5s | %5s %5s%s" % (
        name, exact.scored, percent(exact.read, exact.scored),
        percent(assisted.read, assisted.scored), percent(assisted.added_wrong, assisted.added),
        percent(assisted.added_octave, assisted.added),
        figure(percentile(assisted.errors["exact"], 0.95)),
        figure(percentile(assisted.errors["added"], 0.95)),
        figure(median(exact.jumps)), figure(median(assisted.jumps)),
        figure(median(assisted.referee_jumps)),
        figure(percentile(assisted.core_errors["exact"], 0.95)),
        figure(percentile(assisted.core_errors["added"], 0.95)), extra))


def compare(analyser, wav, truth, reference=None, ranges=None, shift=0):
    sound = Sound(wav) if reference is not None else None
    core = core_referee(wav) if reference is not None else None
    exact = score(readings(analyser, wav, False), truth, reference, ranges, sound, shift, core)
    assisted = score(readings(analyser, wav, True), truth, reference, ranges, sound, shift, core)
    return exact, assisted


def known_ranges(notes, depth, blocks):
    """The true pitch range of every block: lowest and highest instantaneous frequency."""
    ranges = [(0.0, 0.0)] * blocks
    for start, end, key, rate, vphase in notes:
        hz = 440.0 * 2 ** ((key - 69) / 12)
        for b in range(start // BLOCK, min(end // BLOCK + 1, blocks)):
            values = [depth * math.sin(2 * math.pi * rate * (i - start) / RATE + vphase)
                      for i in range(b * BLOCK, (b + 1) * BLOCK, 64)]
            ranges[b] = (hz * 2 ** (min(values) / 1200), hz * 2 ** (max(values) / 1200))
    return ranges


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    analyser, work = sys.argv[1], sys.argv[2]
    soundfont = sys.argv[3] if len(sys.argv) > 3 else "/usr/share/sounds/sf2/FluidR3_GM.sf2"
    os.makedirs(work, exist_ok=True)

    print(__doc__.split("Usage")[0].strip())
    families = {}
    groups = [("instruments (%s)" % os.path.basename(soundfont), INSTRUMENTS),
              ("held out", HELD_OUT)]
    steady = Score(), Score()
    steady_by_name = {}
    for title, rows in groups:
        print("\n" + title)
        print(HEADER)
        print(SUBHEADER)
        total = Score(), Score()
        for name, program, low, high in rows:
            wav, truth = render_instrument(work, soundfont, name, program, low, high)
            counts = compare(analyser, wav, truth, reference=referee(wav),
                             shift=SOUNDS_AT.get(name, 0))
            for t, c in zip(total, counts):
                t.add(c)
            family = families.setdefault(FAMILY[name], (Score(), Score()))
            for t, c in zip(family, counts):
                t.add(c)
            if name in STEADY:
                steady_by_name[name] = counts
                for t, c in zip(steady, counts):
                    t.add(c)
            print_row(name, *counts)
        print_row("all", *total)

    print("\nfamilies")
    print(HEADER)
    print(SUBHEADER)
    overall = Score(), Score()
    for family in sorted(families):
        for t, c in zip(overall, families[family]):
            t.add(c)
        print_row(family, *families[family])
    print_row("all instruments", *overall)
    print_row("cello+violin+bsn+choir", *steady)
    unmeasurable = overall[0].unmeasurable
    print("(%d blocks below three periods in the core left unscored)" % unmeasurable)
    print("\nheld notes whose sound does not move (referee's median jump <= %g c): median jump"
          % STILL_JUMP)
    print("%-22s %6s | %5s %5s %5s" % ("set", "jumps", "exact", "asst", "ref"))
    for name in STEADY + ("cello+violin+bsn+choir",):
        exact, assisted = steady if name not in STEADY else steady_by_name[name]
        print("%-22s %6d | %5s %5s %5s" % (
            name, len(assisted.still_jumps), figure(median(exact.still_jumps)),
            figure(median(assisted.still_jumps)), figure(median(assisted.still_referee_jumps))))

    print("\ngenerated tones of known pitch (p95: cents outside the block's true pitch range)")
    print(HEADER)
    print(SUBHEADER)
    still, total = (Score(), Score()), (Score(), Score())
    for name, partials, depth in KNOWN:
        wav, notes, depth = render_known(work, name, partials, depth)
        with wave.open(wav) as w:
            blocks = w.getnframes() // BLOCK
        truth = [(start, end, key) for start, end, key, _, _ in notes]
        counts = compare(analyser, wav, truth, ranges=known_ranges(notes, depth, blocks))
        for t, c in zip(total, counts):
            t.add(c)
        if depth == 0:
            for t, c in zip(still, counts):
                t.add(c)
        print_row(name, *counts, known=True)
    print_row("all, no vibrato", *still, known=True)
    print_row("all", *total, known=True)

    print("\nsox tones")
    print(HEADER)
    print(SUBHEADER)
    for name, wave_kind, effects in SYNTH:
        wav, truth = render_synth(work, name, wave_kind, effects)
        print_row(name, *compare(analyser, wav, truth, reference=referee(wav)))

    print("\nnoise: blocks with a reading (none wanted)")
    print("%-20s %7s | %7s | %7s" % ("noise", "blocks", "exact", "assist"))
    for kind, generator in NOISES:
        for level in NOISE_LEVELS:
            wav = render_noise(work, generator, level)
            exact = readings(analyser, wav, False)
            assisted = readings(analyser, wav, True)
            print("%-20s %7d | %7d | %7d" % ("%s %g" % (kind, level), len(exact),
                                             sum(b[0] is not None for b in exact),
                                             sum(b[0] is not None for b in assisted)))


if __name__ == "__main__":
    main()

"""A Standard MIDI File of one track from timed events, for the evaluations to render with
fluidsynth: one tick a millisecond (division 1000 at 60 beats a minute)."""

import struct


def variable(n):
    """A MIDI variable-length quantity."""
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)


def midi_file(events, end):
    """events: (ms, message bytes); the track ends at `end` ms."""
    events = sorted(events, key=lambda e: e[0])
    track = variable(0) + b"\xff\x51\x03" + (1000000).to_bytes(3, "big")
    now = 0
    for ms, data in events:
        track += variable(ms - now) + data
        now = ms
    track += variable(end - now) + b"\xff\x2f\x00"
    return (b"MThd" + struct.pack(">IHHH", 6, 0, 1, 1000) +
            b"MTrk" + struct.pack(">I", len(track)) + track)

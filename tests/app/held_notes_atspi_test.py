#!/usr/bin/env python3
"""The pitch history's held notes as a screen reader meets them, over AT-SPI.

Run on an X server (Xvfb) inside a private D-Bus session, with the private audio server. Starts
`sonimet --history` with assistive technology on, presses Start and plays C4 until the tuner
names it, then silence, which ends the note: the list of held notes must come to offer it as a
row named for it ("C4, median ..."). Then the keyboard goes to the tuner and back to the pitch
history, which puts the focus on the list. A screen reader says the last object it heard took
the focus; Qt tells of the list's own focus too, so the last focus AT-SPI sends must be the row's,
or arriving says "list with 1 item" and not the note.

Exits 77 (skipped) when AT-SPI cannot be had: no pyatspi, or no accessibility bus.
"""
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # importing the helpers leaves the source tree as it is
from atspi_support import (  # noqa: E402
    Atspi, GLib, application, end_program, find, give_keyboard,
    pass_time, start_bus, start_program, wait_for)

C4_HZ = "261.6256"
ROW_START = "C4, median "
# Played on after the tuner first names the note, so that it holds for well over the three
# readings a held note needs.
HOLD_SECONDS = 1.0
# No focus event for this long after arriving: the program has told all it tells of the arrival.
QUIET_SECONDS = 1.0


def is_held_notes(node):
    return node.get_role_name() == "list" and node.get_name().startswith("Held notes")


def rows_of(held_notes):
    try:
        return [held_notes.get_child_at_index(i).get_name()
                for i in range(held_notes.get_child_count())]
    except GLib.GError:
        return []


def main():
    program, pulse_script = sys.argv[1], sys.argv[2]
    start_bus()

    focused = []  # (seconds, role, name) of each object that took the focus

    def heard(event):
        try:
            if event.detail1 == 1:
                source = event.source
                focused.append((time.monotonic(), source.get_role_name(), source.get_name()))
        except GLib.GError:
            pass

    listener = Atspi.EventListener.new(heard)
    listener.register("object:state-changed:focused")

    child = start_program([program, "--history"])
    try:
        app = wait_for(lambda: application("sonimet"), 30)
        if app is None:
            print("FAIL: the program never appeared on the accessibility bus")
            return 1
        start = wait_for(lambda: find(app, lambda n: n.get_role_name() == "push button"
                                      and n.get_name() == "Start"), 10)
        held_notes = wait_for(lambda: find(app, is_held_notes), 10)
        note_readout = find(app, lambda n: n.get_role_name() == "label"
                            and n.get_name().startswith("Note, "))
        if start is None or held_notes is None or note_readout is None:
            print("FAIL: on the bus, Start %s, the held notes %s, the note's readout %s"
                  % (start, held_notes, note_readout))
            return 1

        subprocess.run(["bash", pulse_script, "play", C4_HZ, "0.3"], check=True)
        Atspi.Action.do_action(start, 0)
        if not wait_for(lambda: note_readout.get_name().startswith("Note C"), 15):
            print("FAIL: with C4 playing the tuner says %r" % note_readout.get_name())
            return 1
        pass_time(HOLD_SECONDS)
        subprocess.run(["bash", pulse_script, "stop-tone"], check=True)
        if not wait_for(lambda: rows_of(held_notes), 15):
            print("FAIL: the tone ended, and the held notes are still %r" % held_notes.get_name())
            return 1
        rows = rows_of(held_notes)
        print("held notes: %r, rows %r" % (held_notes.get_name(), rows))
        if not rows[0].startswith(ROW_START):
            print("FAIL: the newest row does not begin %r" % ROW_START)
            return 1

        # The history window may hold the keyboard from the start (without a window manager it
        # goes where the pointer is): the tuner takes it first, so that the list gains it anew.
        give_keyboard("^Sonimet")
        if not wait_for(lambda: not held_notes.get_state_set().contains(
                Atspi.StateType.FOCUSED), 10):
            print("FAIL: with the tuner given the keyboard, the held notes keep the focus")
            return 1
        pass_time(QUIET_SECONDS)
        arrived = len(focused)
        give_keyboard("^Pitch history")

        def settled():
            told = focused[arrived:]
            return (told and any(role == "list item" for _, role, _ in told)
                    and time.monotonic() - told[-1][0] >= QUIET_SECONDS)

        wait_for(settled, 10)
        told = [(role, name) for _, role, name in focused[arrived:]]
        print("focus on arrival, in order: %r" % told)
        if not held_notes.get_state_set().contains(Atspi.StateType.FOCUSED):
            print("FAIL: the pitch history given the keyboard, the held notes lack the focus")
            return 1
        if not told or told[-1][0] != "list item" or not told[-1][1].startswith(ROW_START):
            print("FAIL: the last focus told is not the row of the note %r: a screen reader "
                  "says the list and not the note" % ROW_START)
            return 1
        print("arriving at the held notes, the last focus told is the row %r" % told[-1][1])
        return 0
    finally:
        end_program(child, pulse_script)


if __name__ == "__main__":
    sys.exit(main())

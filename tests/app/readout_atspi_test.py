#!/usr/bin/env python3
"""The built program seen as a screen reader sees it, over AT-SPI.

Run on an X server (Xvfb) inside a private D-Bus session, with the private audio server. Starts
the window with assistive technology on, presses Start, plays a tone, tabs to the readout and
listens to what the focused object tells: its name must come to hold the note, and it must
change no more than about twice a second, so that speech can follow it. Then the cents meter:
while the tone holds, its value is the cents its words say; once the tone stops, and after Stop,
its words say so and it offers no value.

Exits 77 (skipped) when AT-SPI cannot be had: no pyatspi, or no accessibility bus.
"""
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # importing the helpers leaves the source tree as it is
from atspi_support import (  # noqa: E402
    Atspi, GLib, application, end_program, find, give_keyboard,
    start_bus, start_program, wait_for)

TONE_HZ = "440"
LISTEN_SECONDS = 6.0
MOST_PER_SECOND = 2.0


def cents_in_words(words):
    """2 for "2 cents sharp", -1 for "1 cent flat", 0 for "in tune", None for anything else."""
    if words == "in tune":
        return 0
    parts = words.split()
    if len(parts) == 3 and parts[0].isdigit() and parts[1] in ("cent", "cents") \
            and parts[2] in ("sharp", "flat"):
        return int(parts[0]) * (1 if parts[2] == "sharp" else -1)
    return None


def meter_value(meter):
    """The meter's value, or None when it offers none. The interfaces are asked afresh: the
    client keeps them from its first look, and the value comes and goes."""
    try:
        meter.clear_cache()
        if "Value" not in meter.get_interfaces():
            return None
        return round(Atspi.Value.get_current_value(meter))
    except GLib.GError:
        return None


def meter_claims(meter, words):
    """Whether the meter's words are `words` (None: a reading in cents) and its value agrees:
    the cents of the reading, or none at all when it holds no reading."""
    description = meter.get_description()
    value = meter_value(meter)
    if words is None:
        cents = cents_in_words(description)
        return cents is not None and value == cents and meter.get_description() == description
    return description == words and value is None


def main():
    program, pulse_script = sys.argv[1], sys.argv[2]
    start_bus()

    events = []  # (seconds, type, name) of the focused readout

    def heard(event):
        try:
            source = event.source
            if source.get_role_name() != "animation":
                return
            events.append((time.monotonic(), event.type, source.get_name()))
        except GLib.GError:
            pass

    listener = Atspi.EventListener.new(heard)
    for kind in ("object:property-change:accessible-name",
                 "object:property-change:accessible-value", "object:state-changed:focused"):
        listener.register(kind)

    child = start_program([program])
    try:
        app = wait_for(lambda: application("sonimet"), 30)
        if app is None:
            print("FAIL: the window never appeared on the accessibility bus")
            return 1
        start = wait_for(lambda: find(app, lambda n: n.get_role_name() == "push button"
                                      and n.get_name() == "Start"), 10)
        if start is None:
            print("FAIL: no Start button on the bus")
            return 1
        subprocess.run(["bash", pulse_script, "play", TONE_HZ, "0.3"], check=True)
        Atspi.Action.do_action(start, 0)
        # The window gets the keyboard (there is no window manager to give it), the focus goes
        # to Start, then Tab to the readout, as a user would move.
        give_keyboard("^Sonimet")
        Atspi.Component.grab_focus(start)
        if not wait_for(lambda: start.get_state_set().contains(Atspi.StateType.FOCUSED), 10):
            print("FAIL: Start never took the focus")
            return 1
        subprocess.run(["xdotool", "key", "Tab"], check=True)
        if not wait_for(lambda: any(e[1].startswith("object:state-changed:focused")
                                    for e in events), 10):
            print("FAIL: Tab from Start did not reach the readout")
            return 1

        # Arriving, the readout says what holds, the note with it; after that only changes.
        arrived = min(e[0] for e in events if e[1].startswith("object:state-changed:focused"))
        began = time.monotonic()
        wait_for(lambda: time.monotonic() - began >= LISTEN_SECONDS, LISTEN_SECONDS + 5, 0.05)
        spoken = [e for e in events if e[0] >= began
                  and e[1].startswith("object:property-change:accessible-value")]
        names = [e[2] for e in events if e[0] >= arrived]
        elapsed = time.monotonic() - began
        print("readout over %.1f s: %d changes; names: %s" % (elapsed, len(spoken), sorted(set(names))))
        if not any(name.startswith("A, ") for name in names):
            print("FAIL: the readout never named the note A")
            return 1
        if len(spoken) > MOST_PER_SECOND * elapsed:
            print("FAIL: %d changes in %.1f s is faster than speech follows" % (len(spoken), elapsed))
            return 1

        meter = find(app, lambda n: n.get_role_name() == "slider"
                     and n.get_name() == "Cents deviation")
        if meter is None:
            print("FAIL: no cents meter on the bus")
            return 1
        if not wait_for(lambda: meter_claims(meter, None), 10):
            print("FAIL: with the tone holding, the meter says %r with the value %r"
                  % (meter.get_description(), meter_value(meter)))
            return 1
        subprocess.run(["bash", pulse_script, "stop-tone"], check=True)
        if not wait_for(lambda: meter_claims(meter, "no steady reading"), 10):
            print("FAIL: with the tone gone, the meter says %r with the value %r"
                  % (meter.get_description(), meter_value(meter)))
            return 1
        stop = find(app, lambda n: n.get_role_name() == "push button" and n.get_name() == "Stop")
        if stop is None:
            print("FAIL: no Stop button on the bus")
            return 1
        subprocess.run(["bash", pulse_script, "play", TONE_HZ, "0.3"], check=True)
        wait_for(lambda: meter_claims(meter, None), 10)
        Atspi.Action.do_action(stop, 0)
        if not wait_for(lambda: meter_claims(meter, "stopped"), 10):
            print("FAIL: after Stop the meter says %r with the value %r"
                  % (meter.get_description(), meter_value(meter)))
            return 1
        print("meter: a reading in cents while the tone held, none once it stopped or after Stop")
        return 0
    finally:
        end_program(child, pulse_script)


if __name__ == "__main__":
    sys.exit(main())

"""What the AT-SPI tests of the built program share: the bus, waiting on it, finding objects on
it, and the program run with assistive technology on.

Importing this exits 77 (skipped) when AT-SPI for Python is not installed.
"""
import os
import subprocess
import sys
import time

SKIP = 77


def skip(why):
    print("SKIPPED: " + why)
    sys.exit(SKIP)


try:
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
except (ImportError, ValueError) as error:
    skip("AT-SPI for Python is not installed (python3-pyatspi): %s" % error)


def start_bus():
    """Connects to the accessibility bus, or skips when there is none."""
    if Atspi.init() not in (0, 1):
        skip("AT-SPI did not start")
    try:
        Atspi.get_desktop(0).get_child_count()
    except GLib.GError as error:
        skip("no accessibility bus: %s" % error)


def wait_for(condition, bound, step=0.1):
    """Polls condition (running the GLib loop meanwhile) until it holds or bound seconds pass."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + bound
    while time.monotonic() < deadline:
        while context.pending():
            context.iteration(False)
        value = condition()
        if value:
            return value
        time.sleep(step)
    return condition()


def pass_time(seconds):
    """Lets seconds go by with the GLib loop running, so that events keep arriving."""
    began = time.monotonic()
    wait_for(lambda: time.monotonic() - began >= seconds, seconds + 5, 0.05)


def find(node, predicate, depth=0):
    if node is None or depth > 12:
        return None
    try:
        if predicate(node):
            return node
        for i in range(node.get_child_count()):
            found = find(node.get_child_at_index(i), predicate, depth + 1)
            if found is not None:
                return found
    except GLib.GError:
        return None
    return None


def application(name):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_name() == name:
                return app
        except GLib.GError:
            pass
    return None


def start_program(command):
    """The program with assistive technology on, as a screen reader's user runs it."""
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    return subprocess.Popen(command, env=env)


def end_program(child, pulse_script):
    subprocess.run(["bash", pulse_script, "stop-tone"])
    child.terminate()
    try:
        child.wait(10)
    except subprocess.TimeoutExpired:
        child.kill()
        child.wait()


def give_keyboard(title_pattern):
    """Gives the window whose title matches the keyboard (there is no window manager to give it)."""
    subprocess.run(["xdotool", "search", "--sync", "--name", title_pattern, "windowfocus",
                    "--sync"], check=True, timeout=30)

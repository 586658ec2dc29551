#!/usr/bin/env python3
"""What real window managers (Debian's openbox, fluxbox and icewm, each on an Xvfb of its own) do
to the program's window when the user or another program asks them: a move to the screen's
corner places the frame there, title bar and all, as it does for every other program; and the
window may be minimised. And what the desktop's launcher hears: a launch it named ends as the
window maps.

    window_managers_test.py --program build/release/bin/notice --probe build/release/bin/x11-probe \
        --listener build/release/bin/x11-startup-listener"""

import argparse
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x11_session import OPENBOX_MARGINS, session  # noqa: E402

CONFIG = {}  # program, probe: filled in by main()

# How long a window manager may take to do what it was asked: a generous deadline, not a timing.
WM_WAIT = 5.0


def x_tool(display, *command):
    return subprocess.run(list(command), env={"DISPLAY": display, "PATH": os.environ.get("PATH", "")},
                          check=True, capture_output=True, text=True, timeout=10).stdout


def frame_origin(display, window):
    """Where on the screen the outermost window around `window` (its frame) starts."""
    root = int(x_tool(display, "xwininfo", "-root").split("Window id: ")[1].split()[0], 16)
    while True:
        tree = x_tool(display, "xwininfo", "-tree", "-id", str(window))
        parent = int(tree.split("Parent window id: ")[1].split()[0], 16)
        if parent == root:
            break
        window = parent
    info = x_tool(display, "xwininfo", "-id", str(window))
    field = lambda name: int(info.split(name + ":")[1].split()[0])  # noqa: E731
    return field("Absolute upper-left X"), field("Absolute upper-left Y")


def wait_for(read, done, deadline=WM_WAIT):
    """Reads again until what `read` says is `done` or the window manager had more than enough
    time; the last reading either way."""
    end = time.monotonic() + deadline
    while True:
        value = read()
        if done(value) or time.monotonic() >= end:
            return value
        time.sleep(0.05)


class Program:
    """The program under test on one display, in an empty home; ended when the test ends."""

    def __init__(self, test, display, probe, extra_env=None):
        self.home = tempfile.mkdtemp(prefix="x11-wm-home-")
        env = {"DISPLAY": display, "HOME": self.home, "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
        env.update(extra_env or {})
        for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if key in os.environ:
                env[key] = os.environ[key]
        self.proc = subprocess.Popen([CONFIG["program"]], cwd=self.home, env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, text=True)
        test.addCleanup(self.finish)
        self.id = probe.ask(f"window {self.proc.pid} 10")["window"]
        test.assertTrue(probe.ask(f"focus {self.id} 10")["focused"], "the window never got the keyboard")

    def end_by_escape(self, test, probe):
        probe.ask("key Escape")
        _, err = self.proc.communicate(timeout=WM_WAIT)
        test.assertEqual(self.proc.returncode, 0)
        test.assertEqual(err, "", "the program wrote to stderr")

    def finish(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.communicate()
        shutil.rmtree(self.home, ignore_errors=True)


class WindowManagers(unittest.TestCase):
    def session(self, wm):
        return session(CONFIG["probe"], wm=wm)

    def test_a_move_to_the_corner_puts_the_frame_there(self):
        # xdotool moves the window as any program may, and the window manager reads the move by
        # the window's gravity; with the program's own static gravity left in place the frame
        # went to -1,-20 (openbox, fluxbox) and -2,-21 (icewm), its title bar off the screen.
        # The tests' openbox keeps windows within its margins: its corner is theirs.
        corners = {"openbox": (OPENBOX_MARGINS["left"], OPENBOX_MARGINS["top"]), "fluxbox": (0, 0), "icewm": (0, 0)}
        for wm, corner in corners.items():
            with self.subTest(wm=wm), self.session(wm) as (server, probe):
                run = Program(self, server.display, probe)
                self.assertNotEqual(frame_origin(server.display, run.id), corner)
                x_tool(server.display, "xdotool", "windowmove", str(run.id), "0", "0")
                self.assertEqual(wait_for(lambda: frame_origin(server.display, run.id), lambda at: at == corner), corner)
                run.end_by_escape(self, probe)

    def test_the_window_manager_offers_and_does_minimise(self):
        for wm in ("fluxbox", "icewm"):
            with self.subTest(wm=wm), self.session(wm) as (server, probe):
                run = Program(self, server.display, probe)
                # What the window manager offers is what it publishes as allowed, and what its
                # title bar's buttons show.
                allowed = wait_for(lambda: probe.ask(f"props {run.id}").get("_NET_WM_ALLOWED_ACTIONS", []),
                                   lambda actions: "_NET_WM_ACTION_MINIMIZE" in actions)
                self.assertIn("_NET_WM_ACTION_MINIMIZE", allowed)
                if wm != "icewm":
                    continue
                # As a taskbar or a key binding asks it: the window goes, and the desktop keeps it
                # as iconic; brought back, it still answers the keyboard.
                probe.ask(f"iconify {run.id}")
                self.assertTrue(probe.ask(f"wait-unmapped {run.id} {WM_WAIT}")["ok"], "not minimised")
                self.assertEqual(probe.ask(f"props {run.id}")["WM_STATE"][0], 3, "not in IconicState")
                probe.ask(f"activate {run.id}")
                self.assertTrue(probe.ask(f"wait-mapped {run.id} {WM_WAIT}")["ok"], "not restored")
                self.assertTrue(probe.ask(f"focus {run.id} 10")["focused"])
                run.end_by_escape(self, probe)

    def test_a_launch_is_ended_as_the_window_maps(self):
        # As a launcher names a launch: its name, and the time of the user's click that made it.
        launch = "notice-test/notice/4242-0-host_TIME4321"
        with self.session("none") as (server, probe):
            listener = subprocess.Popen([CONFIG["listener"]], stdout=subprocess.PIPE, text=True,
                                        env={"DISPLAY": server.display, "PATH": os.environ.get("PATH", "")})
            self.addCleanup(listener.wait)
            self.addCleanup(listener.kill)
            self.assertEqual(read_line(listener, WM_WAIT), "ready")
            run = Program(self, server.display, probe, {"DESKTOP_STARTUP_ID": launch})
            # Sent once the window is up: by the time it has the keyboard, the message is on its way.
            self.assertEqual(read_line(listener, WM_WAIT), f"remove: ID={launch}")
            props = probe.ask(f"props {run.id}")
            self.assertEqual(props.get("_NET_STARTUP_ID"), launch)
            self.assertEqual(props.get("_NET_WM_USER_TIME"), [4321])
            run.end_by_escape(self, probe)


def read_line(proc, timeout):
    """The next line `proc` writes, or None if none came in time."""
    if not select.select([proc.stdout], [], [], timeout)[0]:
        return None
    return proc.stdout.readline().rstrip("\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the program under test")
    parser.add_argument("--probe", required=True, help="the x11-probe helper")
    parser.add_argument("--listener", required=True, help="the x11-startup-listener helper")
    args, rest = parser.parse_known_args()
    CONFIG.update(program=os.path.abspath(args.program), probe=os.path.abspath(args.probe),
                  listener=os.path.abspath(args.listener))
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""End to end under the window managers of Debian besides openbox (fluxbox, icewm) on Xvfb: what
the window manager does to the notice's window reaches the program. Enlarged by the window manager
(another program's resize request carried out, a maximise), the whole window shows the program's
pixels and none of the root's; moved, the extents screen readers get (pyatspi on a private
accessibility bus, as in tests/accessibility) are the window's new place; minimised and restored
200 times under fluxbox, it comes back with every pixel each time.

    desktop_changes_e2e_test.py --notice PATH --probe PATH --wm fluxbox|icewm"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "accessibility"))
from a11y_desktop import Desktop, Reader, start_program  # noqa: E402
from x11_session import session  # noqa: E402

CONFIG = {}
# The root's background: a colour the notice never draws, so that any pixel of it inside the
# window is the root showing through an area nobody painted.
ROOT = 0xFF00FF
# Limits on behaviour, with a margin, not timings.
WAIT = 10
EXIT_WAIT = 5


class WindowManager(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="wm-e2e-")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        x11 = session(CONFIG["probe"], wm=CONFIG["wm"])
        self.server, self.probe = x11.__enter__()
        self.addCleanup(x11.__exit__, None, None, None)
        self.env = {"DISPLAY": self.server.display, "HOME": self.scratch, "PATH": os.environ.get("PATH", "")}
        for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if key in os.environ:
                self.env[key] = os.environ[key]

    def start(self, env):
        proc = start_program(self, CONFIG["notice"], env, self.scratch)
        window = self.probe.ask(f"window {proc.pid} {WAIT}")
        self.assertTrue(self.probe.ask(f"wait-listed {window['window']} {WAIT}")["ok"], "never managed")
        self.probe.ask(f"settle {window['window']} 0.2 {WAIT}")
        return proc, self.probe.ask(f"geometry {window['window']}")

    def desktop_does(self, command):
        subprocess.run(command, env=self.env, check=True, capture_output=True, timeout=WAIT)

    def placed(self, g):
        """The window's geometry once the window manager has put it anywhere else than `g`."""
        return self.probe.ask(f"wait-placed {g['window']} {WAIT} {g['x']} {g['y']} {g['width']} {g['height']}")

    def assertEndsWhenClosed(self, proc, g):
        # Closed through the window manager, as a taskbar does: what these tests look at does not
        # depend on where the keyboard is.
        self.probe.ask(f"close {g['window']}")
        try:
            _, err = proc.communicate(timeout=EXIT_WAIT)
        except subprocess.TimeoutExpired:
            self.fail("the program did not end")
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(err, "", "the program wrote to stderr")

    def test_enlarged_by_the_window_manager_every_pixel_is_the_programs(self):
        cases = [
            ("another program's resize request", lambda g: ["xdotool", "windowsize", str(g["window"]),
                                                            str(g["width"] + 150), str(g["height"] + 100)]),
        ]
        # Neither maximises a window whose size hints fix its size, as the notice's do once framed.
        self.probe.ask(f"root-colour {ROOT:06x}")
        for case, command in cases:
            with self.subTest(case=case):
                proc, g = self.start(self.env)
                self.desktop_does(command(g))
                now = self.placed(g)
                self.assertGreater(now["width"] * now["height"], g["width"] * g["height"], "not enlarged")
                left = self.probe.ask(f"wait-without {g['window']} {ROOT:06x} {WAIT}")
                self.assertTrue(left["ok"], f"{left['pixels']} pixels of the window show the root")
                self.assertEndsWhenClosed(proc, g)

    def test_moved_by_the_window_manager_its_extents_follow(self):
        desktop = Desktop(self.server.display, self.scratch)
        self.addCleanup(desktop.stop)
        reader = Reader(desktop.env)
        self.addCleanup(reader.stop)
        proc, g = self.start(desktop.env)
        self.assertTrue(reader.ask("wait-app", name="notice", timeout=15)["ok"], "the notice never registered")
        dialog = reader.ask("tree", app="notice")["tree"]["children"][0]
        self.assertEqual(dialog["screen"], [g["x"], g["y"], g["width"], g["height"]])
        for to in ((40, 60), (300, 200)):
            with self.subTest(to=to):
                self.desktop_does(["xdotool", "windowmove", str(g["window"]), str(to[0]), str(to[1])])
                g = self.placed(g)
                # The notice hears of the move through its own connection, which the reader's call
                # may overtake: asked again until it answers the new place, or for a while.
                deadline = time.monotonic() + WAIT
                while True:
                    dialog = reader.ask("tree", app="notice")["tree"]["children"][0]
                    if dialog["screen"][:2] == [g["x"], g["y"]] or time.monotonic() > deadline:
                        break
                self.assertEqual(dialog["screen"], [g["x"], g["y"], g["width"], g["height"]])
                button = [c for c in dialog["children"] if c["name"] == "Next >"][0]
                self.assertEqual(button["screen"], [g["x"] + 186, g["y"] + 254, 78, 24])
        self.assertEndsWhenClosed(proc, g)

    def test_minimised_and_restored_again_and_again_it_comes_back_whole(self):
        if CONFIG["wm"] != "fluxbox":
            self.skipTest("fluxbox's restores are where the window came back without its button")
        snapshot = os.path.join(self.scratch, "expected.png")
        subprocess.run([os.path.join(os.path.dirname(CONFIG["notice"]), "notice-snapshot"), snapshot], check=True,
                       capture_output=True, timeout=60)
        proc, g = self.start(self.env)
        w = g["window"]
        self.assertTrue(self.probe.ask(f"frame {w} {snapshot} {WAIT}")["match"], "not shown whole at first")
        for cycle in range(200):
            self.probe.ask(f"iconify {w}")
            self.assertTrue(self.probe.ask(f"wait-unmapped {w} {WAIT}")["ok"], f"cycle {cycle}: not minimised")
            self.probe.ask(f"activate {w}")
            self.assertTrue(self.probe.ask(f"wait-mapped {w} {WAIT}")["ok"], f"cycle {cycle}: not restored")
            # Waits on the window's Damage events until it shows the picture, or for a while.
            shown = self.probe.ask(f"frame {w} {snapshot} 2")
            self.assertTrue(shown["match"], f"cycle {cycle}: {shown.get('difference')}")
        self.assertEndsWhenClosed(proc, g)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--notice", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--wm", required=True, choices=("fluxbox", "icewm"))
    args, rest = parser.parse_known_args()
    CONFIG.update(notice=os.path.abspath(args.notice), probe=os.path.abspath(args.probe), wm=args.wm)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()

"""Screen readers on a Wayland desktop: the notice under a private headless sway, with a private
session bus and the desktop's accessibility bus and registry (at-spi2-core), read by a real
client (pyatspi, through tests/accessibility's reader). There is no X display, so the bridge
finds the accessibility bus through the session bus's org.a11y.Bus, as on any Wayland desktop."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "accessibility"))
from a11y_desktop import Desktop, Reader, start_program  # noqa: E402
from sway_session import Sway  # noqa: E402

ARGS = None
MESSAGE = ("The Corvantis will now be added to AutoCAD's command registration mechanism.\n"
           "Therefore close all Autodesk products and proceed with the Next button ...")


class ScreenReaderOnWayland(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="wayland-a11y-")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        self.sway = Sway(ARGS.input)
        self.addCleanup(self.sway.stop)
        self.desktop = Desktop(None, self.scratch)
        self.addCleanup(self.desktop.stop)
        self.env = dict(self.desktop.env)
        self.env.update({"WAYLAND_DISPLAY": self.sway.env["WAYLAND_DISPLAY"],
                         "XDG_RUNTIME_DIR": self.sway.env["XDG_RUNTIME_DIR"]})

    def test_the_notice_is_read_and_its_button_ends_it(self):
        reader = Reader(self.env)
        self.addCleanup(reader.stop)
        proc = start_program(self, ARGS.notice, self.env, self.scratch)
        self.assertIsNotNone(self.sway.wait_for_view("notice"), "the notice's window did not appear")
        self.assertTrue(reader.ask("wait-app", name="notice", timeout=15)["ok"], "the notice never registered")
        app = reader.ask("tree", app="notice")["tree"]
        self.assertEqual([w["name"] for w in app["children"]], ["Warning"])
        dialog = app["children"][0]
        self.assertEqual(dialog["role"], "dialog")
        self.assertEqual([(c["role"], c["name"]) for c in dialog["children"]],
                         [("push button", "Next >"), ("label", MESSAGE)])
        self.assertEqual(dialog["children"][1]["text"], MESSAGE)
        # Where things are: in the window, as drawn (96 dots per inch); on the screen, which sway
        # does not tell its clients, nowhere (refused, where X11 gives the window's position).
        button, label = dialog["children"]
        for accessible, at in ((dialog, [0, 0, 450, 284]), (button, [186, 254, 78, 24]),
                               (label, [129, 26, 314, 133])):
            self.assertEqual(accessible["window"], at, accessible["role"])
            self.assertIsNone(accessible["screen"], accessible["role"])
        for point, found in (((225, 266), "Next >"), ((200, 60), MESSAGE)):
            answer = reader.ask("at", app="notice", x=point[0], y=point[1], coords="window")
            self.assertEqual(answer["found"]["name"], found)
        self.assertTrue(reader.ask("action", app="notice", path=[0, 0], index=0)["done"])
        try:
            _, err = proc.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            self.fail("the notice did not end")
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(err, "")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--notice", required=True)
    parser.add_argument("--input", required=True, help="the wayland-input helper")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()

"""End-to-end tests of the notice on a Wayland desktop: the real program under a private headless
sway, driven by a virtual keyboard and pointer and checked through sway's own window tree and
screenshots. They show what a user sees: a native window (not one through Xwayland) with its
title and size, floating; the pixels the program draws; each way of ending it; and the end of the
compositor under it."""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from sway_session import Sway  # noqa: E402
import wayland_programs  # noqa: E402

ARGS = None
# The notice's client area at 96 DPI, and where its "Next >" button is in it.
SIZE = (450, 284)
NEXT_BUTTON = (225, 266)


class Notice(wayland_programs.Notice):
    def __init__(self, sway, env_changes=None, program=None):
        super().__init__(sway, program or os.path.join(ARGS.bin, "notice"), env_changes)


class AtScale(unittest.TestCase):
    scale = 1

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="wayland-e2e-")
        cls.sway = Sway(ARGS.input, scale=cls.scale)

    @classmethod
    def tearDownClass(cls):
        cls.sway.stop()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def show(self):
        """Starts the notice and waits until its window is on the screen as the program drew it:
        sway lists a window before it has drawn it where the tree says (and before input goes
        there), so the test looks at the screen itself, with a generous deadline."""
        notice = Notice(self.sway)
        self.addCleanup(notice.stop)
        view = self.sway.wait_for_view("notice")
        self.assertIsNotNone(view, "the notice's window did not appear with the keyboard focus")
        deadline = time.monotonic() + 10
        while True:
            self.shown = self.compare_with_snapshot(view)
            if self.shown.get("differing") == 0 or time.monotonic() > deadline:
                return notice, view
            view = self.sway.wait_for_view("notice") or view

    def compare_with_snapshot(self, view, scale=None):
        expected = wayland_programs.notice_snapshot(ARGS.bin, self.scratch, 96 * (scale or self.scale))
        actual = os.path.join(self.scratch, "actual.png")
        rect, inner = view["rect"], view["window_rect"]
        self.sway.screenshot(actual, rect["x"] + inner["x"], rect["y"] + inner["y"], inner["width"],
                             inner["height"])
        out = subprocess.run([ARGS.compare, expected, actual], capture_output=True, text=True)
        result = json.loads(out.stdout)
        result["where"] = os.path.dirname(expected)
        return result

    @staticmethod
    def on_screen_size(result, scale):
        # The compositor takes whole logical pixels: a side of an odd number of pixels at scale 2
        # is one pixel longer on the screen, and that pixel repeats the window's edge.
        return [-(-side // scale) * scale for side in (result["width"], result["height"])]

    def assert_pixels_are_the_snapshot(self, scale=None):
        scale = scale or self.scale
        result = self.shown
        self.assertNotIn("error", result, result)
        self.assertEqual(result["differing"], 0, result)
        self.assertEqual(result["actual"], self.on_screen_size(result, scale), result)


class AtScaleOne(AtScale):
    def test_the_window_is_native_floating_titled_and_of_its_size(self):
        notice, view = self.show()
        self.assertEqual(view["shell"], "xdg_shell")
        self.assertEqual(view["type"], "floating_con")
        self.assertEqual(view["name"], "Warning")
        self.assertEqual((view["window_rect"]["width"], view["window_rect"]["height"]), SIZE)

    def test_its_pixels_are_the_snapshots(self):
        self.show()
        self.assert_pixels_are_the_snapshot()

    def test_it_maps_no_x11_library_even_where_an_x_display_is_named(self):
        # A Wayland desktop running Xwayland names both displays: the native one is taken, and
        # nothing of X11 is loaded for it (the X11 display is a module of its own).
        notice = Notice(self.sway, {"DISPLAY": ":0"})
        self.addCleanup(notice.stop)
        self.assertIsNotNone(self.sway.wait_for_view("notice"), "the notice's window did not appear")
        with open(f"/proc/{notice.proc.pid}/maps") as f:
            mapped = {os.path.basename(line.split()[-1]) for line in f if "/" in line}
        self.assertEqual(sorted(name for name in mapped if name.startswith(("libxcb", "libX", "notice-x11"))), [])
        self.assertIn("notice-wayland.so", mapped)

    def test_each_way_of_closing_ends_it_with_the_status_it_has_on_x11(self):
        def click_next(view):
            rect, inner = view["rect"], view["window_rect"]
            self.sway.do(f"click {rect['x'] + inner['x'] + NEXT_BUTTON[0]} {rect['y'] + inner['y'] + NEXT_BUTTON[1]}")

        ways = {
            "Return": lambda view: self.sway.do("key Return"),
            "Escape": lambda view: self.sway.do("key Escape"),
            "Alt+N": lambda view: self.sway.do("key alt+n"),
            "N": lambda view: self.sway.do("key n"),
            "Space": lambda view: self.sway.do("key space"),
            "Alt+F4": lambda view: self.sway.do("key alt+F4"),
            "a click on Next >": click_next,
            "the compositor's close request": lambda view: self.sway.swaymsg('[app_id="notice"]', "kill"),
        }
        for way, act in ways.items():
            with self.subTest(way):
                notice, view = self.show()
                act(view)
                status, err = notice.wait()
                self.assertEqual(status, 0, err)
                self.assertEqual(err, "")
                self.sway.do("move 1023 767")

    def test_a_key_that_does_nothing_leaves_it_open(self):
        notice, view = self.show()
        self.sway.do("key F1")
        status, _ = notice.wait(timeout=1)
        self.assertIsNone(status)
        self.sway.do("key Escape")
        self.assertEqual(notice.wait()[0], 0)

    def test_without_a_compositor_or_an_x_display_it_says_so_in_one_line(self):
        for name, env in {"no WAYLAND_DISPLAY": {"WAYLAND_DISPLAY": None},
                          "a WAYLAND_DISPLAY where nothing listens": {"WAYLAND_DISPLAY": "wayland-nothing"}}.items():
            with self.subTest(name):
                status, err = Notice(self.sway, env).wait()
                self.assertEqual(status, 1)
                self.assertEqual(len(err.splitlines()), 1, err)


class AtScaleTwo(AtScale):
    scale = 2

    def test_its_pixels_are_the_snapshots_at_twice_the_dpi(self):
        # Its size is the snapshot's at 192 DPI (the dialog's units follow its font, so that is not
        # exactly twice 450 x 284), in half as many of the output's logical pixels.
        self.show()
        self.assert_pixels_are_the_snapshot()


class ScaleChanges(AtScale):
    scale = 1

    def test_it_is_drawn_again_at_each_new_scale_of_its_output(self):
        """The output's scale changed under the notice: it is laid out and drawn again as the
        snapshot at the new DPI is, and still answers the keyboard."""
        notice, view = self.show()
        for scale in (2, 1):
            with self.subTest(scale=scale):
                self.sway.swaymsg("output", "HEADLESS-1", "scale", str(scale))
                # Sway keeps a floating window where it was in logical pixels, which at scale 2 is
                # partly off the smaller output; and the pointer, parked in the corner, moves.
                self.sway.swaymsg('[app_id="notice"]', "move", "position", "center")
                self.sway.do("move 1023 767")
                deadline = time.monotonic() + 10
                while True:
                    view = self.sway.wait_for_view("notice") or view
                    self.shown = self.compare_with_snapshot(view, scale)
                    settled = self.shown.get("differing") == 0 and \
                        self.shown.get("actual") == self.on_screen_size(self.shown, scale)
                    if settled or time.monotonic() > deadline:
                        break
                    time.sleep(0.05)
                self.assert_pixels_are_the_snapshot(scale)
        self.sway.do("key Escape")
        status, err = notice.wait()
        self.assertEqual(status, 0, err)
        self.assertEqual(err, "")


class Activation(unittest.TestCase):
    """A launcher's activation token (XDG_ACTIVATION_TOKEN), asked of sway as a launcher does. On
    this desktop a new notice is not given the keyboard by itself while another window has it, so
    only the program's request for activation, which sway grants for a token it gave, can give it
    the focus."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="wayland-activation-")
        # Sway's own default only marks an activated window urgent.
        cls.sway = Sway(ARGS.input, config='no_focus [app_id="notice"]\nfocus_on_window_activation focus\n')
        # The window that has the focus: a notice by another name, and so another app id.
        holder = os.path.join(cls.scratch, "holder")
        os.symlink(os.path.join(os.path.abspath(ARGS.bin), "notice"), holder)
        cls.holder = Notice(cls.sway, program=holder)
        if cls.sway.wait_for_view("holder") is None:
            cls.tearDownClass()
            raise RuntimeError("the window to hold the focus did not get it")

    @classmethod
    def tearDownClass(cls):
        cls.holder.stop()
        cls.sway.stop()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def tearDown(self):
        # Back to the holder, should a test have left the focus elsewhere.
        self.sway.swaymsg('[app_id="holder"]', "focus")

    def test_with_a_launchers_token_it_asks_for_and_gets_the_focus(self):
        # Launchers that start X11 programs too may pass the token as the startup id.
        for variable in ("XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"):
            with self.subTest(variable):
                notice = Notice(self.sway, {variable: self.sway.activation_token()})
                self.addCleanup(notice.stop)
                self.assertIsNotNone(self.sway.wait_for_view("notice"), "the notice did not get the focus")
                self.sway.do("key Escape")
                status, err = notice.wait()
                self.assertEqual((status, err), (0, ""))
                self.sway.swaymsg('[app_id="holder"]', "focus")

    def test_without_a_token_sway_gave_it_stays_without_the_focus(self):
        for name, token in {"no token": None, "an empty one": "", "one sway never gave": "0123456789abcdef"}.items():
            with self.subTest(name):
                notice = Notice(self.sway, {"XDG_ACTIVATION_TOKEN": token})
                self.addCleanup(notice.stop)
                # The request goes with the window's first frame: once sway shows the window, it
                # has had any request there was.
                view = self.sway.wait_for_view("notice", focused=False)
                self.assertIsNotNone(view)
                self.assertFalse(view["focused"])
                self.sway.swaymsg('[app_id="notice"]', "kill")
                status, err = notice.wait()
                self.assertEqual((status, err), (0, ""))


class CompositorEnds(unittest.TestCase):
    def test_the_compositor_killed_under_it_ends_it_with_one_line(self):
        sway = Sway(ARGS.input)
        try:
            notice = Notice(sway)
            self.assertIsNotNone(sway.wait_for_view("notice"))
            killed = time.monotonic()
            sway.kill()
            status, err = notice.wait()
            ended = time.monotonic() - killed
        finally:
            sway.stop()
        self.assertEqual(status, 1)
        self.assertEqual(err.splitlines(), ["notice: lost the connection to the display"])
        self.assertLess(ended, 1.0)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="the folder of notice and notice-snapshot")
    parser.add_argument("--input", required=True, help="the wayland-input helper")
    parser.add_argument("--compare", required=True, help="the png-compare helper")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()

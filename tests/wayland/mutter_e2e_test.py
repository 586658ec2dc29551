"""End-to-end tests of the notice under GNOME's mutter, a compositor that offers no server-side
decorations, so the window draws its own title bar, border and close box: the real program under a
private headless mutter, driven through mutter's remote desktop and seen through its screen cast.
Mutter lists no windows to its clients, so the window is found on the screen by its client area,
which must be notice-snapshot's pixels; the frame around it must be the one the backend draws.
Exits 77 (skipped) only where a program the session needs is not installed."""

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
import mutter_session  # noqa: E402
import wayland_programs  # noqa: E402

ARGS = None
# Where the notice's "Next >" button is in its client area, at 96 DPI.
NEXT_BUTTON = (225, 266)


class UnderMutter(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="mutter-e2e-")
        cls.expected = wayland_programs.notice_snapshot(ARGS.bin, cls.scratch)
        cls.mutter = mutter_session.Mutter()

    @classmethod
    def tearDownClass(cls):
        cls.mutter.stop()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def setUp(self):
        # Away from where any window goes: a window must not start under the pointer.
        self.mutter.move(1023, 767)

    def start(self):
        env = dict(self.mutter.env)
        # A sanitizer build's settings reach the program; the suppressions it used are not listed
        # on stderr, which must stay empty.
        for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if key in os.environ:
                env[key] = os.environ[key]
        env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"), "print_suppressions=0"]))
        proc = subprocess.Popen([os.path.join(ARGS.bin, "notice")], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, text=True)

        def stop():
            if proc.poll() is None:
                proc.kill()
                proc.communicate()
        self.addCleanup(stop)
        return proc

    def look(self):
        """frame-find's answer on a screenshot taken now."""
        shot = os.path.join(self.scratch, "screen.png")
        self.mutter.screenshot(shot)
        out = subprocess.run([ARGS.find, self.expected, shot, "Warning"], capture_output=True, text=True)
        found = json.loads(out.stdout)
        self.assertNotIn("error", found)
        return found

    def find(self):
        """The notice's window on the screen, once its client area is there and its frame is drawn
        as it must be (active: mutter gives a new window the focus), or the last look at it when
        the deadline passes. A generous deadline: the first frame of the cast can be older than
        the window."""
        deadline = time.monotonic() + 20
        while True:
            found = self.look()
            if found["found"] and not any(found["differing"].values()) or time.monotonic() > deadline:
                return found

    def assert_gone(self):
        """Waits until the screen shows no notice: the next case must not find the last one's
        window in a frame of the cast taken before it went."""
        deadline = time.monotonic() + 20
        while self.look()["found"]:
            self.assertLess(time.monotonic(), deadline, "the notice ended, but its window stayed on the screen")

    def show(self):
        proc = self.start()
        found = self.find()
        self.assertTrue(found["found"], "the notice's client area never appeared on the screen")
        return proc, found

    def ended(self, proc):
        try:
            _, err = proc.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            self.fail("the notice did not end")
        return proc.returncode, err

    def test_it_draws_its_own_caption_and_close_box_around_the_snapshots_pixels(self):
        _, found = self.show()
        self.assertEqual(found["differing"], {"caption": 0, "close_box": 0, "border": 0}, found)
        # The frame is on the screen whole, not cut by its edge.
        x, y, width, height = found["window"]
        self.assertTrue(x >= 0 and y >= 0 and x + width <= 1024 and y + height <= 768, found)

    def test_the_close_box_escape_and_next_end_it_with_the_status_it_has_on_x11(self):
        def centre(box):
            return (box[0] + box[2]) // 2, (box[1] + box[3]) // 2

        ways = {
            "a click on the close box": lambda found: self.mutter.click(*centre(found["close_box"])),
            "Escape": lambda found: self.mutter.key("Escape"),
            "a click on Next >": lambda found: self.mutter.click(found["client"][0] + NEXT_BUTTON[0],
                                                                 found["client"][1] + NEXT_BUTTON[1]),
        }
        for way, act in ways.items():
            with self.subTest(way):
                proc, found = self.show()
                act(found)
                self.assertEqual(self.ended(proc), (0, ""))
                self.assert_gone()
                self.mutter.move(1023, 767)

    def test_a_drag_on_the_caption_moves_it(self):
        proc, found = self.show()
        x, y = found["window"][0] + 100, found["window"][1] + 10
        self.mutter.move(x, y)
        self.mutter.press(True)
        # Mutter starts the move the window asks for by taking the keyboard from it, and the
        # button, losing the focus, is drawn without its focus rectangle: the client area is no
        # longer notice-snapshot's until the button is released.
        deadline = time.monotonic() + 20
        while self.look()["found"]:
            self.assertLess(time.monotonic(), deadline, "the press on the caption started no move")
        self.mutter.move(x + 150, y + 100)
        self.mutter.press(False)
        moved = self.find()
        self.assertEqual(moved["window"][:2], [found["window"][0] + 150, found["window"][1] + 100], moved)
        self.mutter.key("Escape")
        self.assertEqual(self.ended(proc), (0, ""))

    def test_a_press_on_the_close_box_released_off_it_leaves_it_open(self):
        proc, found = self.show()
        box = found["close_box"]
        self.mutter.move(box[0] + 4, box[1] + 4)
        self.mutter.press(True)
        # Off the window altogether: the press holds the pointer to it, as on any desktop.
        self.mutter.move(1023, 767)
        self.mutter.press(False)
        # Once the close box is drawn raised again the release has been handled, and the window
        # is still there; Escape still reaches it.
        found = self.find()
        self.assertTrue(found["found"], "the window was closed")
        self.assertEqual(found["differing"], {"caption": 0, "close_box": 0, "border": 0}, found)
        self.assertIsNone(proc.poll())
        self.mutter.key("Escape")
        self.assertEqual(self.ended(proc), (0, ""))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="the folder of notice and notice-snapshot")
    parser.add_argument("--find", required=True, help="the frame-find helper")
    ARGS, rest = parser.parse_known_args()
    why = mutter_session.missing()
    if why is not None:
        print(f"skipped: {why}")
        sys.exit(77)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()

"""The notice under KDE's KWin (kwin_wayland 5.27, headless, its virtual backend): a native
window that takes KWin's own frame, with nothing of a title bar of its own in its surface; Escape
and a click on "Next >" end it; and at an output scale of 1.5, which KWin offers as a fractional
scale (wp_fractional_scale_v1), its pixels are drawn at 144 DPI, not enlarged from 96.

Exits with 77 (skipped) where KWin or a D-Bus daemon is not installed."""
import argparse
import fractions
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kwin_session  # noqa: E402
import wayland_programs  # noqa: E402

ARGS = None
# Where "Next >" is in the notice's client area at 96 DPI.
NEXT_BUTTON = (225, 266)


class Notice(wayland_programs.Notice):
    def __init__(self, kwin):
        super().__init__(kwin, os.path.join(ARGS.bin, "notice"))


class UnderKWin(unittest.TestCase):
    scale = 1

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="kwin-e2e-")
        cls.kwin = kwin_session.KWin(ARGS.input, scale=cls.scale)

    @classmethod
    def tearDownClass(cls):
        cls.kwin.stop()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def compare(self, shot, dpi):
        actual = os.path.join(self.scratch, "actual.png")
        shot.save(actual)
        expected = wayland_programs.notice_snapshot(ARGS.bin, self.scratch, dpi)
        out = subprocess.run([ARGS.compare, expected, actual], capture_output=True, text=True)
        return json.loads(out.stdout)

    def on_screen_size(self, result):
        # KWin shows a window of whole logical pixels: a side that is not a whole number of them
        # (416 pixels at 1.5) is drawn in a buffer that is (278 logical pixels, 417), its extra
        # pixels repeating the window's edge.
        scale = fractions.Fraction(self.scale)
        return [math.floor(math.ceil(side / scale) * scale + fractions.Fraction(1, 2))
                for side in (result["width"], result["height"])]

    def show(self, dpi):
        """Starts the notice and waits (with a generous deadline) until it is KWin's active window
        and its client area, in the output's pixels, is the snapshot at `dpi`: KWin shows a window
        before the program has drawn its last frame."""
        notice = Notice(self.kwin)
        self.addCleanup(notice.stop)
        deadline = time.monotonic() + 20
        while True:
            try:
                client = self.kwin.capture("CaptureActiveWindow", **{"include-decoration": False})
                info = self.kwin.window_info(client.window) if client.window else {}
            except kwin_session.dbus.exceptions.DBusException as e:  # no window is active yet
                client, info = None, {"error": str(e)}
            result = self.compare(client, dpi) if info.get("resourceClass") == "notice" else {"differing": None}
            if result.get("differing") == 0 and result.get("actual") == self.on_screen_size(result):
                return notice, client, info
            if time.monotonic() > deadline or notice.proc.poll() is not None:
                self.fail(f"the notice did not appear as drawn at {dpi} DPI: {result}, {info}")
            time.sleep(0.05)


class AtScaleOne(UnderKWin):
    def test_it_takes_kwins_frame_and_draws_no_title_bar_of_its_own(self):
        notice, client, info = self.show(96)
        # Its client area is the whole of its surface: the snapshot, 450 x 284, from the top.
        self.assertEqual((client.width, client.height), (450, 284))
        self.assertEqual(info["caption"], "Warning")
        # KWin frames it: a border of its own, and a title bar above the client area.
        self.assertFalse(info["noBorder"])
        self.assertEqual(info["width"], 450)
        self.assertGreater(info["height"], 284 + 10)
        framed = self.kwin.capture("CaptureActiveWindow", **{"include-decoration": True})
        top = framed.find(client)
        self.assertIsNotNone(top, "the client area is not in the framed window")
        self.assertGreater(top[1], 10)

    def test_escape_and_a_click_on_next_end_it(self):
        def click_next(client):
            desktop = self.kwin.capture("CaptureWorkspace")
            at = desktop.find(client)
            self.assertIsNotNone(at, "the notice is not on the desktop as drawn")
            self.kwin.do(f"click {at[0] + NEXT_BUTTON[0]} {at[1] + NEXT_BUTTON[1]}")

        ways = {"Escape": lambda client: self.kwin.do("key Escape"), "a click on Next >": click_next}
        for way, act in ways.items():
            with self.subTest(way):
                notice, client, _ = self.show(96)
                act(client)
                status, err = notice.wait()
                self.assertEqual(status, 0, err)
                self.assertEqual(err, "")
                self.kwin.do("move 1023 767")


class AtScaleOneAndAHalf(UnderKWin):
    scale = 1.5

    def test_its_pixels_are_drawn_at_that_scale(self):
        """The snapshot at 144 DPI (675 x 416 pixels), pixel for pixel, in the window KWin shows;
        and from its first frame on: KWin says the scale it prefers with the first configure."""
        expected = kwin_session.read_png(wayland_programs.notice_snapshot(ARGS.bin, self.scratch, 144))
        # libwayland's log of the requests it sends tells the first buffer the window shows.
        notice = wayland_programs.Notice(self.kwin, os.path.join(ARGS.bin, "notice"), {"WAYLAND_DEBUG": "client"})
        self.addCleanup(notice.stop)
        deadline = time.monotonic() + 20
        client_height = math.ceil(expected.height / fractions.Fraction(self.scale))  # logical pixels
        while True:
            try:
                # The client area as KWin crops it at this scale, with a row of its title bar.
                client = self.kwin.capture("CaptureActiveWindow", **{"include-decoration": False})
                info = self.kwin.window_info(client.window)
            except kwin_session.dbus.exceptions.DBusException:  # no window is active yet
                client, info = None, {}
            if info.get("resourceClass") == "notice" and client.find(expected) is not None:
                break
            self.assertTrue(time.monotonic() < deadline and notice.proc.poll() is None,
                            f"the snapshot at 144 DPI is not in the window KWin shows: {info}")
            # KWin 5.27 puts a window at whole logical pixels, and Breeze's title bar at 1.5 is 37
            # of them: the client area can start between two of the output's pixels, where KWin
            # draws it resampled, whoever drew it. One logical pixel lower, it starts on one.
            if info.get("resourceClass") == "notice" and \
                    (int(info["y"]) + int(info["height"]) - client_height) * fractions.Fraction(self.scale) % 1:
                self.kwin.run_script("""
                    const g = workspace.activeClient.frameGeometry;
                    workspace.activeClient.frameGeometry = {x: g.x, y: g.y + 1, width: g.width, height: g.height};
                """)
            time.sleep(0.05)
        # Its window is 450 logical pixels wide, and its pixels as many as the snapshot's (drawn
        # at 96 DPI and enlarged, or at 192 and reduced, they would not be the snapshot's).
        self.assertEqual(info["width"], 450)
        self.assertEqual(client.width, 675)
        self.kwin.do("key Escape")
        status, log = notice.wait()
        self.assertEqual(status, 0)
        self.assertEqual(first_buffer_size(log), (675, 417))

    def test_its_cursor_is_the_themes_image_at_that_scale(self):
        """A theme of 24 pixels at 1.5 is loaded at 36: of a theme with images of 24, 36 and 48
        pixels, each of its own colour, the 36 shows (the 48 would be the whole scale above), at 24
        logical pixels. KWin's screenshot draws a cursor's image at its own pixels' size, whatever
        the surface's viewport: its size is read from the program's requests instead."""
        colours = {24: (255, 0, 0), 36: (0, 255, 0), 48: (0, 0, 255)}
        icons = os.path.join(self.scratch, "icons")
        os.makedirs(os.path.join(icons, "probe", "cursors"), exist_ok=True)
        for name in ("default", "left_ptr"):
            wayland_programs.write_cursor(os.path.join(icons, "probe", "cursors", name), colours)
        notice = wayland_programs.Notice(self.kwin, os.path.join(ARGS.bin, "notice"), {
            "XCURSOR_PATH": icons, "XCURSOR_THEME": "probe", "XCURSOR_SIZE": "24", "WAYLAND_DEBUG": "client"})
        self.addCleanup(notice.stop)
        deadline = time.monotonic() + 20
        while True:
            # KWin's new windows are in its top-left corner: the pointer goes over the notice there.
            self.kwin.do("move 1023 767")
            self.kwin.do("move 100 100")
            shot = self.kwin.capture("CaptureWorkspace", **{"include-cursor": True})
            seen = {side: shot.count(colour) for side, colour in colours.items()}
            if seen[36] or time.monotonic() > deadline or notice.proc.poll() is not None:
                break
            time.sleep(0.05)
        self.assertGreater(seen[36], 0, seen)
        self.assertEqual((seen[24], seen[48]), (0, 0), seen)
        self.kwin.do("key Escape")
        status, log = notice.wait()
        self.assertEqual(status, 0)
        self.assertRegex(log, r"wp_viewport@\d+\.set_destination\(24, 24\)")


def first_buffer_size(log):
    """The size of the first buffer attached to the top-level surface, from libwayland's log."""
    toplevel, sizes = None, {}
    for line in log.splitlines():
        if m := re.search(r"get_xdg_surface\(new id xdg_surface@\d+, wl_surface@(\d+)\)", line):
            toplevel = m.group(1)
        elif m := re.search(r"create_buffer\(new id wl_buffer@(\d+), -?\d+, (\d+), (\d+),", line):
            sizes[m.group(1)] = (int(m.group(2)), int(m.group(3)))
        elif (m := re.search(r"wl_surface@(\d+)\.attach\(wl_buffer@(\d+),", line)) and m.group(1) == toplevel:
            return sizes.get(m.group(2))
    return None


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="the folder of notice and notice-snapshot")
    parser.add_argument("--input", required=True, help="the wayland-input helper")
    parser.add_argument("--compare", required=True, help="the png-compare helper")
    ARGS, rest = parser.parse_known_args()
    missing = kwin_session.available()
    if missing:
        print(f"skipped: {missing} is not installed")
        sys.exit(77)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()

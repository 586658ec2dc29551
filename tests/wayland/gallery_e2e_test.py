"""End-to-end tests of the label gallery as a native Wayland window under a private headless sway:
what a user sees of the label's behaviour. The hand cursor over a link (the cursors come from a
theme the test makes, a solid square of one colour for each shape, so that sway's drawing of the
cursor in a screenshot says which one the program set), a click on the link starting the
desktop's opener (a recorder of the test's own, first in PATH), and the blinking label changing
on the screen where it is and nowhere else."""

import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from sway_session import Sway  # noqa: E402
from wayland_programs import write_cursor  # noqa: E402

ARGS = None
# The gallery's client area at 96 DPI (three columns of 220, one of 130, gaps of 12; six rows of
# 50), and points inside three of its labels.
SIZE = (850, 384)
LINK = (254, 20)  # "https://www.example.com/", a link that opens its text, with the hand cursor
PLAIN = (254, 206)  # "Bold, 12 points": no link, so the window's arrow shows over it
BLINKING = (244, 136, 464, 186)  # "Blinking text", left, top, right, bottom
CURSOR_SIDE = 24
ARROW_COLOUR = (255, 0, 255)
HAND_COLOUR = (0, 255, 0)
ARROW_COLOUR_2X = (255, 128, 0)
HAND_COLOUR_2X = (0, 128, 255)


def make_cursor_theme(root):
    """A theme named "probe" under root: the arrow's names in one colour, the hand's in another,
    each with an image twice the size, for a scale of 2, in a colour of its own."""
    cursors = os.path.join(root, "probe", "cursors")
    os.makedirs(cursors)
    for name in ("default", "left_ptr"):
        write_cursor(os.path.join(cursors, name), {CURSOR_SIDE: ARROW_COLOUR, 2 * CURSOR_SIDE: ARROW_COLOUR_2X})
    for name in ("pointer", "hand2", "hand1"):
        write_cursor(os.path.join(cursors, name), {CURSOR_SIDE: HAND_COLOUR, 2 * CURSOR_SIDE: HAND_COLOUR_2X})


def read_png(path):
    """A small screenshot's pixels as rows of (r, g, b), from grim's 8-bit RGB or RGBA."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour_type = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour_type in (2, 6), (depth, colour_type)
            channels = 3 if colour_type == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up, up_left = previous[i], previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else up_left)) & 0xFF
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return rows


class Gallery(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="wayland-gallery-e2e-")
        make_cursor_theme(os.path.join(cls.scratch, "icons"))
        # The desktop's opener, as ShellExecute finds it: first in PATH, it writes each argument
        # on a line of its own to a file, and the activation token and startup id it was left, and ends.
        opener_dir = os.path.join(cls.scratch, "opener")
        os.makedirs(opener_dir)
        cls.opened = os.path.join(cls.scratch, "opened")
        opener = os.path.join(opener_dir, "xdg-open")
        with open(opener, "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$@" "token: ${{XDG_ACTIVATION_TOKEN-none}}" "startup id: ${{DESKTOP_STARTUP_ID-none}}" >> "{cls.opened}.part" && mv "{cls.opened}.part" "{cls.opened}"\n')
        os.chmod(opener, 0o755)
        cls.sway = Sway(ARGS.input)
        env = dict(cls.sway.env)
        env.update({"PATH": opener_dir + ":" + env["PATH"], "XCURSOR_PATH": os.path.join(cls.scratch, "icons"),
                    "XCURSOR_THEME": "probe", "XCURSOR_SIZE": str(CURSOR_SIDE),
                    "XDG_ACTIVATION_TOKEN": cls.sway.activation_token(), "DESKTOP_STARTUP_ID": "launcher-1_TIME2"})
        for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if key in os.environ:
                env[key] = os.environ[key]
        cls.proc = subprocess.Popen([ARGS.gallery], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                    text=True)
        cls.view = cls.settled_view()

    @classmethod
    def settled_view(cls):
        """The gallery's window once it is on the screen where sway's tree says, as the program
        draws it: sway lists a window before it has placed it, so the screen itself is looked at
        (everything as the snapshot tool draws it, but for the blinking label's phase)."""
        expected = os.path.join(cls.scratch, "expected.png")
        subprocess.run([ARGS.gallery, "--snapshot", expected], check=True, capture_output=True)
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            view = cls.sway.wait_for_view("label-gallery")
            if view is None:
                return None
            rect, inner = view["rect"], view["window_rect"]
            actual = os.path.join(cls.scratch, "settled.png")
            cls.sway.screenshot(actual, rect["x"] + inner["x"], rect["y"] + inner["y"], SIZE[0], SIZE[1])
            result = json.loads(subprocess.run([ARGS.compare, expected, actual], capture_output=True,
                                               text=True).stdout)
            box = result.get("box", [])
            if result.get("differing") == 0 or (box and box[0] >= BLINKING[0] and box[1] >= BLINKING[1] and
                                                 box[2] <= BLINKING[2] and box[3] <= BLINKING[3]):
                return view
            time.sleep(0.05)
        return None

    @classmethod
    def tearDownClass(cls):
        if cls.proc.poll() is None:
            cls.proc.kill()
        cls.proc.communicate()
        cls.sway.stop()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def setUp(self):
        self.assertIsNotNone(self.view, "the gallery's window did not appear with the keyboard focus, as drawn")
        self.assertIsNone(self.proc.poll(), "the gallery ended")
        self.assertEqual((self.view["window_rect"]["width"], self.view["window_rect"]["height"]), SIZE)
        self.assertEqual(self.view["shell"], "xdg_shell")

    def on_screen(self, x, y):
        """Where a point of the gallery's client area is on the output."""
        rect, inner = self.view["rect"], self.view["window_rect"]
        return rect["x"] + inner["x"] + x, rect["y"] + inner["y"] + y

    def shoot(self, left, top, width, height, name):
        path = os.path.join(self.scratch, f"{name}.png")
        x, y = self.on_screen(left, top)
        self.sway.screenshot(path, x, y, width, height)
        return path

    def cursor_at(self, point, scale=1):
        """Moves the pointer to a point of the client area and says which of the theme's cursors
        sway draws there: each counts the pixels of its colour in the cursor's square (at scale 2,
        of its image for that scale). The pointer's positions span the output's logical size at
        scale 1, whatever its scale now."""
        self.sway.do("move {} {}".format(*(scale * at for at in self.on_screen(*point))))
        rows = read_png(self.shoot(point[0], point[1], CURSOR_SIDE, CURSOR_SIDE, "cursor"))
        pixels = [p for row in rows for p in row]
        arrow, hand = (ARROW_COLOUR, HAND_COLOUR) if scale == 1 else (ARROW_COLOUR_2X, HAND_COLOUR_2X)
        return {"arrow": pixels.count(arrow), "hand": pixels.count(hand)}

    def wait_for_cursor(self, point, shape, timeout=10):
        # The program sets its cursor when the motion reaches it, after the compositor's answer.
        deadline = time.monotonic() + timeout
        while True:
            seen = self.cursor_at(point)
            if seen[shape] == CURSOR_SIDE * CURSOR_SIDE or time.monotonic() > deadline:
                return seen

    def test_the_hand_shows_over_the_link_and_the_arrow_elsewhere(self):
        whole = {"arrow": CURSOR_SIDE * CURSOR_SIDE, "hand": 0}
        self.assertEqual(self.wait_for_cursor(PLAIN, "arrow"), whole)
        self.assertEqual(self.wait_for_cursor(LINK, "hand"), {"arrow": 0, "hand": CURSOR_SIDE * CURSOR_SIDE})
        self.assertEqual(self.wait_for_cursor(PLAIN, "arrow"), whole, "the hand stayed after leaving the link")
        self.sway.do("move 1023 767")

    def test_after_a_change_of_scale_the_cursor_comes_at_its_size_at_that_scale(self):
        """At scale 2 the theme's image twice its size, shown at its size in logical pixels: not
        the image loaded at the start, enlarged."""
        point = (100, 100)  # in the window whichever its size, over no link
        # The cursor shown once at scale 1 first: the theme is loaded then.
        self.assertEqual(self.wait_for_cursor(point, "arrow"), {"arrow": CURSOR_SIDE ** 2, "hand": 0})
        self.sway.do("move 1023 767")
        self.addCleanup(self.back_to_scale_one)
        self.sway.swaymsg("output", "HEADLESS-1", "scale", "2")
        deadline = time.monotonic() + 10
        while True:
            self.view = self.sway.wait_for_view("label-gallery") or self.view
            seen = self.cursor_at(point, scale=2)
            if seen["arrow"] == (2 * CURSOR_SIDE) ** 2 or time.monotonic() > deadline:
                break
            self.sway.do("move 1023 767")
        # The screenshot of the cursor's square of logical pixels has 48 x 48 of the output's.
        self.assertEqual(seen, {"arrow": (2 * CURSOR_SIDE) ** 2, "hand": 0})

    def back_to_scale_one(self):
        self.sway.swaymsg("output", "HEADLESS-1", "scale", "1")
        self.sway.do("move 1023 767")  # the corner at scale 1: at 2 it was the middle of the output
        type(self).view = self.view = self.settled_view()

    def test_a_click_on_the_link_opens_its_text_with_the_desktops_opener_without_its_token(self):
        self.sway.do("click {} {}".format(*self.on_screen(*LINK)))
        deadline = time.monotonic() + 10
        while not os.path.exists(self.opened) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertTrue(os.path.exists(self.opened), "the opener did not run")
        with open(self.opened) as f:
            # The launcher's token was the gallery's, for its own window: the opener has none.
            self.assertEqual(f.read(), "https://www.example.com/\ntoken: none\nstartup id: none\n")
        self.sway.do("move 1023 767")
        self.assertIsNone(self.proc.poll(), "the gallery ended")

    def test_the_blinking_label_changes_where_it_is_and_nowhere_else(self):
        self.sway.do("move 1023 767")
        first = self.shoot(0, 0, SIZE[0], SIZE[1], "first")
        # The label changes every half second: another look within a few seconds finds it changed.
        deadline = time.monotonic() + 10
        while True:
            second = self.shoot(0, 0, SIZE[0], SIZE[1], "second")
            out = subprocess.run([ARGS.compare, first, second], capture_output=True, text=True)
            result = json.loads(out.stdout)
            if result.get("differing") or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        self.assertNotIn("error", result, result)
        self.assertGreater(result["differing"], 0, "nothing on the screen changed in ten seconds")
        left, top, right, bottom = result["box"]
        self.assertTrue(BLINKING[0] <= left and BLINKING[1] <= top and right <= BLINKING[2] and bottom <= BLINKING[3],
                        f"pixels outside the blinking label changed: {result}")
        # What changes is the text, its ink in the fill's colour and back: not a pixel or two.
        self.assertGreater(result["differing"], 100, result)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--gallery", required=True, help="the label-gallery program")
    parser.add_argument("--input", required=True, help="the wayland-input helper")
    parser.add_argument("--compare", required=True, help="the png-compare helper")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()

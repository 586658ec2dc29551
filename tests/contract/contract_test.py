#!/usr/bin/env python3
"""The backend contract, one suite for every display: the same cases run through the headless
display, X11 under Xvfb and Wayland under a headless sway (--display). The program under test is
display-contract-client, which shows one window through the backend interface alone and reports
what reaches it; each display's rig gives the same hands and eyes: where the window is and what it
is called, its pixels, keys, clicks, the desktop's close request, a change of the desktop's scale,
and the server going away. X11 follows its scale (Xft.dpi) only as it starts, and says so where a
change after the start is asked of it."""

import argparse
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "x11"))
sys.path.insert(0, os.path.join(HERE, "..", "wayland"))
from sway_session import Sway  # noqa: E402
from x11_session import session as x11_session  # noqa: E402

ARGS = None
TITLE = "Contract \u2013 d\u00e9j\u00e0 vu"
SIZE = (160, 96)
# How long a program whose display went away may take to end: a behaviour limit, not a timing.
EXIT_WAIT = 1.0
# Virtual keys, as the platform names them.
VK_RETURN, VK_ESCAPE, VK_A, VK_N, VK_F4 = 0x0D, 0x1B, 0x41, 0x4E, 0x73
ALT = 4
# Shift, Control and Alt, and their left and right keys.
MODIFIER_KEYS = (0x10, 0x11, 0x12, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5)


class Client:
    """display-contract-client on one display, its report read line by line."""

    def __init__(self, env, headless_dpi=None):
        self.dir = tempfile.mkdtemp(prefix="contract-")
        self.pattern = os.path.join(self.dir, "pattern.png")
        extra = ["--headless", str(headless_dpi)] if headless_dpi else []
        full = {"PATH": os.environ.get("PATH", "/usr/bin:/bin")}
        for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if key in os.environ:
                full[key] = os.environ[key]
        full.update(env)
        self.pending = b""
        self.proc = subprocess.Popen([ARGS.client, self.pattern] + extra, env=full, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, bufsize=1)
        ready = self.line().split()
        if ready[:1] != ["ready"]:
            raise RuntimeError(f"the client did not start: {ready} {self.proc.stderr.read()}")
        self.dpi = int(ready[1])

    def line(self, timeout=10):
        # Read from the descriptor itself: lines a buffered reader had taken in already would be
        # invisible to select().
        deadline = time.monotonic() + timeout
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.proc.stdout], [], [], left)[0]:
                raise AssertionError("the client reported nothing in time")
            chunk = os.read(self.proc.stdout.fileno(), 4096)
            if not chunk:
                raise AssertionError(f"the client ended: {self.pending!r}")
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return line.decode().strip()

    def tell(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()

    def end(self, timeout):
        """(status, stderr), status None if it was still running after `timeout`."""
        try:
            self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None, ""
        return self.proc.returncode, self.proc.stderr.read()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for stream in (self.proc.stdin, self.proc.stdout, self.proc.stderr):
            stream.close()
        shutil.rmtree(self.dir, ignore_errors=True)


class HeadlessRig:
    """The in-memory display: the client takes its input from the test on stdin."""

    def __init__(self, scale):
        self.scale = scale

    def start(self):
        self.client = Client({}, headless_dpi=96 * self.scale)
        return self.client

    def window(self):
        self.client.tell("window")
        _, width, height, title = self.client.line().split(" ", 3)
        return title, (int(width), int(height))

    def pixels_match(self, expected):
        shot = os.path.join(self.client.dir, "shown.png")
        self.client.tell(f"shot {shot}")
        if self.client.line() != "shot written":
            return {"error": "no window shown"}
        return compare(expected, shot)

    def key(self, chord):
        vk, character, modifiers = {"Return": (VK_RETURN, 13, 0), "Escape": (VK_ESCAPE, 27, 0), "a": (VK_A, 97, 0),
                                     "alt+n": (VK_N, 110, ALT), "alt+F4": (VK_F4, 0, ALT)}[chord]
        self.client.tell(f"key {vk} {character} {modifiers}")

    def click(self, x, y):
        self.client.tell(f"click {x} {y}")

    def change_scale(self, scale):
        self.client.tell(f"dpi {96 * scale}")

    def close(self):
        self.client.tell("close")

    def vanish(self):
        self.client.tell("vanish")

    def stop(self):
        pass


class X11Rig:
    """Xvfb without a window manager, watched and driven by x11-probe."""

    def __init__(self, scale):
        self.session = x11_session(ARGS.probe)
        self.server, self.probe = self.session.__enter__()
        if scale != 1:
            self.probe.ask(f"set-root RESOURCE_MANAGER {self._database(96 * scale)}")

    def _database(self, dpi):
        path = os.path.join(tempfile.mkdtemp(prefix="contract-x11-"), "resources")
        with open(path, "w", encoding="utf-8") as f:
            f.write(f"Xft.dpi:\t{dpi}\n")
        return path

    def start(self):
        self.client = Client({"DISPLAY": self.server.display})
        self.id = self.probe.ask(f"window {self.client.proc.pid} 10")["window"]
        self.probe.ask(f"wait-mapped {self.id} 10")
        # Keys go where the focus is: the client asked for it when it showed the window.
        if not self.probe.ask(f"focus {self.id} 5")["focused"]:
            raise AssertionError("the client's window did not take the focus")
        return self.client

    def window(self):
        props = self.probe.ask(f"props {self.id}")
        geometry = self.probe.ask(f"geometry {self.id}")
        return props.get("_NET_WM_NAME"), (geometry["width"], geometry["height"])

    def pixels_match(self, expected):
        answer = self.probe.ask(f"frame {self.id} {expected} 5")
        return {"differing": 0} if answer.get("match") else answer

    def key(self, chord):
        self.probe.ask(f"key {chord}")

    def click(self, x, y):
        self.probe.ask(f"click {self.id} {x} {y}")

    def change_scale(self, scale):
        raise unittest.SkipTest("the X11 display takes its DPI from Xft.dpi once, as it connects: a scale "
                                "changed after the start is not followed there (the case at the start is "
                                "test_scale_changes_the_dpi)")

    def close(self):
        self.probe.ask(f"delete {self.id}")

    def vanish(self):
        self.server.kill()

    def stop(self):
        try:
            self.session.__exit__(None, None, None)
        except Exception:  # the server a case killed is already gone
            pass


class WaylandRig:
    """A headless sway with the tests' virtual keyboard and pointer."""

    def __init__(self, scale):
        self.scale = scale
        self.sway = Sway(ARGS.input, scale=scale)

    def start(self):
        env = {k: v for k, v in self.sway.env.items() if k != "PATH"}
        self.client = Client(env)
        deadline = time.monotonic() + 10
        self.view = None
        while self.view is None and time.monotonic() < deadline:
            self.view = next((v for v in self.sway.views() if v.get("pid") == self.client.proc.pid
                              and v.get("focused")), None)
            time.sleep(0.02)
        if self.view is None:
            raise AssertionError("sway shows no focused window of the client")
        # sway lists a window before it has placed it: hands and eyes wait until the window is on
        # the screen where the tree says, or a click meant for it lands beside it.
        placed = self.pixels_match(self.client.pattern)
        if placed.get("differing") != 0:
            raise AssertionError(f"the client's window is not where sway says: {placed}")
        return self.client

    def _inner(self):
        rect, inner = self.view["rect"], self.view["window_rect"]
        return rect["x"] + inner["x"], rect["y"] + inner["y"], inner["width"], inner["height"]

    def window(self):
        _, _, width, height = self._inner()
        # The compositor's size is in logical units: the client's pixels over the output's scale.
        return self.view.get("name"), (width * self.scale, height * self.scale)

    def pixels_match(self, expected):
        # sway lists a window before it places it: look until the pixels are there or time is up.
        shot = os.path.join(self.client.dir, "shown.png")
        deadline = time.monotonic() + 5
        while True:
            self.view = next(v for v in self.sway.views() if v.get("pid") == self.client.proc.pid)
            x, y, width, height = self._inner()
            self.sway.screenshot(shot, x, y, width, height)
            result = compare(expected, shot)
            if result.get("differing") == 0 or time.monotonic() > deadline:
                return result
            time.sleep(0.1)

    def key(self, chord):
        self.sway.do(f"key {chord}")

    def click(self, x, y):
        left, top, _, _ = self._inner()
        self.sway.do(f"click {left + x} {top + y}")

    def park_pointer(self):
        # sway draws the pointer into its screenshots: it goes well beside the window, as far as
        # a large cursor reaches.
        left, top, width, _ = self._inner()
        self.sway.do(f"move {left - 80 if left >= 80 else left + width + 80} {top}")

    def change_scale(self, scale):
        self.sway.swaymsg("output", "HEADLESS-1", "scale", str(scale))

    def close(self):
        self.sway.swaymsg(f"[pid={self.client.proc.pid}]", "kill")

    def vanish(self):
        self.sway.kill()

    def stop(self):
        self.sway.stop()


RIGS = {"headless": HeadlessRig, "x11": X11Rig, "wayland": WaylandRig}


def compare(expected, actual):
    out = subprocess.run([ARGS.compare, expected, actual], capture_output=True, text=True)
    return json.loads(out.stdout)


class Contract(unittest.TestCase):
    maxDiff = None

    def rig(self, scale=1):
        rig = RIGS[ARGS.display](scale)
        self.addCleanup(rig.stop)
        client = rig.start()
        self.addCleanup(client.stop)
        return rig, client

    def test_window_appears_at_its_size_with_its_title_and_its_pixels(self):
        rig, client = self.rig()
        self.assertEqual(rig.window(), (TITLE, SIZE))
        self.assertEqual(rig.pixels_match(client.pattern).get("differing"), 0, "the pixels arrive changed")

    def test_keys_reach_the_window_as_virtual_keys_and_characters(self):
        rig, client = self.rig()
        for chord, report in (("Return", f"key {VK_RETURN} 13 0"), ("Escape", f"key {VK_ESCAPE} 27 0"),
                              ("a", f"key {VK_A} 97 0"), ("alt+n", f"key {VK_N} 110 {ALT}"),
                              ("alt+F4", f"key {VK_F4} 0 {ALT}")):
            with self.subTest(chord):
                rig.key(chord)
                line = client.line()
                while line.split()[:2] in (["key", str(vk)] for vk in MODIFIER_KEYS):
                    line = client.line()  # the modifier itself goes down first
                self.assertEqual(line, report)

    def test_clicks_reach_the_window_in_its_coordinates(self):
        rig, client = self.rig()
        for x, y in ((30, 20), (150, 90)):
            with self.subTest(at=(x, y)):
                rig.click(x, y)
                self.assertEqual(client.line(), f"button 1 {x} {y}")

    def test_frames_drawn_in_the_displays_own_surface_arrive_whole(self):
        # Each click draws sixteen frames in a row into a band of the surface the display made,
        # each shown at once and only its band said to have changed; the window ends up with the
        # last frame of every band and the first pattern elsewhere.
        rig, client = self.rig()
        for count, (x, y) in enumerate(((30, 20), (150, 90)), start=1):
            with self.subTest(click=count):
                rig.click(x, y)
                self.assertEqual(client.line(), f"button 1 {x} {y}")
                if hasattr(rig, "park_pointer"):
                    rig.park_pointer()
                self.assertEqual(rig.pixels_match(f"{client.pattern}.{count}").get("differing"), 0,
                                 "the frames arrive changed")

    def test_close_request_reaches_the_window(self):
        rig, client = self.rig()
        rig.close()
        self.assertEqual(client.line(), "close")
        self.assertEqual(client.end(5), (0, ""))

    def test_vanished_server_ends_the_program_with_one_line(self):
        rig, client = self.rig()
        rig.vanish()
        status, err = client.end(EXIT_WAIT)
        self.assertEqual(status, 1, "the program did not end with status 1 in time")
        self.assertEqual(err.count("\n"), 1, err)

    def test_scale_changes_the_dpi(self):
        for scale in (1, 2):
            with self.subTest(scale=scale):
                _, client = self.rig(scale)
                self.assertEqual(client.dpi, 96 * scale)

    def test_a_change_of_scale_changes_the_dpi_and_the_window_is_told(self):
        # Reported as the DPI the display told and the one it says it has from then on.
        rig, client = self.rig()
        for scale in (2, 1):
            rig.change_scale(scale)
            with self.subTest(scale=scale):
                self.assertEqual(client.line(), f"dpi {96 * scale} {96 * scale}")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--display", required=True, choices=sorted(RIGS))
    parser.add_argument("--client", required=True, help="display-contract-client")
    parser.add_argument("--compare", required=True, help="the png-compare helper")
    parser.add_argument("--probe", help="x11-probe, for --display x11")
    parser.add_argument("--input", help="wayland-input, for --display wayland")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The notice built for Windows, run on the real platform (Wine, as a black box) under Xvfb, with
and without a window manager: its window, every way of closing it, what it leaves behind, and its
pixels against what our own platform draws for the same template (notice-snapshot)."""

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
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "x11"))
from wine_session import (WineServer, ensure_prefix, read_png, skip_unless_runnable, wine_command,  # noqa: E402
                          wine_env)
from x11_session import Xvfb, session  # noqa: E402

ARGS = None
# How long a closed program may take to end: a behaviour limit with a margin, not a timing.
EXIT_WAIT = 1.0
# Starting a Windows program on a fresh server takes Wine a few seconds. Without a window manager,
# Wine keeps a destroyed window on the screen, and the process alive, for two seconds more (2.02 s
# every time, however the notice ends and whether or not it hides the window first); with openbox
# both go at once.
START_WAIT = 30.0
PROCESS_END_WAIT = 5.0


def dialog_units(rect, base=(6, 13)):
    """A template rectangle (x, y, cx, cy) in pixels, for the dialog font's base units."""
    def mul_div(v, num, den):
        return (2 * v * num + den) // (2 * den)
    x, y, cx, cy = rect
    left, top = mul_div(x, base[0], 4), mul_div(y, base[1], 8)
    return left, top, mul_div(x + cx, base[0], 4), mul_div(y + cy, base[1], 8)


class WineRun:
    """notice.exe under Wine with an empty home and working directory."""

    def __init__(self, display):
        self.home = tempfile.mkdtemp(prefix="wine-e2e-home-")
        self.cwd = tempfile.mkdtemp(prefix="wine-e2e-cwd-")
        self.proc = subprocess.Popen(wine_command() + [ARGS.exe], cwd=self.cwd, env=wine_env(ARGS.prefix, display, self.home),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.display = display
        self.id = None

    def find_window(self):
        deadline = time.monotonic() + START_WAIT
        while time.monotonic() < deadline and self.proc.poll() is None:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Warning$"],
                                   env={"DISPLAY": self.display}, capture_output=True, text=True)
            if found.returncode == 0 and found.stdout.split():
                self.id = int(found.stdout.split()[0])
                return self.id
            time.sleep(0.1)
        raise AssertionError("notice.exe showed no window titled Warning")

    def shown(self):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Warning$"],
                               env={"DISPLAY": self.display}, capture_output=True, text=True)
        return found.returncode == 0 and bool(found.stdout.split())

    def wait_gone(self, timeout):
        """True once no window titled Warning is shown, within `timeout`."""
        deadline = time.monotonic() + timeout
        while self.shown():
            if time.monotonic() > deadline:
                return False
            time.sleep(0.05)
        return True

    def wait_end(self, timeout):
        try:
            self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None
        return self.proc.returncode

    def finish(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.proc.stderr.close()
        left = os.listdir(self.home) + os.listdir(self.cwd)
        shutil.rmtree(self.home, ignore_errors=True)
        shutil.rmtree(self.cwd, ignore_errors=True)
        return left


class NoticeUnderWine(unittest.TestCase):
    wm = "none"

    @classmethod
    def setUpClass(cls):
        server = Xvfb()
        try:
            started = time.monotonic()
            if ensure_prefix(ARGS.prefix, server.display):
                print(f"made the Wine prefix {ARGS.prefix} in {time.monotonic() - started:.1f} s", file=sys.stderr)
        finally:
            server.stop()

    def run_notice(self, body):
        with session(ARGS.probe, wm=self.wm) as (server, probe):
            wineserver = WineServer(wine_env(ARGS.prefix, server.display, tempfile.gettempdir()))
            run = WineRun(server.display)
            try:
                run.find_window()
                body(run, probe)
            finally:
                left = run.finish()
                wineserver.stop()
            self.assertEqual(left, [], "files were written outside the prefix")

    def closing_wait(self):
        return EXIT_WAIT if self.wm == "openbox" else PROCESS_END_WAIT

    def ready(self, run, probe):
        """Until the notice has drawn itself and can take keys. Without a window manager Wine
        leaves the keyboard focus following the pointer, as the server starts it, and its window
        takes the keys from there."""
        probe.ask(f"settle {run.id} 0.3 10")
        if self.wm == "openbox":
            self.assertTrue(probe.ask(f"focus {run.id} 10")["focused"], "the window never got the keyboard")

    def test_the_window_is_the_warning_at_the_template_size(self):
        def body(run, probe):
            props = probe.ask(f"props {run.id}")
            self.assertEqual(props.get("_NET_WM_NAME"), "Warning")
            g = probe.ask(f"geometry {run.id}")
            # The template's 300 x 175 dialog units in "MS Sans Serif" 8, Wine's bitmap face: 6 x 13.
            self.assertEqual((g["width"], g["height"]), (450, 284))
            run.proc.kill()
        self.run_notice(body)

    def test_each_way_of_closing_ends_it_with_the_linux_status_and_f1_does_not(self):
        for keys in ["Return", "Escape", "alt+n", "n", "space", "alt+F4"]:
            with self.subTest(keys=keys):
                def body(run, probe, keys=keys):
                    self.ready(run, probe)
                    probe.ask(f"key {keys}")
                    self.assertTrue(run.wait_gone(self.closing_wait()), "the notice is still shown")
                    self.assertEqual(run.wait_end(PROCESS_END_WAIT), ARGS.status)
                self.run_notice(body)

        def help_then_escape(run, probe):
            self.ready(run, probe)
            probe.ask("key F1")
            self.assertFalse(run.wait_gone(EXIT_WAIT), "F1 ended the notice")
            probe.ask("key Escape")
            self.assertTrue(run.wait_gone(self.closing_wait()), "the notice is still shown")
            self.assertEqual(run.wait_end(PROCESS_END_WAIT), ARGS.status)
        self.run_notice(help_then_escape)

    def test_banner_strip_and_edge_are_the_pixels_our_platform_draws(self):
        scratch = tempfile.mkdtemp(prefix="wine-e2e-pixels-")
        ours_path, theirs_path = os.path.join(scratch, "ours.png"), os.path.join(scratch, "theirs.png")
        try:
            subprocess.run([ARGS.snapshot, ours_path], check=True, stdout=subprocess.DEVNULL)

            def body(run, probe):
                g = probe.ask(f"geometry {run.id}")
                self.ready(run, probe)
                probe.ask(f"screenshot {theirs_path}")
                self.origin = (g["x"], g["y"])
                run.proc.kill()
            self.run_notice(body)
            width, height, ours = read_png(ours_path)
            _, _, screen = read_png(theirs_path)
            x0, y0 = self.origin
            theirs = [row[x0:x0 + width] for row in screen[y0:y0 + height]]
            label = dialog_units((86, 16, 209, 82))
            button = dialog_units((124, 156, 52, 15))
            banner_bottom = dialog_units((0, 0, 300, 150))[3]

            def inside(x, y, r):
                return r[0] <= x < r[2] and r[1] <= y < r[3]
            regions = {
                "banner outside the message": lambda x, y: y < banner_bottom and not inside(x, y, label),
                "strip and its edge outside the button": lambda x, y: y >= banner_bottom and not inside(x, y, button),
            }
            for name, wanted in regions.items():
                with self.subTest(region=name):
                    differing = [(x, y) for y in range(height) for x in range(width)
                                 if wanted(x, y) and theirs[y][x] != ours[y][x]]
                    self.assertEqual(differing[:5], [], f"{len(differing)} pixels differ; first: "
                                     + ", ".join(f"({x},{y}) Wine {theirs[y][x]} ours {ours[y][x]}"
                                                 for x, y in differing[:5]))
        finally:
            shutil.rmtree(scratch, ignore_errors=True)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True, help="notice.exe of the Windows build")
    parser.add_argument("--snapshot", required=True, help="notice-snapshot of the Linux build")
    parser.add_argument("--probe", required=True, help="the x11-probe helper")
    parser.add_argument("--prefix", required=True, help="the Wine prefix to make once and reuse")
    parser.add_argument("--wm", choices=["none", "openbox"], default="none")
    parser.add_argument("--status", type=int, default=0, help="the status the Linux build ends with")
    ARGS, rest = parser.parse_known_args()
    for name in ("exe", "snapshot", "probe", "prefix"):  # Wine takes no relative prefix, and runs elsewhere
        setattr(ARGS, name, os.path.abspath(getattr(ARGS, name)))
    skip_unless_runnable(ARGS.exe)
    NoticeUnderWine.wm = ARGS.wm
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()

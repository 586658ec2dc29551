#!/usr/bin/env python3
"""End-to-end tests of a real program on a real X server: each test starts its own Xvfb (and
openbox, with --wm openbox), runs the program with an empty home and working directory, and
checks what a user and the desktop see: the window's properties, place, pixels and keyboard
focus, and that every way of closing it, or losing the server, ends the process at once.

The program is a parameter (--program). What it is expected to look like and return is looked up
by its file name in programs.json beside this file, so putting the notice in place of the
stand-in dialog is a change of that one path."""

import argparse
import glob
import json
import os
import resource
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fake_server import LIES, LyingDisplay  # noqa: E402
from x11_session import OPENBOX_MARGINS, Probe, Xvfb, session  # noqa: E402

CONFIG = {}  # program, probe, wm, expect: filled in by main()

# How long a closed program may take to end: a behaviour limit with a margin, not a timing.
EXIT_WAIT = 1.0


def read(path):
    with open(path, "rb") as f:
        return f.read()


def shared_library(name):
    """The file of a shared library this process has mapped."""
    with open("/proc/self/maps") as f:
        return next(line.split()[-1] for line in f if os.path.basename(line.split()[-1]).startswith(name))


class ProgramRun:
    """The program under test, running on one display with an empty home and working
    directory that must still be empty when it ends."""

    def __init__(self, display, probe, extra_env=None, started=None, program=None):
        self.home = tempfile.mkdtemp(prefix="x11-e2e-home-")
        self.cwd = tempfile.mkdtemp(prefix="x11-e2e-cwd-")
        env = {"DISPLAY": display, "HOME": self.home, "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
        for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if key in os.environ:
                env[key] = os.environ[key]
        # A sanitizer build lists the leak suppressions it used on stderr, which must stay empty;
        # real reports still get there.
        env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"), "print_suppressions=0"]))
        for key, value in (extra_env or {}).items():  # None: not in the environment at all
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        # `started` runs in the child before the program does: a limit, a descriptor closed.
        self.proc = subprocess.Popen([program or CONFIG["program"]], cwd=self.cwd, env=env, preexec_fn=started,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.window = None
        self.out = self.err = ""
        if probe is not None:
            self.window = probe.ask(f"window {self.proc.pid} 10")
            self.id = self.window["window"]

    def wait_end(self, timeout):
        """The exit status, or None if the process was still running after `timeout`."""
        try:
            self.out, self.err = self.proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
        return self.proc.returncode

    def finish(self, test):
        """Ends the process if a failed test left it running; checks it left no file behind."""
        if self.proc.poll() is None:
            self.proc.kill()
            self.out, self.err = self.proc.communicate()
        left = os.listdir(self.home) + os.listdir(self.cwd)
        shutil.rmtree(self.home, ignore_errors=True)
        shutil.rmtree(self.cwd, ignore_errors=True)
        test.assertEqual(left, [], "the program left files in its home or working directory")


class EndToEnd(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        self.expect = CONFIG["expect"]
        self.wm = CONFIG["wm"]
        self.scratch = tempfile.mkdtemp(prefix="x11-e2e-")
        self.addCleanup(shutil.rmtree, self.scratch, True)

    def session(self, **kwargs):
        return session(CONFIG["probe"], wm=self.wm, **kwargs)

    def start(self, server, probe, extra_env=None, started=None, program=None):
        run = ProgramRun(server.display, probe, extra_env, started, program)
        self.addCleanup(run.finish, self)
        return run

    def ready(self, probe, run):
        """Waits until the program has the keyboard and shows its first frame, so that what the
        test does next reaches it."""
        self.assertTrue(probe.ask(f"focus {run.id} 10")["focused"], "the window never got the keyboard")
        self.assertShowsSnapshot(probe, run)

    def snapshot(self):
        """The program's own headless rendering, as PNG."""
        path = os.path.join(self.scratch, "expected.png")
        if not os.path.exists(path):
            program = CONFIG["program"]
            command = [part.format(program=program, dir=os.path.dirname(program), out=path)
                       for part in self.expect["snapshot"]]
            subprocess.run(command, check=True, capture_output=True, timeout=60, cwd=self.scratch)
        return path

    def assertShowsSnapshot(self, probe, run, tolerance=0, when="at first"):
        """Waits (on Damage events) until the window shows the program's headless rendering.
        On failure the expected and actual images are kept side by side for a look."""
        expected = self.snapshot()
        frame = probe.ask(f"frame {run.id} {expected} 10 {tolerance}")
        if frame["match"]:
            return
        keep = os.path.join(os.environ.get("X11_E2E_FAILURES", tempfile.gettempdir()), "x11-e2e-failures",
                            f"{self.id().rsplit('.', 1)[-1]}-{self.wm}")
        os.makedirs(keep, exist_ok=True)
        shutil.copy(expected, os.path.join(keep, "expected.png"))
        if os.path.exists(expected + ".actual.png"):
            shutil.copy(expected + ".actual.png", os.path.join(keep, "actual.png"))
        self.fail(f"{when}: {frame.get('difference')} (images in {keep})")

    def assertEndedCleanly(self, run, status, expected):
        self.assertIsNotNone(status, "the process did not end within a second")
        if expected is None:
            self.assertGreaterEqual(status, 0, "the process died of a signal")
        else:
            self.assertEqual(status, expected)
        self.assertEqual(run.err, "", "the program wrote to stderr")

    # ---- What the desktop knows about the window ----------------------------------------------

    def test_properties_tell_the_desktop_what_the_window_is(self):
        with self.session() as (server, probe):
            run = self.start(server, probe)
            if self.wm == "openbox":
                # The window manager takes a window in at its own pace: wait until it has.
                self.assertTrue(probe.ask(f"wait-listed {run.id} 5")["ok"], "the window manager did not take it in")
            props = probe.ask(f"props {run.id}")
            width, height = run.window["width"], run.window["height"]
            self.assertEqual(props["_NET_WM_NAME"], self.expect["title"])
            self.assertEqual(props["WM_NAME"], self.expect["title"])
            self.assertEqual(props["WM_CLASS"], self.expect["wm_class"])
            self.assertEqual(props["_NET_WM_WINDOW_TYPE"],
                             ["_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_NORMAL"])
            self.assertIn("_NET_WM_STATE_MODAL", props["_NET_WM_STATE"])
            self.assertNotIn("_NET_WM_STATE_SKIP_TASKBAR", props["_NET_WM_STATE"])
            self.assertNotIn("WM_TRANSIENT_FOR", props)
            self.assertEqual(props["_NET_WM_PID"], [run.proc.pid])
            self.assertEqual(props["WM_CLIENT_MACHINE"], os.uname().nodename)
            self.assertEqual(sorted(props["WM_PROTOCOLS"]), ["WM_DELETE_WINDOW", "_NET_WM_PING"])

            # WM_NORMAL_HINTS: flags, x, y, w, h, min w/h, max w/h, inc, aspect, base, gravity.
            hints = props["WM_NORMAL_HINTS"]
            flags = hints[0]
            us_position, p_position, p_min, p_max, p_gravity = 1, 4, 16, 32, 512
            self.assertTrue(flags & us_position and flags & p_position, "the position is not marked as chosen")
            self.assertTrue(flags & p_min and flags & p_max, "no size limits")
            self.assertEqual(hints[5:9], [width, height, width, height], "min and max are not the client size")
            # The program's place is the client area's until the window manager has framed the
            # window (static gravity, 10), the frame's after (north-west, 1): window_managers_test.py.
            self.assertTrue(flags & p_gravity)
            self.assertIn(hints[17], (1, 10))

            # _MOTIF_WM_HINTS: flags, functions, decorations. A fixed-size dialog without
            # a maximise box offers no maximising, nor resizing; listed on the taskbar, it may be
            # minimised, and asks for the button.
            motif = props["_MOTIF_WM_HINTS"]
            functions, decorations = motif[1], motif[2]
            resize, minimize, maximize, close, move = 2, 8, 16, 32, 4
            self.assertEqual(motif[0] & 3, 3, "functions and decorations are not both given")
            self.assertEqual(functions & (1 | resize | maximize), 0)
            self.assertEqual(functions & (close | move | minimize), close | move | minimize)
            self.assertEqual(decorations & (1 | 4 | 64), 0, "resize handles or a maximise button asked for")
            self.assertEqual(decorations & 32, 32, "no minimise button asked for")

            if self.wm == "openbox":
                # The window manager took it in: it has a frame, a taskbar entry, and no way to
                # be resized or maximised.
                root = probe.ask("props root")
                self.assertIn(run.id, root["_NET_CLIENT_LIST"])
                allowed = props["_NET_WM_ALLOWED_ACTIONS"]
                for action in ("_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                               "_NET_WM_ACTION_MAXIMIZE_VERT"):
                    self.assertNotIn(action, allowed)
                self.assertIn("_NET_WM_ACTION_CLOSE", allowed)
                self.assertEqual(props["WM_STATE"][0], 1, "not in NormalState")
            probe.ask(f"delete {run.id}")
            self.assertIsNotNone(run.wait_end(EXIT_WAIT))

    def test_client_area_is_centred_on_the_work_area(self):
        with self.session() as (server, probe):
            if self.wm == "none":
                # No window manager publishes one: the program reads what is on the root.
                subprocess.run(["xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA",
                                "100, 40, 700, 500"], env={"DISPLAY": server.display}, check=True)
                work = (100, 40, 700, 500)
            else:
                m = OPENBOX_MARGINS
                work = (m["left"], m["top"], 1024 - m["left"] - m["right"], 768 - m["top"] - m["bottom"])
                self.assertEqual(probe.ask("props root")["_NET_WORKAREA"][:4], list(work))
            run = self.start(server, probe)
            w = run.window
            self.assertEqual((w["x"], w["y"]), (work[0] + (work[2] - w["width"]) // 2,
                                                work[1] + (work[3] - w["height"]) // 2))
            probe.ask(f"delete {run.id}")
            self.assertIsNotNone(run.wait_end(EXIT_WAIT))

    def test_window_takes_the_keyboard_and_is_the_active_window(self):
        with self.session() as (server, probe):
            run = self.start(server, probe)
            self.assertTrue(probe.ask(f"focus {run.id} 10")["focused"])
            if self.wm == "openbox":
                self.assertTrue(probe.ask(f"wait-active {run.id} 5")["ok"], "not the active window")
            probe.ask(f"delete {run.id}")
            self.assertIsNotNone(run.wait_end(EXIT_WAIT))

    def test_desktop_pings_are_answered(self):
        with self.session() as (server, probe):
            run = self.start(server, probe)
            self.assertTrue(probe.ask(f"ping {run.id} 5")["answered"])
            # A flood of pings, each with a time of its own: the newest is answered (the older
            # ones waiting with it are not; bench/floods.py shows the memory that saves).
            self.assertTrue(probe.ask(f"ping-flood {run.id} 100000 60", timeout=120)["answered"])
            self.assertTrue(probe.ask(f"ping {run.id} 5")["answered"])
            probe.ask(f"delete {run.id}")
            self.assertIsNotNone(run.wait_end(EXIT_WAIT))

    # ---- Pixels ---------------------------------------------------------------------------------

    def test_pixels_are_what_the_program_presented(self):
        with self.session() as (server, probe):
            run = self.start(server, probe)
            self.assertShowsSnapshot(probe, run)
            # Covered by another window and uncovered: the backend repaints from its copy.
            self.assertTrue(probe.ask(f"cover {run.id}")["covered"])
            self.assertShowsSnapshot(probe, run, when="after being uncovered")
            probe.ask(f"delete {run.id}")
            self.assertIsNotNone(run.wait_end(EXIT_WAIT))

    def test_minimised_and_restored_window_shows_its_pixels_again(self):
        if self.wm != "openbox":
            self.skipTest("minimising needs a window manager")
        with self.session() as (server, probe):
            run = self.start(server, probe)
            self.ready(probe, run)
            probe.ask(f"iconify {run.id}")
            self.assertTrue(probe.ask(f"wait-unmapped {run.id} 5")["ok"])
            probe.ask(f"activate {run.id}")
            self.assertTrue(probe.ask(f"wait-mapped {run.id} 5")["ok"])
            self.assertShowsSnapshot(probe, run, when="after being restored")
            # Still answering the user after the round trip.
            probe.ask("key Escape")
            self.assertEndedCleanly(run, run.wait_end(EXIT_WAIT), self.expect["closing"].get("Escape"))

    def test_screens_of_every_depth_show_the_same_picture(self):
        if self.wm != "none":
            self.skipTest("the visual does not depend on the window manager")
        # Channels of 5, 6, 8 or 10 bits: a pixel read back as 8 bits a channel differs from the
        # original by at most 8 at 15 and 16 bits. (Xvfb has no 32-bit root window.)
        for depth, tolerance in ((15, 8), (16, 8), (24, 0), (30, 1)):
            with self.subTest(depth=depth), self.session(depth=depth) as (server, probe):
                run = self.start(server, probe)
                self.assertEqual(run.window["depth"], depth)
                self.assertShowsSnapshot(probe, run, tolerance=tolerance, when=f"at depth {depth}")
                probe.ask(f"delete {run.id}")
                self.assertIsNotNone(run.wait_end(EXIT_WAIT))

    def test_a_missing_home_and_hidden_fonts_change_nothing(self):
        # No home at all, or one that does not exist; a font configuration that finds no fonts.
        if self.wm != "none":
            self.skipTest("the environment does not depend on the window manager")
        empty_config = os.path.join(self.scratch, "fonts.conf")
        with open(empty_config, "w", encoding="ascii") as f:
            f.write('<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd"><fontconfig></fontconfig>\n')
        cases = {"no HOME": {"HOME": None}, "a HOME that is not there": {"HOME": "/nonexistent/home"},
                 "no fonts": {"FONTCONFIG_FILE": empty_config, "XDG_DATA_HOME": "/nonexistent"}}
        for name, env in cases.items():
            with self.subTest(name), self.session() as (server, probe):
                run = self.start(server, probe, env)
                self.ready(probe, run)
                probe.ask("key Escape")
                self.assertEndedCleanly(run, run.wait_end(EXIT_WAIT), self.expect["closing"].get("Escape"))

    def test_a_flood_of_input_leaves_it_responsive(self):
        # Thousands of pointer moves and keys that mean nothing to the notice, as fast as the
        # server takes them; then Escape still ends it at once.
        with self.session() as (server, probe):
            run = self.start(server, probe)
            self.ready(probe, run)
            probe.ask(f"flood {run.id} 5000")
            probe.ask("key Escape")
            self.assertEndedCleanly(run, run.wait_end(EXIT_WAIT), self.expect["closing"].get("Escape"))

    def test_a_flood_of_key_map_changes_leaves_it_responsive(self):
        # Another client changes the key map 30,000 times (in well under a second); the program
        # hears of every change, and Escape right after them still ends it at once.
        with self.session() as (server, probe):
            run = self.start(server, probe)
            self.ready(probe, run)
            probe.ask("remap 30000", timeout=120)
            probe.ask("key Escape")
            # A sanitizer build reads every one of the 30,000 events several times slower.
            wait = 5 * EXIT_WAIT if CONFIG["sanitized"] else EXIT_WAIT
            self.assertEndedCleanly(run, run.wait_end(wait), self.expect["closing"].get("Escape"))

    def test_pixels_travel_through_shared_memory_when_offered_and_without_it_otherwise(self):
        if self.wm != "none":
            self.skipTest("the transport does not depend on the window manager")
        # Offered and usable; not offered; offered, but the server cannot see our memory.
        for server_kind, shared in (({}, True), ({"without": ("MIT-SHM",)}, False), ({"own_ipc": True}, False)):
            if server_kind.get("own_ipc") and subprocess.run(["unshare", "--ipc", "true"]).returncode != 0:
                continue  # not allowed to make namespaces here
            with self.subTest(**server_kind), self.session(**server_kind) as (server, probe):
                run = self.start(server, probe)
                self.assertShowsSnapshot(probe, run)
                self.assertTrue(probe.ask(f"cover {run.id}")["covered"])
                self.assertShowsSnapshot(probe, run, when="after being uncovered")
                with open(f"/proc/{run.proc.pid}/maps", encoding="ascii") as f:
                    self.assertEqual("/SYSV" in f.read(), shared, "shared memory segment mapped or not")
                probe.ask(f"delete {run.id}")
                self.assertIsNotNone(run.wait_end(EXIT_WAIT))

    # ---- Ending -----------------------------------------------------------------------------------

    def test_each_way_of_closing_ends_the_process(self):
        for how, expected in self.expect["closing"].items():
            with self.subTest(how=how):
                if how == "click" and "click" not in self.expect:
                    self.skipTest("no button position for this program")
                with self.session() as (server, probe):
                    run = self.start(server, probe)
                    self.ready(probe, run)
                    if how == "click":
                        x, y = self.expect["click"]
                        probe.ask(f"click {run.id} {x} {y}")
                    elif how == "close":
                        # A window manager turns _NET_CLOSE_WINDOW into WM_DELETE_WINDOW;
                        # without one, send what it would have sent.
                        probe.ask(f"close {run.id}" if self.wm == "openbox" else f"delete {run.id}")
                    elif how == "destroyed":
                        # Another program destroys the window (XDestroyWindow), leaving the
                        # program itself alone: it ends as closed, with nothing to say.
                        subprocess.run(["xdotool", "windowclose", str(run.id)], env={"DISPLAY": server.display},
                                       check=True)
                    else:
                        probe.ask(f"key {how}")
                    self.assertEndedCleanly(run, run.wait_end(EXIT_WAIT), expected)

    def test_killing_the_server_ends_the_process_with_a_message(self):
        with self.session() as (server, probe):
            run = self.start(server, probe)
            self.ready(probe, run)
            server.kill()
            status = run.wait_end(EXIT_WAIT)
            self.assertIsNotNone(status, "the process outlived its display by more than a second")
            self.assertGreater(status, 0)
            lines = run.err.splitlines()
            self.assertEqual(len(lines), 1, f"expected one line on stderr, got {run.err!r}")
            self.assertIn("display", lines[0])

    def test_without_a_display_it_says_so_in_one_line(self):
        if self.wm != "none":
            self.skipTest("no server is involved")
        free = Xvfb()  # a display number that is surely free once this server is gone
        display = free.display
        free.stop()
        for case, env in (("DISPLAY unset", {}), ("no server there", {"DISPLAY": display})):
            with self.subTest(case=case):
                home, cwd = tempfile.mkdtemp(), tempfile.mkdtemp()
                proc = subprocess.run([CONFIG["program"]], env=dict(env, HOME=home), cwd=cwd,
                                      capture_output=True, text=True, timeout=10)
                self.assertNotEqual(proc.returncode, 0)
                self.assertEqual(proc.stdout, "")
                self.assertEqual(len(proc.stderr.splitlines()), 1, proc.stderr)
                self.assertIn("display", proc.stderr.lower())
                self.assertEqual(os.listdir(home) + os.listdir(cwd), [])
                shutil.rmtree(home)
                shutil.rmtree(cwd)

    # ---- A hostile desktop ------------------------------------------------------------------------

    def test_a_display_lying_about_its_setup_gets_one_line_and_exit_1(self):
        if self.wm != "none":
            self.skipTest("no window manager is involved")
        with self.session() as (server, probe):
            # Through the relay with nothing changed, the program shows as usual: the relay
            # itself is sound, and what follows is the lie alone.
            with LyingDisplay(server.display, None) as honest:
                run = self.start(server, None, extra_env={"DISPLAY": honest.display})
                run.id = probe.ask(f"window {run.proc.pid} 10")["window"]
                self.ready(probe, run)
                probe.ask("key Escape")
                self.assertEndedCleanly(run, run.wait_end(EXIT_WAIT), self.expect["closing"].get("Escape"))
            for lie in LIES:
                with self.subTest(lie=lie), LyingDisplay(server.display, lie) as lying:
                    run = self.start(server, None, extra_env={"DISPLAY": lying.display})
                    status = run.wait_end(10)
                    self.assertEqual(status, 1, f"status {status}, stderr {run.err[:2000]!r}")
                    self.assertEqual(run.err.splitlines(), [f"{os.path.basename(CONFIG['program'])}: "
                                                            f"X display \"{lying.display}\" sent a broken setup reply"])

    def test_the_window_starts_where_the_user_can_reach_it(self):
        if self.wm != "none":
            self.skipTest("a window manager places the window itself")
        # Screen size, root properties, and the work area (x, y, width, height) to be used: the
        # screen without one, and when the one given is not on the screen.
        cases = (
            ("a 200 x 150 screen", (200, 150), {}, (0, 0, 200, 150)),
            ("288 DPI on 1024 x 768", (1024, 768), {"RESOURCE_MANAGER": ("8s", "Xft.dpi:\t288\n")},
             (0, 0, 1024, 768)),
            ("a work area of one pixel", (1024, 768), {"_NET_WORKAREA": ("32c", "10, 10, 1, 1")},
             (10, 10, 1, 1)),
            ("a work area past INT_MAX", (1024, 768), {"_NET_WORKAREA": ("32c", "2147483632, 0, 16, 16")},
             (0, 0, 1024, 768)),
        )

        def corner(work, w, h):
            """Centred on the work area, and kept on it with the top-left corner first."""
            x, y, width, height = work
            return (max(min(x + (width - w) // 2, x + width - w), x),
                    max(min(y + (height - h) // 2, y + height - h), y))

        for name, size, props, work in cases:
            with self.subTest(desktop=name), self.session(size=size) as (server, probe):
                for prop, (form, value) in props.items():
                    subprocess.run(["xprop", "-root", "-f", prop, form, "-set", prop, value],
                                   env={"DISPLAY": server.display}, check=True)
                run = self.start(server, probe)
                w = run.window
                self.assertEqual((w["x"], w["y"]), corner(work, w["width"], w["height"]))
                # Still the user's to close; the keyboard reaches it.
                self.assertTrue(probe.ask(f"focus {run.id} 10")["focused"])
                probe.ask("key Escape")
                self.assertEndedCleanly(run, run.wait_end(EXIT_WAIT), self.expect["closing"].get("Escape"))

    def test_with_two_monitors_it_starts_on_the_primary_one(self):
        if self.wm != "none":
            self.skipTest("a window manager places the window itself")
        # Two RandR monitors side by side, 600 and 424 pixels wide, the left one on the screen's
        # output; the pointer starts in the middle of the screen, on the left one.
        left, right = "600/159x768/203+0+0", "424/112x768/203+600+0"
        cases = (
            ("the left one primary: wholly inside it", "*L", "R", (0, 600)),
            ("none primary: the one with the pointer", "L", "R", (0, 600)),
            ("the right one primary, too narrow: its top-left corner inside it", "L", "*R", (600, 1024)),
        )
        for case, left_name, right_name, (start, end) in cases:
            with self.subTest(case=case), self.session() as (server, probe):
                for name, geometry, output in ((left_name, left, "screen"), (right_name, right, "none")):
                    subprocess.run(["xrandr", "--setmonitor", name, geometry, output], check=True,
                                   env={"DISPLAY": server.display, "PATH": os.environ.get("PATH", "")},
                                   capture_output=True, timeout=10)
                run = self.start(server, probe)
                # Partly off the screen in the last case, so its pixels cannot all be read back.
                self.assertTrue(probe.ask(f"focus {run.id} 10")["focused"])
                g = probe.ask(f"geometry {run.id}")
                self.assertGreaterEqual(g["x"], start)
                self.assertLess(g["x"], end)
                if end - start >= g["width"]:
                    self.assertLessEqual(g["x"] + g["width"], end)
                else:
                    self.assertEqual(g["x"], start)
                probe.ask("key Escape")
                self.assertEndedCleanly(run, run.wait_end(EXIT_WAIT), self.expect["closing"].get("Escape"))

    def test_a_window_enlarged_by_another_program_paints_its_new_area(self):
        if self.wm != "none":
            self.skipTest("without a window manager another program's request is carried out as asked")
        # The root in a colour no program here draws: any pixel of it in the window is the root
        # showing through an area that was never painted.
        root = 0xFF00FF
        with self.session() as (server, probe):
            probe.ask(f"root-colour {root:06x}")
            run = self.start(server, probe)
            self.ready(probe, run)
            g = probe.ask(f"geometry {run.id}")
            env = {"DISPLAY": server.display, "PATH": os.environ.get("PATH", "")}
            subprocess.run(["xdotool", "windowsize", str(run.id), str(g["width"] + 150), str(g["height"] + 100)],
                           env=env, check=True, timeout=10)
            now = probe.ask(f"wait-placed {run.id} 10 {g['x']} {g['y']} {g['width']} {g['height']}")
            self.assertEqual((now["width"], now["height"]), (g["width"] + 150, g["height"] + 100))
            left = probe.ask(f"wait-without {run.id} {root:06x} 10")
            self.assertTrue(left["ok"], f"{left['pixels']} pixels of the window show the root")
            probe.ask("key Escape")
            self.assertEndedCleanly(run, run.wait_end(EXIT_WAIT), self.expect["closing"].get("Escape"))

    def test_a_destroyed_window_is_asked_nothing_more(self):
        # The label gallery's blinking label draws twice a second, and goes on blinking while
        # the window is destroyed by another program. One run of the tests does this.
        if os.path.basename(CONFIG["program"]) != "notice" or self.wm != "none":
            self.skipTest("run once, with the notice's build")
        gallery = os.path.join(os.path.dirname(CONFIG["program"]), "label-gallery")
        with self.session() as (server, probe):
            env = {"DISPLAY": server.display, "PATH": os.environ.get("PATH", "")}
            proc = subprocess.Popen([gallery], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            try:
                window = probe.ask(f"window {proc.pid} 10")["window"]
                self.assertTrue(probe.ask(f"focus {window} 10")["focused"])
                subprocess.run(["xdotool", "windowclose", str(window)], env=env, check=True)
                _, err = proc.communicate(timeout=EXIT_WAIT)
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.communicate()
            self.assertEqual(proc.returncode, 0)
            self.assertEqual(err, "", "the program wrote to stderr")

    def test_closed_standard_error_never_becomes_the_display_connection(self):
        # Standard error closed (notice 2>&-): the display's connection would be descriptor 2.
        # The dynamic loader's diagnostics (LD_DEBUG) are written to standard error while the
        # program runs, as any library's would be.
        with self.session() as (server, probe):
            run = self.start(server, probe, {"LD_DEBUG": "bindings"}, started=lambda: os.close(2))
            self.assertEqual(os.readlink(f"/proc/{run.proc.pid}/fd/2"), "/dev/null")
            self.ready(probe, run)
            probe.ask("key Escape")
            self.assertEndedCleanly(run, run.wait_end(EXIT_WAIT), self.expect["closing"].get("Escape"))

    def test_a_small_stack_limit_still_shows_the_window(self):
        if self.wm != "none":
            self.skipTest("the stack does not depend on the window manager")

        def small_stack():
            resource.setrlimit(resource.RLIMIT_STACK, (64 * 1024, 64 * 1024))

        with self.session() as (server, probe):
            run = self.start(server, probe, started=small_stack)
            self.ready(probe, run)
            probe.ask("key Escape")
            self.assertEndedCleanly(run, run.wait_end(EXIT_WAIT), self.expect["closing"].get("Escape"))

    def test_a_large_resource_database_is_read_to_its_end(self):
        if self.wm != "none":
            self.skipTest("the resource database does not depend on the window manager")
        # A megabyte and more of other programs' resources, the desktop's Xft.dpi last.
        lines = [f"App{i % 97}*panel{i % 13}.Button{i}.background:\t#{i:06x}" for i in range(30000)]
        database = os.path.join(self.scratch, "resources")
        with open(database, "w", encoding="ascii") as f:
            f.write("Xft.dpi:\t96\n" + "\n".join(lines) + "\nXft.dpi:\t144\n")
        self.assertGreater(os.path.getsize(database), 1200000)
        with open(self.snapshot(), "rb") as f:  # the window at 96 DPI: the PNG's header
            header = f.read(24)
        at_96 = (int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big"))
        with self.session() as (server, probe):
            probe.ask(f"set-root RESOURCE_MANAGER {database}")
            run = self.start(server, probe)
            for axis, key in enumerate(("width", "height")):
                ratio = run.window[key] / at_96[axis]
                self.assertTrue(1.3 < ratio < 1.7, f"{key} {run.window[key]} against {at_96[axis]} at 96 DPI")
            probe.ask(f"delete {run.id}")
            self.assertIsNotNone(run.wait_end(EXIT_WAIT))

    # ---- The display modules: X11's is opened, Wayland's is not ------------------------------------

    def module_beside_program(self, name):
        """The module `name` where the program finds it, relative to the program."""
        built = glob.glob(os.path.join(os.path.dirname(CONFIG["program"]), "..", "lib", "**", name), recursive=True)
        self.assertEqual(len(built), 1, f"{name} beside the program")
        return built[0], os.path.relpath(built[0], os.path.dirname(CONFIG["program"]))

    def program_in_tree(self, modules):
        """A copy of the program in a tree of its own, with `modules` (relative path: bytes, or
        None for none there) where it looks for them."""
        tree = tempfile.mkdtemp(prefix="tree-", dir=self.scratch)
        program = os.path.join(tree, "bin", os.path.basename(CONFIG["program"]))
        os.makedirs(os.path.dirname(program))
        shutil.copy2(CONFIG["program"], program)
        for relative, content in modules.items():
            if content is None:
                continue
            os.makedirs(os.path.dirname(os.path.join(tree, "bin", relative)), exist_ok=True)
            with open(os.path.join(tree, "bin", relative), "wb") as f:
                f.write(content)
        return program

    def wayland_libraries_mapped(self, pid):
        with open(f"/proc/{pid}/maps") as f:
            return sorted({os.path.basename(line.split()[-1]) for line in f
                           if "libwayland" in line or "libffi" in line or "notice-wayland" in line})

    def listening_compositor(self):
        """A socket where WAYLAND_DISPLAY says a compositor is: it answers the connection, and the
        program must load its Wayland display to go further. The runtime folder and the name."""
        runtime = tempfile.mkdtemp(prefix="runtime-", dir=self.scratch)
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        listener.bind(os.path.join(runtime, "wayland-e2e"))
        listener.listen(8)
        self.addCleanup(listener.close)
        return runtime, "wayland-e2e"

    def test_on_x11_no_wayland_library_is_mapped(self):
        if self.wm != "none" or not self.expect.get("display_modules"):
            self.skipTest("the choice of display does not depend on the window manager")
        gone = tempfile.mkdtemp(prefix="runtime-", dir=self.scratch)
        for case, env in (("WAYLAND_DISPLAY unset", {}),
                          ("WAYLAND_DISPLAY naming no compositor", {"XDG_RUNTIME_DIR": gone,
                                                                    "WAYLAND_DISPLAY": "wayland-gone"})):
            with self.subTest(case=case), self.session() as (server, probe):
                run = self.start(server, probe, env)
                self.ready(probe, run)
                self.assertEqual(self.wayland_libraries_mapped(run.proc.pid), [])
                probe.ask("key Escape")
                self.assertEndedCleanly(run, run.wait_end(EXIT_WAIT), self.expect["closing"]["Escape"])

    def test_a_wayland_display_that_cannot_be_loaded_is_said_and_x11_taken(self):
        if self.wm != "none" or not self.expect.get("display_modules"):
            self.skipTest("the choice of display does not depend on the window manager")
        # The module lies where the program finds it, relative to the program: a copy of the
        # program in a tree of its own has it missing there, or broken, and the X11 one whole.
        _, relative = self.module_beside_program("notice-wayland.so")
        x11_built, x11_relative = self.module_beside_program("notice-x11.so")
        runtime, name = self.listening_compositor()
        for case, module in (("missing", None), ("not a library", b"\x7fELF not really"),
                             ("a library without the entry", read(shared_library("libc.so.6")))):
            program = self.program_in_tree({relative: module, x11_relative: read(x11_built)})
            env = {"XDG_RUNTIME_DIR": runtime, "WAYLAND_DISPLAY": name}
            with self.subTest(case=case, display="X11 there"), self.session() as (server, probe):
                run = self.start(server, probe, env, program=program)
                self.ready(probe, run)
                probe.ask("key Escape")
                status = run.wait_end(EXIT_WAIT)
                self.assertEqual(status, self.expect["closing"]["Escape"])
                lines = run.err.splitlines()
                self.assertEqual(len(lines), 1, run.err)
                self.assertIn("cannot load the Wayland display", lines[0])
            with self.subTest(case=case, display="no X11"):
                home, cwd = tempfile.mkdtemp(dir=self.scratch), tempfile.mkdtemp(dir=self.scratch)
                proc = subprocess.run([program], env=dict(env, HOME=home), cwd=cwd, capture_output=True, text=True,
                                      timeout=10)
                self.assertEqual(proc.returncode, 1)
                lines = proc.stderr.splitlines()
                self.assertEqual(len(lines), 2, proc.stderr)
                self.assertIn("cannot load the Wayland display", lines[0])
                self.assertIn("no X display", lines[1])

    def test_an_x11_display_that_cannot_be_loaded_is_said_in_one_line(self):
        if self.wm != "none" or not self.expect.get("display_modules"):
            self.skipTest("the choice of display does not depend on the window manager")
        _, relative = self.module_beside_program("notice-x11.so")
        for case, module in (("missing", None), ("not a library", b"\x7fELF not really"),
                             ("a library without the entry", read(shared_library("libc.so.6")))):
            program = self.program_in_tree({relative: module})
            home, cwd = tempfile.mkdtemp(dir=self.scratch), tempfile.mkdtemp(dir=self.scratch)
            with self.subTest(case=case, display="X11 there"), self.session() as (server, probe):
                proc = subprocess.run([program], env={"DISPLAY": server.display, "HOME": home}, cwd=cwd,
                                      capture_output=True, text=True, timeout=10)
                self.assertEqual((proc.returncode, len(proc.stderr.splitlines())), (1, 1), proc.stderr)
                self.assertIn("cannot load the X11 display", proc.stderr)
            with self.subTest(case=case, display="none"):
                # Without any display the module is not looked for: the line is the usual one.
                proc = subprocess.run([program], env={"HOME": home}, cwd=cwd, capture_output=True, text=True,
                                      timeout=10)
                self.assertEqual((proc.returncode, proc.stderr), (1, f"{os.path.basename(program)}: no X display: "
                                                                     "DISPLAY is not set\n"))

    # ---- Resolution -------------------------------------------------------------------------------

    def test_resource_dpi_scales_the_window(self):
        if self.wm != "none":
            self.skipTest("the resource database does not depend on the window manager")
        sizes = {}
        for dpi in (96, 144):
            with self.session() as (server, probe):
                if dpi != 96:
                    subprocess.run(["xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER",
                                    f"Xft.dpi:\t{dpi}\n"], env={"DISPLAY": server.display}, check=True)
                run = self.start(server, probe)
                sizes[dpi] = (run.window["width"], run.window["height"])
                probe.ask(f"delete {run.id}")
                self.assertIsNotNone(run.wait_end(EXIT_WAIT))
        for axis in (0, 1):
            ratio = sizes[144][axis] / sizes[96][axis]
            self.assertTrue(1.3 < ratio < 1.7, f"144 dpi against 96 dpi: {sizes}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the program under test")
    parser.add_argument("--probe", required=True, help="the x11-probe helper")
    parser.add_argument("--wm", choices=("none", "openbox"), default="none")
    parser.add_argument("--sanitized", action="store_true", help="the program is a sanitizer build")
    args, rest = parser.parse_known_args()
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "programs.json"), encoding="utf-8") as f:
        programs = json.load(f)
    name = os.path.basename(args.program)
    if name not in programs:
        parser.error(f"programs.json says nothing about {name}")
    CONFIG.update(program=os.path.abspath(args.program), probe=os.path.abspath(args.probe), wm=args.wm,
                  sanitized=args.sanitized,
                  expect=programs[name])
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()

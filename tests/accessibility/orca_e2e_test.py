#!/usr/bin/python3
"""End to end with Debian's real screen reader: Orca under Xvfb with openbox, on a private session
bus with the desktop's accessibility bus and registry, its keys typed with xdotool. What Orca says
is read from its debug file (the "SPEECH OUTPUT:" lines); speech-dispatcher's sound goes to ALSA's
null device. Orca's own keys are its own (keypad Enter says the button and its key binding,
Insert + keypad Enter the title, and the notice stays open), Orca reads the whole window and, in
flat review, a single line of the message; mouse review says what is under the pointer; and
Return, Alt+N and Escape still end the notice. In the label gallery, Tab reaches each link, Orca
says it as a link, and Return on one hands it to the opener (a recorder of the test's own).

    orca_e2e_test.py --notice PATH --gallery PATH --probe PATH"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "x11"))
from a11y_desktop import Desktop, Reader, start_program  # noqa: E402
from x11_session import session  # noqa: E402

CONFIG = {}
# Generous limits on waiting for real programs (a screen reader starting, speaking), not timings.
START_WAIT = 60
SPEECH_WAIT = 20
EXIT_WAIT = 5

# Orca writes its debug file through an 8 KiB buffer; its customisation hook, which it loads at
# start, reopens the file line-buffered so that the test can follow what it says. It also turns on
# mouse review (off by default, and bound to no key), which speaks what comes under the pointer.
CUSTOMIZATIONS = """import orca.debug
import orca.settings
if orca.debug.debugFile is not None:
    name = orca.debug.debugFile.name
    orca.debug.debugFile.close()
    orca.debug.debugFile = open(name, "a", buffering=1)
orca.settings.enableMouseReview = True
"""


class Orca:
    """Orca on the desktop, with speech-dispatcher (which Orca starts) speaking into ALSA's null
    device. Both are stopped by their PIDs."""

    def __init__(self, desktop, scratch):
        self.env = dict(desktop.env)
        self.log = os.path.join(scratch, "orca.log")
        prefs = os.path.join(scratch, ".local", "share", "orca")
        os.makedirs(prefs, exist_ok=True)
        with open(os.path.join(prefs, "orca-customizations.py"), "w", encoding="utf-8") as f:
            f.write(CUSTOMIZATIONS)
        with open(os.path.join(scratch, ".asoundrc"), "w", encoding="utf-8") as f:
            f.write("pcm.!default { type null }\nctl.!default { type hw card 0 }\n")
        speechd = os.path.join(scratch, "config", "speech-dispatcher")
        os.makedirs(speechd, exist_ok=True)
        with open(os.path.join(speechd, "speechd.conf"), "w", encoding="utf-8") as f:
            f.write('AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\nAudioOutputMethod "alsa"\n')
        self.env["XDG_CONFIG_HOME"] = os.path.join(scratch, "config")
        self.runtime = self.env["XDG_RUNTIME_DIR"]
        self.proc = subprocess.Popen(["orca", "--debug-file", self.log], env=self.env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)

    def speech(self):
        """Everything Orca has said so far, one utterance a line."""
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                text = f.read()
        except FileNotFoundError:
            return []
        said = []
        for chunk in text.split(" - SPEECH OUTPUT: '")[1:]:
            # The utterance ends at its quote, before the voice ({...}) or the voices ([{...}]).
            ends = [i for i in (chunk.find(m) for m in ("'{", "' {", "'[{")) if i >= 0]
            said.append(chunk[:min(ends)] if ends else chunk.splitlines()[0])
        return said

    def wait_for(self, after, want, timeout=SPEECH_WAIT):
        """The utterances after the first `after`, once one of them contains `want`."""
        deadline = time.monotonic() + timeout
        while True:
            said = self.speech()[after:]
            if any(want in s for s in said):
                return said
            if time.monotonic() > deadline:
                raise AssertionError(f"Orca never said {want!r}; it said {said}")
            time.sleep(0.05)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            # An idle Orca acts on the signal at its next event.
            subprocess.run(["xdotool", "mousemove", "1", "1"], env=self.env, timeout=10)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        pid_file = os.path.join(self.runtime, "speech-dispatcher", "pid", "speech-dispatcher.pid")
        try:
            with open(pid_file, encoding="ascii") as f:
                os.kill(int(f.read().strip()), signal.SIGTERM)
        except (OSError, ValueError):
            pass


class ScreenReader(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="orca-e2e-")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        x11 = session(CONFIG["probe"], wm="openbox")
        self.server, self.probe = x11.__enter__()
        self.addCleanup(x11.__exit__, None, None, None)
        self.desktop = Desktop(self.server.display, self.scratch)
        self.addCleanup(self.desktop.stop)
        self.orca = Orca(self.desktop, self.scratch)
        self.addCleanup(self.orca.stop)
        self.orca.wait_for(0, "Screen reader on", START_WAIT)

    def start_notice(self):
        """The notice, once Orca has read it; and how many utterances there were then."""
        before = len(self.orca.speech())
        proc = start_program(self, CONFIG["notice"], self.desktop.env, self.scratch)
        self.probe.ask(f"window {proc.pid} 10")
        said = self.orca.wait_for(before, "Next > push button")
        self.assertIn("Warning dialog", " ".join(said))
        return proc

    def key(self, keys):
        subprocess.run(["xdotool", "key", keys], env=self.desktop.env, check=True, timeout=10)

    def say(self, keys, until):
        """What Orca says on `keys`, up to what contains `until`."""
        before = len(self.orca.speech())
        self.key(keys)
        return self.orca.wait_for(before, until)

    def assertEnds(self, proc):
        try:
            _, err = proc.communicate(timeout=EXIT_WAIT)
        except subprocess.TimeoutExpired:
            self.fail("the notice did not end")
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(err, "")

    def test_orcas_keys_are_its_own_and_it_reads_the_window(self):
        proc = self.start_notice()
        # Keypad Enter is "where am I": the button and its key binding; the notice stays open.
        said = self.say("KP_Enter", "Alt+N")
        self.assertIn("Next > push button.", said)
        # Insert + keypad Enter reads the title. (Another key between: the same key twice in a row
        # is Orca's "more detail" double press.)
        self.key("F12")
        said = self.say("Insert+KP_Enter", "Warning")
        self.assertIn("Warning", said)
        # Flat review on (keypad minus), then keypad plus speaks the whole window: the title, the
        # message and the button.
        self.say("KP_Subtract", "Entering flat review")
        said = " ".join(self.say("KP_Add", "Next > push button"))
        self.assertIn("Warning dialog", said)
        self.assertIn("The Corvantis will now be added", said)
        self.assertIsNone(proc.poll(), "a key of Orca's reached the notice")
        self.key("Return")
        self.assertEnds(proc)

    def test_flat_review_reads_a_line_and_the_mouse_says_what_is_under_it(self):
        proc = self.start_notice()
        reader = Reader(self.desktop.env)
        self.addCleanup(reader.stop)
        dialog = reader.ask("tree", app="notice")["tree"]["children"][0]
        kids = {child["role"]: child for child in dialog["children"]}
        message, button = kids["label"], kids["push button"]
        paragraph = message["text"].split("\n")[1]
        # Flat review starts on the button's line; keypad 7 goes up a line, to the last line of the
        # message, and keypad up (8) reads the line it is on again.
        self.say("KP_Subtract", "Entering flat review")
        said = self.say("KP_Home", "Next button ...")
        line = [s for s in said if "Next button ..." in s][0].strip()
        self.assertTrue(paragraph.endswith(line) and line != paragraph.strip(),
                        f"{line!r} is not one line of the message")
        self.assertIn(line, [s.strip() for s in self.say("KP_Up", "Next button ...")])
        self.say("KP_Subtract", "Leaving flat review")
        # The mouse over the message says the message; over the button, the button.
        for extents, want in ((message["screen"], "The Corvantis will now be added"),
                              (button["screen"], "Next > push button")):
            before = len(self.orca.speech())
            x, y = extents[0] + extents[2] // 2, extents[1] + extents[3] // 2
            subprocess.run(["xdotool", "mousemove", str(x), str(y)], env=self.desktop.env, check=True, timeout=10)
            self.orca.wait_for(before, want)
        self.assertIsNone(proc.poll(), "a key of Orca's reached the notice")
        self.key("Return")
        self.assertEnds(proc)

    def test_tab_reaches_the_gallerys_links_and_return_follows_one(self):
        # The opener the link is handed to: a recorder first in PATH under the opener's name. It
        # writes aside and renames, so the record appears whole or not at all.
        bin_dir = os.path.join(self.scratch, "bin")
        os.makedirs(bin_dir)
        record = os.path.join(self.scratch, "opened")
        opener = os.path.join(bin_dir, "xdg-open")
        with open(opener, "w", encoding="utf-8") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$*" > "{record}.$$" && mv "{record}.$$" "{record}"\n')
        os.chmod(opener, 0o755)
        env = dict(self.desktop.env, PATH=bin_dir + os.pathsep + self.desktop.env.get("PATH", ""))
        before = len(self.orca.speech())
        proc = start_program(self, CONFIG["gallery"], env, self.scratch)
        self.probe.ask(f"window {proc.pid} 10")
        self.orca.wait_for(before, "Styled label gallery")
        # Tab goes from link to link in the order they were made, and round again.
        for name in ("https://www.example.com/", "Click me: I notify my parent", "https://www.example.com/"):
            said = self.say("Tab", name)
            spoken = [s for s in said if name in s][0]
            self.assertIn("link", spoken.replace(name, ""), f"{spoken!r} does not say it is a link")
        self.assertFalse(os.path.exists(record), "Tab followed a link")
        self.key("Return")
        deadline = time.monotonic() + SPEECH_WAIT
        while not os.path.exists(record) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertTrue(os.path.exists(record), "Return did not run the opener")
        with open(record, encoding="utf-8") as f:
            self.assertEqual(f.read(), "https://www.example.com/\n")
        self.assertIsNone(proc.poll(), "the gallery ended")

    def test_the_notices_own_keys_still_end_it(self):
        for keys in ("alt+n", "Escape"):
            with self.subTest(keys=keys):
                proc = self.start_notice()
                self.key(keys)
                self.assertEnds(proc)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--notice", required=True)
    parser.add_argument("--gallery", required=True)
    parser.add_argument("--probe", required=True)
    args, rest = parser.parse_known_args()
    CONFIG.update(notice=os.path.abspath(args.notice), gallery=os.path.abspath(args.gallery),
                  probe=os.path.abspath(args.probe))
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()

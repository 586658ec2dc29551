#!/usr/bin/python3
"""End to end: the notice and the label gallery read by a real screen reader's library (pyatspi)
under Xvfb, on a private session bus with the desktop's own accessibility bus and registry
(at-spi2-core). What is checked is what a screen reader gets: the application, the dialog and
its controls with their roles, names, states, key bindings and extents (against where the X
server has the window), the button's action ending the notice as a click does, the events as they
come, the label gallery's links and labels, and calls of the wrong kind refused while the notice
stays up and answers.

    a11y_e2e_test.py --notice PATH --gallery PATH --probe PATH"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import dbus

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "x11"))
from a11y_desktop import Desktop, Reader, start_program  # noqa: E402
from x11_session import session  # noqa: E402

CONFIG = {}
MESSAGE = ("The Corvantis will now be added to AutoCAD's command registration mechanism.\n"
           "Therefore close all Autodesk products and proceed with the Next button ...")
EVENTS = ["window:create", "window:activate", "window:deactivate", "window:destroy",
          "object:state-changed:focused", "object:text-changed", "object:property-change:accessible-name"]
# How long an ended program may take to exit: a limit on behaviour, with a margin, not a timing.
EXIT_WAIT = 5


def by_name(tree, name):
    if tree["name"] == name:
        return tree
    for child in tree["children"]:
        found = by_name(child, name)
        if found is not None:
            return found
    return None


def all_of(tree):
    yield tree
    for child in tree["children"]:
        yield from all_of(child)


class ScreenReader(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="a11y-e2e-")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        x11 = session(CONFIG["probe"])
        self.server, self.probe = x11.__enter__()
        self.addCleanup(x11.__exit__, None, None, None)

    def desktop(self, launch=True):
        d = Desktop(self.server.display, self.scratch, launch)
        self.addCleanup(d.stop)
        return d

    def reader(self, desktop):
        r = Reader(desktop.env)
        self.addCleanup(r.stop)
        r.ask("listen", events=EVENTS)
        return r

    def start(self, program, env):
        proc = start_program(self, program, env, self.scratch)
        window = self.probe.ask(f"window {proc.pid} 10")
        return proc, window

    def assertEndsCleanly(self, proc, status):
        try:
            out, err = proc.communicate(timeout=EXIT_WAIT)
        except subprocess.TimeoutExpired:
            self.fail("the program did not end")
        self.assertEqual(proc.returncode, status)
        self.assertEqual(err, "", "the program wrote to stderr")

    def events_until(self, reader, count=1, **want):
        """The events heard so far, once `count` of them match `want`."""
        answer = reader.ask("wait-events", until=want, count=count, timeout=15)
        self.assertTrue(answer["found"], f"no event {want} among {answer['events']}")
        return answer["events"]

    def first(self, events, **want):
        for i, e in enumerate(events):
            if all(e.get(k) == v for k, v in want.items()):
                return i
        self.fail(f"no event {want} among {events}")

    # ---- The notice ----------------------------------------------------------------------------------

    def test_the_notice_is_read_and_its_button_acts_as_a_click(self):
        desktop = self.desktop()
        reader = self.reader(desktop)
        proc, window = self.start(CONFIG["notice"], desktop.env)
        self.assertTrue(reader.ask("wait-app", name="notice", timeout=15)["ok"], "the notice never registered")
        events = self.events_until(reader, type="object:state-changed:focused", name="Next >", detail1=1)
        # Shown, then active, then the button has the focus: in that order.
        created = self.first(events, type="window:create", name="Warning")
        activated = self.first(events, type="window:activate", name="Warning")
        focused = self.first(events, type="object:state-changed:focused", name="Next >", detail1=1)
        self.assertLess(created, activated)
        self.assertLess(activated, focused)

        app = reader.ask("tree", app="notice")["tree"]
        self.assertEqual(app["role"], "application")
        self.assertEqual([w["name"] for w in app["children"]], ["Warning"])
        dialog = app["children"][0]
        self.assertEqual(dialog["role"], "dialog")
        for state in ("active", "modal", "enabled", "sensitive", "showing", "visible"):
            self.assertIn(state, dialog["states"])
        # The dialog's extents are where the X server has its window.
        self.assertEqual(dialog["screen"], [window["x"], window["y"], window["width"], window["height"]])
        self.assertEqual(dialog["window"], [0, 0, window["width"], window["height"]])

        # The banner and the strip are decoration, not shown to readers.
        self.assertEqual([(c["role"], c["name"]) for c in dialog["children"]],
                         [("push button", "Next >"), ("label", MESSAGE)])
        button, label = dialog["children"]
        self.assertEqual(label["text"], MESSAGE)
        self.assertEqual(label["characters"], len(MESSAGE))
        self.assertIn("Text", label["interfaces"])
        self.assertNotIn("Action", label["interfaces"])
        self.assertEqual(button["actions"], [{"name": "click", "key": "Alt+N"}])
        for state in ("focusable", "focused", "is default", "enabled", "sensitive", "showing", "visible"):
            self.assertIn(state, button["states"])
        self.assertNotIn("focusable", label["states"])
        # Where the controls are drawn (96 dots per inch), in the window and on the screen.
        for control, at in ((button, [186, 254, 78, 24]), (label, [129, 26, 314, 133])):
            self.assertEqual(control["window"], at, control["role"])
            self.assertEqual(control["screen"], [window["x"] + at[0], window["y"] + at[1], at[2], at[3]])
        # The mouse finds what is drawn: the message over the banner, the button over the strip.
        for (x, y), found in (((286, 92), {"name": MESSAGE, "role": "label"}),
                              ((225, 266), {"name": "Next >", "role": "push button"}), ((20, 200), None)):
            self.assertEqual(reader.ask("at", app="notice", x=window["x"] + x, y=window["y"] + y)["found"], found)

        self.assertTrue(reader.ask("action", app="notice", path=[0, 0], index=0)["done"])
        self.assertEndsCleanly(proc, 0)
        # The objects are gone with the program: the events name the window in their data.
        events = self.events_until(reader, type="window:destroy", any_data="Warning")
        self.assertLess(self.first(events, type="object:state-changed:focused", detail1=0),
                        self.first(events, type="window:deactivate", any_data="Warning"))
        self.assertLess(self.first(events, type="window:deactivate", any_data="Warning"),
                        self.first(events, type="window:destroy", any_data="Warning"))

    def test_the_click_action_ends_a_dialog_with_a_clicks_status(self):
        # The stand-in dialog of the X11 tests tells by its exit status how it was closed.
        dialog = os.path.join(os.path.dirname(CONFIG["probe"]), "x11-test-dialog")
        with open(os.path.join(HERE, "..", "x11", "programs.json"), encoding="utf-8") as f:
            statuses = json.load(f)["x11-test-dialog"]["closing"]
        desktop = self.desktop()
        reader = self.reader(desktop)
        proc, _ = self.start(dialog, desktop.env)
        self.assertTrue(reader.ask("wait-app", name="x11-test-dialog", timeout=15)["ok"])
        window = reader.ask("tree", app="x11-test-dialog")["tree"]["children"][0]
        self.assertEqual((window["role"], window["name"]), ("dialog", "Warning"))
        button = [c["name"] for c in window["children"]].index("Next")
        self.assertEqual(window["children"][button]["actions"], [{"name": "click", "key": "Alt+N"}])
        self.assertTrue(reader.ask("action", app="x11-test-dialog", path=[0, button], index=0)["done"])
        self.assertEndsCleanly(proc, statuses["click"])
        self.assertNotEqual(statuses["click"], statuses["Return"])

    def test_focus_events_follow_the_keyboard_in_order(self):
        desktop = self.desktop()
        reader = self.reader(desktop)
        proc, window = self.start(CONFIG["notice"], desktop.env)
        self.events_until(reader, type="object:state-changed:focused", name="Next >", detail1=1)
        # Another program's window takes the keyboard, then the notice gets it back.
        other = subprocess.Popen([os.path.join(os.path.dirname(CONFIG["probe"]), "x11-test-dialog")],
                                 env=desktop.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (other.kill(), other.wait()))
        elsewhere = self.probe.ask(f"window {other.pid} 10")["window"]
        self.assertTrue(self.probe.ask(f"focus {elsewhere} 10")["focused"])
        subprocess.run(["xdotool", "windowfocus", "--sync", str(window["window"])], env=desktop.env, check=True,
                       timeout=10)
        events = self.events_until(reader, app="notice", type="object:state-changed:focused", name="Next >",
                                   detail1=1, count=2)
        story = [(e["type"], e["name"], e["detail1"]) for e in events if e["app"] == "notice" and e["type"] in
                 ("window:activate", "window:deactivate", "object:state-changed:focused")]
        self.assertEqual(story, [("window:activate", "Warning", 0),
                                 ("object:state-changed:focused", "Next >", 1),
                                 ("object:state-changed:focused", "Next >", 0),
                                 ("window:deactivate", "Warning", 0),
                                 ("window:activate", "Warning", 0),
                                 ("object:state-changed:focused", "Next >", 1)])
        self.probe.ask("key Return")
        self.assertEndsCleanly(proc, 0)

    def test_a_screen_readers_keys_are_its_own(self):
        desktop = self.desktop()
        reader = self.reader(desktop)
        self.assertTrue(reader.ask("keep-keys", names=["KP_Enter"])["ok"])
        proc, window = self.start(CONFIG["notice"], desktop.env)
        self.events_until(reader, type="object:state-changed:focused", name="Next >", detail1=1)
        self.assertTrue(self.probe.ask(f"focus {window['window']} 10")["focused"])
        # Keypad Enter is the reader's: it hears it, and the notice does not act on it.
        self.probe.ask("key KP_Enter")
        heard = reader.ask("wait-keys", count=2, timeout=15)
        self.assertTrue(heard["found"], f"the reader heard {heard['keys']}")
        self.assertEqual([(k["type"], k["name"], k["is_text"]) for k in heard["keys"]],
                         [("press", "KP_Enter", False), ("release", "KP_Enter", False)])
        self.assertEqual(reader.ask("tree", app="notice")["tree"]["children"][0]["name"], "Warning")
        self.assertIsNone(proc.poll(), "keypad Enter, kept by the reader, ended the notice")
        # Return is not: the reader hears it, and the notice ends as it always did.
        self.probe.ask("key Return")
        heard = reader.ask("wait-keys", count=3, timeout=15)
        self.assertEqual((heard["keys"][2]["type"], heard["keys"][2]["name"]), ("press", "Return"))
        self.assertEndsCleanly(proc, 0)

    def test_the_display_can_name_the_bus_without_a_session_bus(self):
        desktop = self.desktop()
        reader = self.reader(desktop)
        subprocess.run(["xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS", desktop.a11y_address],
                       env=desktop.env, check=True)
        env = {k: v for k, v in desktop.env.items() if k != "DBUS_SESSION_BUS_ADDRESS"}
        proc, _ = self.start(CONFIG["notice"], env)
        self.assertTrue(reader.ask("wait-app", name="notice", timeout=15)["ok"])
        self.assertEqual(reader.ask("tree", app="notice")["tree"]["children"][0]["name"], "Warning")
        self.probe.ask("key Escape")
        self.assertEndsCleanly(proc, 0)

    def test_a_session_without_an_accessibility_bus_changes_nothing(self):
        desktop = self.desktop(launch=False)
        proc, window = self.start(CONFIG["notice"], desktop.env)
        self.assertTrue(self.probe.ask(f"focus {window['window']} 10")["focused"])
        self.probe.ask("key Return")
        self.assertEndsCleanly(proc, 0)

    def test_wrong_calls_are_refused_and_the_notice_stays_up(self):
        desktop = self.desktop()
        reader = self.reader(desktop)
        proc, window = self.start(CONFIG["notice"], desktop.env)
        self.assertTrue(reader.ask("wait-app", name="notice", timeout=15)["ok"])
        name = desktop.bus_name_of(proc.pid)
        self.assertIsNotNone(name)
        bus = desktop.a11y()
        root = "/org/a11y/atspi/accessible/root"
        dialog_path = bus.call_blocking(name, root, "org.a11y.atspi.Accessible", "GetChildAtIndex", "i", [0])[1]

        def refused(path, iface, member, signature, args, error):
            with self.assertRaises(dbus.exceptions.DBusException, msg=f"{member}{args!r:.40}") as caught:
                bus.call_blocking(name, path, iface, member, signature, args, timeout=10)
            self.assertEqual(caught.exception.get_dbus_name(), error, member)

        accessible, component = "org.a11y.atspi.Accessible", "org.a11y.atspi.Component"
        invalid, unknown_object = "org.freedesktop.DBus.Error.InvalidArgs", "org.freedesktop.DBus.Error.UnknownObject"
        cases = [
            (root, accessible, "GetChildAtIndex", "s", ["zero"], invalid),
            (root, accessible, "GetChildAtIndex", "i", [2 ** 31 - 1], invalid),
            (root, accessible, "GetRole", "ai", [[1, 2, 3]], invalid),
            (dialog_path, component, "GetExtents", "ai", [list(range(200_000))], invalid),
            (dialog_path, component, "GetExtents", "u", [99], invalid),
            (dialog_path, component, "GetExtents", "a{sv}", [{"x": dbus.Int32(1)}], invalid),
            ("/org/a11y/atspi/accessible/ffffffff", accessible, "GetRole", "", [], unknown_object),
            ("/org/a11y/atspi/accessible/root/deeper", accessible, "GetRole", "", [], unknown_object),
            (dialog_path, "org.a11y.atspi.Action", "DoAction", "i", [0], "org.freedesktop.DBus.Error.UnknownInterface"),
            (dialog_path, accessible, "NoSuchMethod", "", [], "org.freedesktop.DBus.Error.UnknownMethod"),
            (dialog_path, "org.freedesktop.DBus.Properties", "Set", "ssv", [accessible, "Name", "Hacked"],
             "org.freedesktop.DBus.Error.PropertyReadOnly"),
        ]
        for _ in range(20):  # a burst of them, as a misbehaving client would send
            for case in cases:
                refused(*case)
        # Still up, still answering, still the same, and still closing as a user closes it.
        self.assertIsNone(proc.poll())
        self.assertEqual(reader.ask("tree", app="notice")["tree"]["children"][0]["name"], "Warning")
        self.assertTrue(self.probe.ask(f"focus {window['window']} 10")["focused"])
        self.probe.ask("key Return")
        self.assertEndsCleanly(proc, 0)

    # ---- The label gallery -------------------------------------------------------------------------------

    def test_the_label_gallery_is_read_the_same_way(self):
        desktop = self.desktop()
        reader = self.reader(desktop)
        proc, window = self.start(CONFIG["gallery"], desktop.env)
        self.assertTrue(reader.ask("wait-app", name="label-gallery", timeout=15)["ok"])
        app = reader.ask("tree", app="label-gallery")["tree"]
        frame = app["children"][0]
        self.assertEqual((frame["role"], frame["name"]), ("frame", "Styled label gallery"))
        self.assertEqual(frame["screen"], [window["x"], window["y"], window["width"], window["height"]])
        link = by_name(frame, "https://www.example.com/")
        self.assertEqual(link["role"], "link")
        self.assertEqual(link["actions"], [{"name": "click", "key": ""}])
        self.assertEqual(link["text"], "https://www.example.com/")
        for name in ("Solid fill", "Gradient, navy to sky", "Rotated 90\u00b0", "Rotated 45\u00b0",
                     "Relief in a colour of its own", "SS_RIGHT: right-aligned mnemonic"):
            label = by_name(frame, name)
            self.assertIsNotNone(label, name)
            self.assertEqual(label["role"], "label", name)
            self.assertEqual(label["text"], name)
        labels = [o for o in all_of(frame) if o["role"] in ("label", "link")]
        self.assertEqual(len(labels), 20)

        # The link that notifies its parent: its click changes its own text, and readers hear it.
        notifying = "Click me: I notify my parent"
        index = [c["name"] for c in frame["children"]].index(notifying)
        self.assertTrue(reader.ask("action", app="label-gallery", path=[0, index], index=0)["done"])
        changed = "The parent was notified 1 time"
        events = self.events_until(reader, type="object:property-change:accessible-name", name=changed)
        deleted = self.first(events, type="object:text-changed:delete", any_data=notifying)
        inserted = self.first(events, type="object:text-changed:insert", any_data=changed)
        self.assertLess(deleted, inserted)
        self.assertEqual(events[inserted]["detail2"], len(changed))
        self.assertEqual(by_name(reader.ask("tree", app="label-gallery")["tree"], changed)["text"], changed)
        self.probe.ask(f"delete {window['window']}")
        self.assertEndsCleanly(proc, 0)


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

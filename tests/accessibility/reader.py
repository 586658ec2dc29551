#!/usr/bin/python3
"""A screen reader's view, for the end-to-end tests: a pyatspi client (Debian's, for Debian's own
Python) on the desktop the environment names, driven by one JSON command per line on stdin and
answering one JSON object per line on stdout. It listens to events as a screen reader does and
reads an application's whole tree: roles, names, states, extents, texts, actions and key
bindings.

Commands: {"cmd": "listen", "events": [...]}, {"cmd": "wait-app", "name": N, "timeout": T},
{"cmd": "tree", "app": N}, {"cmd": "wait-events", "until": {"type": T, "name": N, "detail1": D},
"count": C, "timeout": T} (the events so far, once C of them match), {"cmd": "action", "app": N, "path": [i, ...],
"index": I}, {"cmd": "keep-keys", "names": [...]} (a key listener, as a screen reader's, that keeps the keys
named), {"cmd": "wait-keys", "count": C, "timeout": T} (the keys heard so far, once there are C),
{"cmd": "at", "app": N, "x": X, "y": Y} (what the app's first window has at a point of the screen, or
of the window with "coords": "window"). A tree's "screen" extents are null where they are refused."""

import json
import select
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402

import pyatspi  # noqa: E402

events = []
keys = []
kept = set()


def pump():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def on_event(event):
    try:
        name = event.source.name if event.source is not None else None
        role = event.source.getRoleName() if event.source is not None else None
    except Exception:  # the object may be gone already
        name = role = None
    try:
        app = event.source.getApplication().name
    except Exception:
        app = None
    any_data = event.any_data
    events.append({"type": event.type, "app": app, "name": name, "role": role, "detail1": event.detail1,
                   "detail2": event.detail2, "any_data": any_data if isinstance(any_data, (str, int)) else None})


def on_key(event):
    keys.append({"type": "press" if event.type == pyatspi.KEY_PRESSED_EVENT else "release",
                 "name": event.event_string, "is_text": bool(event.is_text), "code": event.hw_code,
                 "keysym": event.id, "modifiers": event.modifiers})
    return event.event_string in kept


def find_app(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == name:
            return app
    return None


def describe(obj, app_window=None):
    out = {"name": obj.name, "role": obj.getRoleName(),
           "states": sorted(pyatspi.stateToString(s) for s in obj.getState().getStates()),
           "interfaces": sorted(obj.get_interfaces())}
    if "Component" in out["interfaces"]:
        component = obj.queryComponent()
        try:
            out["screen"] = list(component.getExtents(pyatspi.DESKTOP_COORDS))
        except Exception:  # refused where the desktop does not say where windows are (Wayland)
            out["screen"] = None
        out["window"] = list(component.getExtents(pyatspi.WINDOW_COORDS))
    if "Text" in out["interfaces"]:
        text = obj.queryText()
        out["text"] = text.getText(0, -1)
        out["characters"] = text.characterCount
    if "Action" in out["interfaces"]:
        action = obj.queryAction()
        out["actions"] = [{"name": action.getName(i), "key": action.getKeyBinding(i)} for i in range(action.nActions)]
    out["children"] = [describe(child) for child in obj]
    return out


def wait_until(timeout, done):
    deadline = time.monotonic() + timeout
    while True:
        pump()
        if done():
            return True
        if time.monotonic() >= deadline:
            return False
        select.select([], [], [], 0.01)


def matches(event, want):
    return all(event.get(k) == v for k, v in want.items())


def run(command):
    cmd = command["cmd"]
    if cmd == "listen":
        pyatspi.Registry.registerEventListener(on_event, *command["events"])
        pump()
        return {"ok": True}
    if cmd == "wait-app":
        return {"ok": wait_until(command.get("timeout", 10), lambda: find_app(command["name"]) is not None)}
    if cmd == "tree":
        app = find_app(command["app"])
        return {"tree": describe(app) if app is not None else None}
    if cmd == "wait-events":
        want = command["until"]
        count = command.get("count", 1)
        found = wait_until(command.get("timeout", 10), lambda: sum(matches(e, want) for e in events) >= count)
        return {"found": found, "events": list(events)}
    if cmd == "at":
        window = find_app(command["app"]).getChildAtIndex(0)
        coords = pyatspi.WINDOW_COORDS if command.get("coords") == "window" else pyatspi.DESKTOP_COORDS
        found = window.queryComponent().getAccessibleAtPoint(command["x"], command["y"], coords)
        return {"found": None if found is None else {"name": found.name, "role": found.getRoleName()}}
    if cmd == "keep-keys":
        kept.update(command["names"])
        pyatspi.Registry.registerKeystrokeListener(on_key, mask=pyatspi.allModifiers(),
                                                   kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT),
                                                   synchronous=True, preemptive=True)
        pump()
        return {"ok": True}
    if cmd == "wait-keys":
        found = wait_until(command.get("timeout", 10), lambda: len(keys) >= command["count"])
        return {"found": found, "keys": list(keys)}
    if cmd == "action":
        obj = find_app(command["app"])
        for i in command["path"]:
            obj = obj.getChildAtIndex(i)
        return {"done": bool(obj.queryAction().doAction(command["index"]))}
    return {"error": f"unknown command {cmd}"}


def main():
    print(json.dumps({"ready": True}), flush=True)
    for line in sys.stdin:
        if not line.strip():
            continue
        try:
            answer = run(json.loads(line))
        except Exception as e:  # an answer, not a dead reader: the test says what went wrong
            answer = {"error": f"{type(e).__name__}: {e}"}
        print(json.dumps(answer), flush=True)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""End to end: the notice under Xvfb with an accessibility bus that does not behave. Any client on
the display may name the bus (the root's AT_SPI_BUS), and a session bus may hang; whatever the bus
does, the window shows, Escape ends the notice, and memory does not grow with what a peer leaves
unread.

    hostile_bus_test.py --notice PATH --probe PATH [--growth-limit-mib N]

What the notice may grow by while a peer floods it is 8 MiB by default (its queues are bounded
well below); a sanitizer build keeps freed memory in quarantine and is given more, still far
below the hundreds of MiB an unbounded queue reaches."""

import argparse
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "x11"))
from a11y_desktop import Desktop, start_program  # noqa: E402
from x11_session import session  # noqa: E402

CONFIG = {}
# How long the notice may take to end after Escape: a generous limit on a behaviour (the faults
# these tests catch block forever), not a timing.
EXIT_WAIT = 5
FLOOD_SECONDS = 20


# ---- A D-Bus peer written by hand: just enough of the wire format to answer Hello and flood --------

class Writer:
    def __init__(self):
        self.data = bytearray()

    def pad(self, n):
        self.data += b"\0" * (-len(self.data) % n)

    def u8(self, v):
        self.data += struct.pack("<B", v)

    def u32(self, v):
        self.pad(4)
        self.data += struct.pack("<I", v)

    def string(self, s):
        b = s.encode()
        self.u32(len(b))
        self.data += b + b"\0"

    def signature(self, s):
        self.u8(len(s))
        self.data += s.encode() + b"\0"


def message(kind, serial, fields, body_signature="", body=()):
    """A little-endian message: `fields` are (code, type, value), the body's values strings."""
    head = Writer()
    head.data += b"l" + bytes([kind, 0, 1])
    head.u32(0)  # body length, set below
    head.u32(serial)
    head.u32(0)  # header fields' length, set below
    start = len(head.data)
    if body_signature:
        fields = list(fields) + [(8, "g", body_signature)]
    for code, sig, value in fields:
        head.pad(8)
        head.u8(code)
        head.signature(sig)
        {"o": head.string, "s": head.string, "u": head.u32, "g": head.signature}[sig](value)
    struct.pack_into("<I", head.data, 12, len(head.data) - start)
    head.pad(8)
    body_start = len(head.data)
    for value in body:
        head.string(value)
    struct.pack_into("<I", head.data, 4, len(head.data) - body_start)
    return bytes(head.data)


def read_message(conn, buffered):
    """The next whole message (as bytes) from `conn`, after what is already in `buffered`."""
    while True:
        if len(buffered) >= 16:
            body, _, fields = struct.unpack_from("<III", buffered, 4)
            size = 16 + fields + (-(16 + fields) % 8) + body
            if len(buffered) >= size:
                return buffered[:size], buffered[size:]
        chunk = conn.recv(65536)
        if not chunk:
            raise EOFError("the program closed the connection")
        buffered += chunk


class FloodingBus:
    """A listener that speaks to the notice as its bus would, names it in answer to Hello, and then
    sends it calls as fast as it can without ever reading a reply."""

    def __init__(self, path):
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(path)
        self.listener.listen(1)
        self.address = f"unix:path={path}"
        self.named = threading.Event()
        self.stop = threading.Event()
        self.sent = 0
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        self.listener.settimeout(30)
        conn, _ = self.listener.accept()
        conn.settimeout(30)
        with conn:
            rest = self._authenticate(conn)
            hello, rest = read_message(conn, rest)
            serial = struct.unpack_from("<I", hello, 8)[0]
            conn.sendall(message(2, 1, [(5, "u", serial), (6, "s", ":1.7")], "s", [":1.7"]))
            self.named.set()
            call = message(1, 0, [(1, "o", "/org/a11y/atspi/accessible/root"),
                                  (2, "s", "org.freedesktop.DBus.Properties"), (3, "s", "GetAll")],
                           "s", ["org.a11y.atspi.Accessible"])
            batch = b"".join(call[:8] + struct.pack("<I", 2 + n) + call[12:] for n in range(256))
            try:
                while not self.stop.is_set():
                    conn.sendall(batch)
                    self.sent += 256
            except OSError:
                pass  # the program left us: what a program should do with such a peer

    def _authenticate(self, conn):
        data = b""
        while True:
            while b"\r\n" not in data:
                chunk = conn.recv(4096)
                if not chunk:
                    raise EOFError("the program left during authentication")
                data += chunk
            line, data = data.split(b"\r\n", 1)
            line = line.lstrip(b"\0")
            if line.startswith(b"AUTH EXTERNAL"):
                conn.sendall(b"OK 0123456789abcdef0123456789abcdef\r\n")
            elif line.startswith(b"AUTH"):
                conn.sendall(b"REJECTED EXTERNAL\r\n")
            elif line.startswith(b"BEGIN"):
                return data
            else:
                conn.sendall(b"ERROR\r\n")

    def close(self):
        self.stop.set()
        self.thread.join(10)
        self.listener.close()


def resident_bytes(pid):
    with open(f"/proc/{pid}/status", encoding="ascii") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    raise RuntimeError("no VmRSS")


class HostileBus(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="a11y-hostile-")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        x11 = session(CONFIG["probe"])
        self.server, self.probe = x11.__enter__()
        self.addCleanup(x11.__exit__, None, None, None)
        self.env = {"DISPLAY": self.server.display, "HOME": self.scratch, "PATH": os.environ.get("PATH", "")}
        for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if key in os.environ:
                self.env[key] = os.environ[key]

    def name_bus(self, address):
        subprocess.run(["xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS", address],
                       env=self.env, check=True, timeout=10)

    def start_notice(self, env):
        proc = start_program(self, CONFIG["notice"], env, self.scratch)
        window = self.probe.ask(f"window {proc.pid} 10")
        return proc, window

    def assertEscapeEnds(self, proc):
        """Escape ends the notice with its usual status; returns how long the end took."""
        self.assertIsNone(proc.poll(), "the notice ended before Escape")
        pressed = time.monotonic()
        self.probe.ask("key Escape")
        try:
            _, err = proc.communicate(timeout=EXIT_WAIT)
        except subprocess.TimeoutExpired:
            self.fail("Escape did not end the notice")
        took = time.monotonic() - pressed
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(err, "")
        print(f"\n  Escape to exit: {took * 1000:.0f} ms", file=sys.stderr)
        return took

    def test_a_bus_whose_backlog_is_full(self):
        path = os.path.join(self.scratch, "full")
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        listener.bind(path)
        listener.listen(0)
        self.addCleanup(listener.close)
        # Fill the queue of connections waiting to be accepted: the next connect waits for room.
        queued = []
        while True:
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.setblocking(False)
            try:
                s.connect(path)
            except BlockingIOError:
                s.close()
                break
            queued.append(s)
        self.addCleanup(lambda: [s.close() for s in queued])
        self.name_bus(f"unix:path={path}")
        proc, _ = self.start_notice(self.env)
        self.assertEscapeEnds(proc)

    def test_a_session_bus_stopped_while_the_notice_starts(self):
        desktop = Desktop(self.server.display, self.scratch, launch=False)
        self.addCleanup(desktop.stop)
        os.kill(desktop.session.pid, signal.SIGSTOP)
        self.addCleanup(os.kill, desktop.session.pid, signal.SIGCONT)
        env = dict(self.env, DBUS_SESSION_BUS_ADDRESS=desktop.env["DBUS_SESSION_BUS_ADDRESS"])
        proc, _ = self.start_notice(env)
        self.assertEscapeEnds(proc)

    def test_a_peer_that_floods_calls_and_reads_no_reply(self):
        bus = FloodingBus(os.path.join(self.scratch, "flood"))
        self.addCleanup(bus.close)
        self.name_bus(bus.address)
        proc, _ = self.start_notice(self.env)
        self.assertTrue(bus.named.wait(10), "the notice never said Hello")
        start = resident_bytes(proc.pid)
        deadline = time.monotonic() + FLOOD_SECONDS
        peak = start
        while time.monotonic() < deadline and proc.poll() is None:
            time.sleep(0.5)
            peak = max(peak, resident_bytes(proc.pid))
        print(f"\n  {bus.sent} calls sent; resident {start >> 10} KiB at the start, {peak >> 10} KiB at most",
              file=sys.stderr)
        self.assertGreater(bus.sent, 0)
        self.assertLess(peak - start, CONFIG["growth_limit"])
        self.assertEscapeEnds(proc)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--notice", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--growth-limit-mib", type=int, default=8)
    args, rest = parser.parse_known_args()
    CONFIG.update(notice=os.path.abspath(args.notice), probe=os.path.abspath(args.probe),
                  growth_limit=args.growth_limit_mib << 20)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()

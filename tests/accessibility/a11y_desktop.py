"""The desktop's accessibility services for end-to-end tests, all private to one test: a session
bus (dbus-daemon), the accessibility bus launcher from at-spi2-core (which starts the
accessibility bus; the bus starts the registry when it is first called), and a pyatspi reader.
Every process is stopped by its own PID, those the launcher and the bus started included."""

import json
import os
import select
import subprocess
import time

import dbus

HERE = os.path.dirname(os.path.abspath(__file__))
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
SESSION_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={directory}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def start_program(test, program, env, cwd):
    """The program started for one test, its output kept; killed, if still running, and waited for
    when the test ends."""
    proc = subprocess.Popen([program], env=env, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def finish():
        if proc.poll() is None:
            proc.kill()
        proc.communicate()
    test.addCleanup(finish)
    return proc


def _stop(pid, proc=None):
    """Ends a process by its PID: TERM, then KILL if it is still there a few seconds later."""
    try:
        os.kill(pid, 15)
    except ProcessLookupError:
        return
    if proc is not None:
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        return
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return
        select.select([], [], [], 0.02)
    try:
        os.kill(pid, 9)
    except ProcessLookupError:
        pass


def _children(pid):
    found = []
    try:
        for tid in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{tid}/children", encoding="ascii") as f:
                found += [int(p) for p in f.read().split()]
    except OSError:
        pass
    return found


class Desktop:
    """A session bus and the accessibility bus, for an X display (or None: a desktop without X).
    `env` is what a program on this desktop gets; `a11y_address` is the accessibility bus's address."""

    def __init__(self, display, scratch, launch=True):
        runtime = os.path.join(scratch, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        self.env = {"DISPLAY": display, "HOME": scratch, "XDG_RUNTIME_DIR": runtime,
                    "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
        # A Wayland desktop without X (display None): nothing here may look for an X display, or
        # the registry gives up on the one it cannot open.
        if display is None:
            del self.env["DISPLAY"]
        # A sanitizer build's settings reach the programs under test.
        for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if key in os.environ:
                self.env[key] = os.environ[key]
        # A session bus that starts no service on demand: what runs on this desktop is what the
        # test started (the system's session configuration would start the launcher when asked).
        config = os.path.join(scratch, "session.conf")
        with open(config, "w", encoding="utf-8") as f:
            f.write(SESSION_CONFIG.format(directory=runtime))
        self.session = subprocess.Popen(["dbus-daemon", f"--config-file={config}", "--nofork", "--print-address=1"],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.env)
        self.launcher = None
        self.a11y_address = None
        self._a11y = None
        if not select.select([self.session.stdout], [], [], 10)[0]:
            self.stop()
            raise RuntimeError("the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.session.stdout.readline().decode().strip()
        if launch:
            self.launcher = subprocess.Popen([LAUNCHER, "--launch-immediately"], env=self.env,
                                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.a11y_address = self._ask_address()

    def _ask_address(self):
        bus = dbus.bus.BusConnection(self.env["DBUS_SESSION_BUS_ADDRESS"])
        deadline = time.monotonic() + 10
        try:
            while True:
                try:
                    return str(bus.call_blocking("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                                 "", []))
                except dbus.exceptions.DBusException:
                    if time.monotonic() > deadline:
                        raise
                    select.select([], [], [], 0.05)
        finally:
            bus.close()

    def a11y(self):
        """A connection of our own to the accessibility bus."""
        if self._a11y is None:
            self._a11y = dbus.bus.BusConnection(self.a11y_address)
        return self._a11y

    def _pid_of(self, name):
        return int(self.a11y().call_blocking("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                             "GetConnectionUnixProcessID", "s", [name]))

    def bus_name_of(self, pid):
        """The unique name that the process `pid` has on the accessibility bus."""
        bus = self.a11y()
        for name in bus.list_names():
            if name.startswith(":") and self._pid_of(name) == pid:
                return str(name)
        return None

    def stop(self):
        if self.a11y_address is not None:
            # The registry was started by the accessibility bus, which let it go: ask the bus its PID.
            try:
                registry = self._pid_of("org.a11y.atspi.Registry")
            except dbus.exceptions.DBusException:
                registry = None
            if self._a11y is not None:
                self._a11y.close()
            if registry is not None:
                _stop(registry)
        if self.launcher is not None:
            for pid in _children(self.launcher.pid):  # the accessibility bus
                _stop(pid)
            _stop(self.launcher.pid, self.launcher)
        _stop(self.session.pid, self.session)
        self.session.stdout.close()


class Reader:
    """reader.py, a pyatspi client, on the desktop."""

    def __init__(self, desktop_env):
        self.proc = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "reader.py")], env=desktop_env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        if not self._read(20).get("ready"):
            raise RuntimeError("the reader did not start")

    def _read(self, timeout):
        if not select.select([self.proc.stdout], [], [], timeout)[0]:
            raise RuntimeError("the reader did not answer")
        line = self.proc.stdout.readline()
        if not line:
            raise RuntimeError("the reader ended")
        return json.loads(line)

    def ask(self, cmd, timeout=30, **args):
        self.proc.stdin.write(json.dumps(dict(cmd=cmd, **args)) + "\n")
        self.proc.stdin.flush()
        answer = self._read(timeout)
        if "error" in answer:
            raise RuntimeError(f"{cmd}: {answer['error']}")
        return answer

    def stop(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdout.close()

"""A private headless GNOME mutter for tests: its own runtime directory and D-Bus session bus, with
PipeWire and WirePlumber for its screen casts, one virtual monitor, and one remote-desktop session
linked to a screen cast of that monitor, held open by this process for the whole session (mutter
ends a remote-desktop session with its caller's connection). Keys and the pointer go in through
that session; screenshots are one frame of the screen cast, taken with GStreamer's pipewiresrc.
Every process is started here and stopped here by its PID. Needs Debian's own Python, for which
dbus-python and PyGObject are installed."""

import os
import shutil
import subprocess
import tempfile
import time

import dbus
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib
from wayland_programs import end_program

PROGRAMS = ("dbus-daemon", "pipewire", "wireplumber", "mutter", "gst-launch-1.0", "gst-inspect-1.0")
REMOTE_DESKTOP = "org.gnome.Mutter.RemoteDesktop"
SCREEN_CAST = "org.gnome.Mutter.ScreenCast"
DISPLAY_CONFIG = "org.gnome.Mutter.DisplayConfig"
BTN_LEFT = 0x110
# X keysyms of the keys the tests press.
KEYSYMS = {"Escape": 0xFF1B, "Return": 0xFF0D, "Shift_L": 0xFFE1}


def missing():
    """What this machine lacks to run mutter's session, or None."""
    for program in PROGRAMS:
        if shutil.which(program) is None:
            return f"{program} is not installed"
    if subprocess.run(["gst-inspect-1.0", "pipewiresrc"], capture_output=True).returncode != 0:
        return "GStreamer's pipewiresrc is not installed"
    return None


def _wait(condition, timeout, what, procs=()):
    deadline = time.monotonic() + timeout
    while not condition():
        for proc in procs:
            if proc.poll() is not None:
                raise RuntimeError(f"{what}: a program of the session ended (status {proc.returncode})")
        if time.monotonic() > deadline:
            raise RuntimeError(f"{what}: not within {timeout} s")
        time.sleep(0.05)


class Mutter:
    def __init__(self, size=(1024, 768)):
        self.size = size
        self.procs = []
        self.bus = None
        self.session = None
        self.dir = tempfile.mkdtemp(prefix="mutter-session-")
        os.chmod(self.dir, 0o700)
        self.log = open(os.path.join(self.dir, "session.log"), "w")
        try:
            self._start()
        except Exception as e:
            self.log.flush()
            with open(self.log.name) as f:
                tail = "".join(f.readlines()[-20:])
            self.stop()  # nothing of the session outlives a failed start
            raise RuntimeError(f"{e}; the session's log ends:\n{tail}") from e
        except BaseException:
            self.stop()
            raise

    def _spawn(self, args, env, **kwargs):
        proc = subprocess.Popen(args, env=env, stdout=kwargs.pop("stdout", self.log), stderr=self.log, **kwargs)
        self.procs.append(proc)
        return proc

    def _start(self):
        # GSettings in memory: no dconf service to start, nothing written to a real home.
        base = {"PATH": os.environ.get("PATH", ""), "HOME": self.dir, "XDG_RUNTIME_DIR": self.dir,
                "GSETTINGS_BACKEND": "memory"}
        bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                           f"--address=unix:path={os.path.join(self.dir, 'bus')}"], base, stdout=subprocess.PIPE,
                          text=True)
        address = bus.stdout.readline().strip()
        if not address:
            raise RuntimeError("dbus-daemon did not start")
        session_env = dict(base, DBUS_SESSION_BUS_ADDRESS=address)
        self._spawn(["pipewire"], session_env)
        _wait(lambda: os.path.exists(os.path.join(self.dir, "pipewire-0")), 20, "pipewire's socket", self.procs)
        self._spawn(["wireplumber"], session_env)
        self._spawn(["mutter", "--wayland", "--headless", "--no-x11", "--wayland-display", "wayland-0",
                     "--virtual-monitor", f"{self.size[0]}x{self.size[1]}"], session_env)
        # What a client of the desktop is given: the compositor, and no X display to fall back on.
        self.env = {"PATH": os.environ.get("PATH", ""), "HOME": os.environ.get("HOME", "/root"),
                    "XDG_RUNTIME_DIR": self.dir, "WAYLAND_DISPLAY": "wayland-0"}

        DBusGMainLoop(set_as_default=True)
        self.bus = dbus.bus.BusConnection(address)
        names = (REMOTE_DESKTOP, SCREEN_CAST, DISPLAY_CONFIG)
        _wait(lambda: all(self.bus.name_has_owner(n) for n in names) and
              os.path.exists(os.path.join(self.dir, "wayland-0")), 30, "mutter's services", self.procs)
        self._open_remote_desktop()

    def _open_remote_desktop(self):
        config = self.bus.get_object(DISPLAY_CONFIG, "/org/gnome/Mutter/DisplayConfig")
        monitors = config.GetCurrentState(dbus_interface=DISPLAY_CONFIG)[1]
        connector = str(monitors[0][0][0])
        desktop = self.bus.get_object(REMOTE_DESKTOP, "/org/gnome/Mutter/RemoteDesktop")
        path = desktop.CreateSession(dbus_interface=REMOTE_DESKTOP)
        self.session = dbus.Interface(self.bus.get_object(REMOTE_DESKTOP, path), REMOTE_DESKTOP + ".Session")
        session_id = self.bus.get_object(REMOTE_DESKTOP, path).Get(
            REMOTE_DESKTOP + ".Session", "SessionId", dbus_interface=dbus.PROPERTIES_IFACE)
        cast = self.bus.get_object(SCREEN_CAST, "/org/gnome/Mutter/ScreenCast")
        cast_path = cast.CreateSession({"remote-desktop-session-id": session_id}, dbus_interface=SCREEN_CAST)
        cast_session = self.bus.get_object(SCREEN_CAST, cast_path)
        # The cursor stays out of the frames: the screenshots are of what the program drew.
        self.stream = cast_session.RecordMonitor(connector, {"cursor-mode": dbus.UInt32(0)},
                                                 dbus_interface=SCREEN_CAST + ".Session")
        loop = GLib.MainLoop()
        nodes = []

        def added(node):
            nodes.append(int(node))
            loop.quit()
        self.bus.get_object(SCREEN_CAST, self.stream).connect_to_signal(
            "PipeWireStreamAdded", added, dbus_interface=SCREEN_CAST + ".Stream")
        self.session.Start()
        timer = GLib.timeout_add_seconds(30, loop.quit)
        loop.run()
        if nodes:
            GLib.source_remove(timer)
        if not nodes:
            raise RuntimeError("mutter's screen cast gave no PipeWire stream")
        self.node = nodes[0]
        # Mutter makes the session's virtual keyboard on its first key, and that key is lost; its
        # pointer likewise loses a press sent with its first motion. A key of no effect and a
        # motion to the corner, away from where windows go, come first.
        self.key("Shift_L")
        self.move(self.size[0] - 1, self.size[1] - 1)

    def key(self, name):
        keysym = dbus.UInt32(KEYSYMS[name])
        self.session.NotifyKeyboardKeysym(keysym, True)
        self.session.NotifyKeyboardKeysym(keysym, False)

    def move(self, x, y):
        """The pointer to a point of the screen."""
        self.session.NotifyPointerMotionAbsolute(self.stream, dbus.Double(x), dbus.Double(y))

    def press(self, pressed):
        self.session.NotifyPointerButton(dbus.Int32(BTN_LEFT), pressed)

    def click(self, x, y):
        self.move(x, y)
        self.press(True)
        self.press(False)

    def screenshot(self, path):
        """One frame of the screen cast, the whole monitor, as a PNG."""
        subprocess.run(["gst-launch-1.0", "-q", "pipewiresrc", f"path={self.node}", "num-buffers=1", "!",
                        "videoconvert", "!", "pngenc", "!", "filesink", f"location={path}"],
                       env=dict(self.env, DBUS_SESSION_BUS_ADDRESS=""), check=True, capture_output=True,
                       timeout=30)

    def stop(self):
        if self.session is not None:
            try:
                self.session.Stop()
            except dbus.DBusException:
                pass  # mutter may be gone already
        if self.bus is not None:
            self.bus.close()
        for proc in reversed(self.procs):
            end_program(proc)
            if proc.stdout is not None:
                proc.stdout.close()
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)

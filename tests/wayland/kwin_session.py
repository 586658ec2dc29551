"""A private headless KWin (Plasma's compositor, kwin_wayland's virtual backend) for the Wayland
end-to-end tests: its own runtime directory, HOME and D-Bus session bus, the tests' hands
(wayland-input, on KWin's fake input, which KWin offers with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1)
for the whole session, and screenshots and window descriptions through KWin's D-Bus
interfaces. It needs Debian's python3-dbus (Debian's own Python)."""
import array
import os
import select
import shutil
import struct
import subprocess
import tempfile
import time
import zlib
from wayland_programs import InputCommands, end_program

try:
    import dbus
except ImportError:
    dbus = None


def available():
    """What is missing for a KWin session, or None."""
    if dbus is None:
        return "python3-dbus"
    for program in ("kwin_wayland", "dbus-daemon"):
        if shutil.which(program) is None:
            return program
    return None


def write_png(path, width, height, stride, data):
    """A screenshot's pixels (32-bit, blue first, as KWin sends them) as an RGB PNG."""
    rows = []
    for y in range(height):
        row = data[y * stride:y * stride + width * 4]
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = row[2::4], row[1::4], row[0::4]
        rows.append(b"\0" + bytes(rgb))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(b"".join(rows), 1)) + chunk(b"IEND", b""))


def read_png(path):
    """An 8-bit RGB or RGBA PNG's size and its rows as 32-bit pixels, blue first and opaque, as
    KWin sends them."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
    if depth != 8 or colour not in (2, 6):
        raise ValueError(f"{path}: not an 8-bit RGB or RGBA PNG")
    bpp = 3 if colour == 2 else 4
    raw, stride = zlib.decompress(idat), width * bpp
    previous, out = bytearray(stride), bytearray()
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b, c = previous[x], (previous[x - bpp] if x >= bpp else 0)
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        row = bytearray(width * 4)
        row[0::4], row[1::4], row[2::4], row[3::4] = line[2::bpp], line[1::bpp], line[0::bpp], b"\xff" * width
        out += row
        previous = line
    return Shot({"width": width, "height": height, "stride": width * 4}, bytes(out))


class Shot:
    """One screenshot: its size in pixels, its rows' length in bytes and its pixels."""

    def __init__(self, results, data):
        self.width, self.height = int(results["width"]), int(results["height"])
        self.stride = int(results["stride"])
        self.window = str(results.get("windowId", ""))
        self.data = data

    def save(self, path):
        write_png(path, self.width, self.height, self.stride, self.data)

    def count(self, colour):
        """How many of its pixels are of the colour (red, green, blue)."""
        r, g, b = colour
        return array.array("I", self.data).count(0xFF000000 | r << 16 | g << 8 | b)  # opaque, blue first

    def find(self, other):
        """Where `other`'s pixels are in this one (its top-left corner), or None."""
        first = other.data[:other.width * 4]
        at = self.data.find(first)
        while at >= 0:
            x, y = (at % self.stride) // 4, at // self.stride
            if at % 4 == 0 and x + other.width <= self.width and y + other.height <= self.height and all(
                    self.data[(y + r) * self.stride + x * 4:(y + r) * self.stride + (x + other.width) * 4] ==
                    other.data[r * other.stride:r * other.stride + other.width * 4] for r in range(other.height)):
                return x, y
            at = self.data.find(first, at + 1)
        return None


class KWin(InputCommands):
    def __init__(self, input_path, size=(1024, 768), scale=1):
        self.size, self.scale = size, scale
        self.procs = []
        self.input = None
        self.dir = tempfile.mkdtemp(prefix="kwin-session-")
        os.chmod(self.dir, 0o700)
        home = os.path.join(self.dir, "home")
        os.makedirs(os.path.join(home, ".config"))
        # New windows in the top-left corner: KWin centres them by default, at a logical position
        # that at scale 1.5 can fall between the output's pixels, where it draws any window
        # resampled.
        with open(os.path.join(home, ".config", "kwinrc"), "w") as f:
            f.write("[Windows]\nPlacement=ZeroCornered\n")
        # Debian's kwin_wayland carries a file capability these machines do not grant (exec fails
        # with EPERM): a copy has none.
        kwin = os.path.join(self.dir, "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), kwin)
        bus_path = os.path.join(self.dir, "bus")
        self.bus_address = f"unix:path={bus_path}"
        self.log = open(os.path.join(self.dir, "kwin.log"), "w")
        try:
            bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                                    "--address=" + self.bus_address], stdout=subprocess.PIPE, stderr=self.log)
            self.procs.append(bus)
            # It says its address once it listens there.
            if not select.select([bus.stdout], [], [], 10)[0] or not bus.stdout.readline():
                raise RuntimeError("the session bus did not start")
            # The fake input, and screenshots without a desktop file granting them: one in the
            # session's HOME granted them to Python on some starts and not on others.
            env = {"PATH": os.environ.get("PATH", ""), "HOME": home, "XDG_RUNTIME_DIR": self.dir,
                   "DBUS_SESSION_BUS_ADDRESS": self.bus_address, "KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1",
                   "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS": "1"}
            args = [kwin, "--virtual", "--width", str(size[0]), "--height", str(size[1]), "--no-lockscreen",
                    "--socket", "wayland-kwin"]
            if scale != 1:
                args += ["--scale", str(scale)]
            self.proc = subprocess.Popen(args, env=env, stdout=self.log, stderr=subprocess.STDOUT)
            self.procs.append(self.proc)
            self.bus = dbus.bus.BusConnection(self.bus_address)
            # The screenshot interface comes with its effect, loaded a moment after KWin is up.
            self._wait(lambda: os.path.exists(os.path.join(self.dir, "wayland-kwin")) and
                       self.bus.name_has_owner("org.kde.KWin") and self._has_screenshots(), 60, "KWin did not start")
        except BaseException:
            self.stop()  # nothing of the session outlives a failed start
            raise
        self._start_input(input_path, "wayland-kwin", size)

    def _wait(self, ready, timeout, failure):
        deadline = time.monotonic() + timeout
        while not ready():
            if any(p.poll() is not None for p in self.procs) or time.monotonic() > deadline:
                raise RuntimeError(failure)
            time.sleep(0.05)

    def _has_screenshots(self):
        kwin = self.bus.get_object("org.kde.KWin", "/org/kde/KWin")
        return "ScreenShot2" in kwin.Introspect(dbus_interface="org.freedesktop.DBus.Introspectable")

    def capture(self, method, *args, **options):
        """A screenshot through org.kde.KWin.ScreenShot2, in the output's own pixels, without the
        cursor."""
        options = {"include-cursor": False, "native-resolution": True, **options}
        read, write = os.pipe()
        try:
            shots = self.bus.get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2")
            results = getattr(shots, method)(*args, dbus.Dictionary(options, signature="sv"),
                                             dbus.types.UnixFd(write), dbus_interface="org.kde.KWin.ScreenShot2")
        finally:
            os.close(write)
        chunks = []
        with os.fdopen(read, "rb") as pipe:
            for chunk in iter(lambda: pipe.read(1 << 20), b""):
                chunks.append(chunk)
        return Shot(results, b"".join(chunks))

    def window_info(self, window_id):
        """KWin's description of a window: its caption, resource class (the app id), frame
        geometry in logical pixels, whether it has no border, ..."""
        kwin = self.bus.get_object("org.kde.KWin", "/KWin")
        info = kwin.getWindowInfo(window_id, dbus_interface="org.kde.KWin")
        return {str(k): v for k, v in info.items()}

    def run_script(self, source):
        """Runs a KWin script (JavaScript, with KWin's `workspace`), and waits until it has run."""
        path = os.path.join(self.dir, f"script-{time.monotonic_ns()}.js")
        with open(path, "w") as f:
            f.write(source)
        scripting = self.bus.get_object("org.kde.KWin", "/Scripting")
        scripting.loadScript(path, dbus_interface="org.kde.kwin.Scripting")
        # Runs what is loaded and not yet running; a call of its own, so the script has run once
        # it returns.
        scripting.start(dbus_interface="org.kde.kwin.Scripting")
        scripting.unloadScript(path, dbus_interface="org.kde.kwin.Scripting")

    def stop(self):
        if self.input is not None:
            self.input.stdin.close()
            end_program(self.input)
            self.input.stdout.close()
            self.input = None
        for p in reversed(self.procs):
            end_program(p)
            if p.stdout is not None:
                p.stdout.close()
        self.procs = []
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)

"""Windows programs under Wine, as a reference platform: a Wine prefix kept in the build tree
(made once and reused), a Wine server of our own for each session, stopped by its PID, and a
small PNG reader for comparing what the two platforms draw."""

import errno
import functools
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# The registry's names for the system colours, in the order of their indexes.
COLOUR_NAMES = ["Scrollbar", "Background", "ActiveTitle", "InactiveTitle", "Menu", "Window", "WindowFrame",
                "MenuText", "WindowText", "TitleText", "ActiveBorder", "InactiveBorder", "AppWorkspace", "Hilight",
                "HilightText", "ButtonFace", "ButtonShadow", "GrayText", "ButtonText", "InactiveTitleText",
                "ButtonHilight", "ButtonDkShadow", "ButtonLight", "InfoText", "InfoWindow", "ButtonAlternateFace",
                "HotTrackingColor", "GradientActiveTitle", "GradientInactiveTitle", "MenuHilight", "MenuBar"]


def our_system_colours():
    """Our platform's system colours, read from the table that defines them."""
    import re
    with open(os.path.join(ROOT, "platform", "user", "system_colours.cpp"), encoding="utf-8") as f:
        colours = [tuple(map(int, m)) for m in re.findall(r"RGB\((\d+), (\d+), (\d+)\)", f.read())]
    if len(colours) != len(COLOUR_NAMES):
        raise RuntimeError(f"expected {len(COLOUR_NAMES)} system colours, found {len(colours)}")
    return dict(zip(COLOUR_NAMES, colours))


# Debian's two Wine loaders. Its `wine` command always starts the 32-bit one when wine32 is
# installed, which hands 64-bit programs on to the 64-bit loader; a kernel built without 32-bit
# support cannot start it at all ("Exec format error"), and then only the 64-bit loader can run
# anything, 64-bit programs only.
WINE32, WINE64 = "/usr/lib/wine/wine", "/usr/lib/wine/wine64"
I386, AMD64 = 0x14C, 0x8664
# ctest's code for a test that could not run here (SKIP_RETURN_CODE in tests/wine/CMakeLists.txt).
SKIPPED = 77


@functools.cache
def kernel_runs_32_bit():
    try:
        subprocess.run([WINE32, "--version"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    except OSError as e:
        if e.errno == errno.ENOEXEC:
            return False
        raise
    return True


def wine_command():
    """The command that runs a Windows program (or Wine's own tools) on this machine."""
    return ["wine"] if kernel_runs_32_bit() else [WINE64]


def machine_of(exe):
    """The machine a PE file is built for (I386, AMD64, ...)."""
    with open(exe, "rb") as f:
        data = f.read(4096)
    (pe,) = struct.unpack_from("<I", data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError(f"{exe}: not a PE file")
    return struct.unpack_from("<H", data, pe + 4)[0]


def skip_unless_runnable(exe):
    """Ends the test as skipped, saying why, when this machine cannot run the program at all."""
    if machine_of(exe) == I386 and not kernel_runs_32_bit():
        print(f"skipped: this machine's kernel cannot run 32-bit programs, so Wine cannot run {os.path.basename(exe)}")
        sys.exit(SKIPPED)


def wine_env(prefix, display, home):
    env = {"WINEPREFIX": prefix, "WINEDEBUG": "-all", "DISPLAY": display, "HOME": home,
           "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
           # No Mono or Gecko to install, and no desktop menu entries written for the prefix.
           "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d"}
    if wine_command() == [WINE64]:
        # Wine's own processes start further programs through the loader named here.
        env["WINELOADER"] = WINE64
    return env


class WineServer:
    """A persistent Wine server for one prefix, started and stopped by us. Stopping it ends every
    Windows process of the prefix, its own services among them, which would otherwise outlive it."""

    def __init__(self, env):
        self.env = env
        self.proc = subprocess.Popen(["wineserver", "--foreground", "--persistent"], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop(self):
        # Every process of the prefix, by its PID (Wine's services do not end with their server),
        # then the server.
        for pid in processes_of_prefix(self.env["WINEPREFIX"]):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def processes_of_prefix(prefix):
    """The PIDs of the processes running in a prefix, other than the server itself."""
    wanted = b"WINEPREFIX=" + os.fsencode(prefix)
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if wanted not in f.read().split(b"\0"):
                    continue
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                if b"wineserver" in f.read():
                    continue
        except OSError:
            continue
        found.append(int(entry))
    return found


def ensure_prefix(prefix, display):
    """Makes the prefix once: Wine's own set-up, Wine's fonts where its programs look for them
    (Debian leaves them in its data folder), and our system colours in the user's settings, so
    that a comparison of pixels sees rules and not colour schemes."""
    stamp = os.path.join(prefix, "notice-prefix-ready")
    if os.path.exists(stamp):
        return False
    shutil.rmtree(prefix, ignore_errors=True)
    home = tempfile.mkdtemp(prefix="wine-home-")
    env = wine_env(prefix, display, home)
    server = WineServer(env)
    try:
        subprocess.run(wine_command() + ["wineboot", "--init"], env=env, check=True, timeout=600,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The set-up goes on in processes of its own; it is done when they all are.
        subprocess.run(["wineserver", "--wait"], env=env, check=True, timeout=600)
        fonts = os.path.join(prefix, "drive_c", "windows", "Fonts")
        os.makedirs(fonts, exist_ok=True)
        for name in os.listdir("/usr/share/wine/fonts"):
            target = os.path.join(fonts, name)
            if not os.path.exists(target):
                os.symlink(os.path.join("/usr/share/wine/fonts", name), target)
        reg = os.path.join(home, "colours.reg")
        with open(reg, "w", encoding="utf-16") as f:
            f.write("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Control Panel\\Colors]\r\n")
            for name, (r, g, b) in our_system_colours().items():
                f.write(f'"{name}"="{r} {g} {b}"\r\n')
        subprocess.run(wine_command() + ["reg", "import", reg], env=env, check=True, timeout=120,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "--wait"], env=env, check=True, timeout=120)
    finally:
        server.stop()
        shutil.rmtree(home, ignore_errors=True)
    with open(stamp, "w", encoding="ascii") as f:
        f.write("made by tests/wine/wine_session.py\n")
    return True


def read_png(path):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"{path}: only 8-bit RGB(A) without interlacing is read here")
    bpp = 3 if colour == 2 else 4
    raw, stride = zlib.decompress(idat), width * bpp
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(width)])
        previous = line
    return width, height, rows

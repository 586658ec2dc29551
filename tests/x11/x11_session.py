"""Private X servers for tests and benchmarks: an Xvfb on a display number of its own choosing,
optionally a real window manager (openbox, fluxbox or icewm) on it, and the x11-probe helper that watches and
drives it. Every process is started here and stopped here by its PID."""

import contextlib
import json
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time

OPENBOX_MARGINS = {"top": 40, "bottom": 60, "left": 100, "right": 0}


class ProbeError(RuntimeError):
    pass


def _stop(proc, timeout=5):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


class Xvfb:
    """An Xvfb server. `-displayfd` makes the server pick a free display number (it checks the
    /tmp/.X11-unix sockets and /tmp/.X<n>-lock files itself) and write it to a pipe."""

    def __init__(self, depth=24, size=(1024, 768), without=(), own_ipc=False):
        read_end, write_end = os.pipe()
        disabled = [arg for name in without for arg in ("-extension", name)]
        # In an IPC namespace of its own the server offers MIT-SHM but sees no client's segment,
        # as a server on another machine would.
        isolation = ["unshare", "--ipc"] if own_ipc else []
        self.proc = subprocess.Popen(
            isolation + ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size[0]}x{size[1]}x{depth}",
                         "-nolisten", "tcp", "-noreset"] + disabled,
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 10
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([pipe], [], [], left)[0]:
                    _stop(self.proc)
                    raise RuntimeError("Xvfb did not start")
                chunk = os.read(pipe.fileno(), 16)
                if not chunk:
                    raise RuntimeError("Xvfb exited while starting")
                number += chunk
        self.display = ":" + number.decode().strip()
        self.pid = self.proc.pid

    def kill(self):
        """Ends the server at once, as a crash would."""
        if self.proc.poll() is None:
            os.kill(self.pid, signal.SIGKILL)
            self.proc.wait()

    def stop(self):
        _stop(self.proc)


class Probe:
    """The x11-probe helper: one command per line in, one JSON object per line out."""

    def __init__(self, path, display):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     env={"DISPLAY": display, "PATH": os.environ.get("PATH", "")},
                                     text=True, bufsize=1)
        ready = self._read(10)
        if not ready.get("ready"):
            raise ProbeError(f"x11-probe did not start: {ready}")

    def _read(self, timeout):
        if not select.select([self.proc.stdout], [], [], timeout)[0]:
            raise ProbeError("x11-probe did not answer")
        line = self.proc.stdout.readline()
        if not line:
            raise ProbeError("x11-probe ended")
        return json.loads(line)

    def ask(self, command, timeout=15):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()
        answer = self._read(timeout)
        if "error" in answer:
            raise ProbeError(f"{command}: {answer['error']}")
        return answer

    def stop(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                _stop(self.proc)
        self.proc.stdout.close()


def openbox_config(directory):
    """The system's openbox configuration with margins, so that the work area it publishes
    differs from the screen."""
    with open("/etc/xdg/openbox/rc.xml", encoding="utf-8") as f:
        text = f.read()
    start, end = text.index("<margins>"), text.index("</margins>") + len("</margins>")
    margins = "<margins>" + "".join(f"<{k}>{v}</{k}>" for k, v in OPENBOX_MARGINS.items()) + "</margins>"
    path = os.path.join(directory, "rc.xml")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text[:start] + margins + text[end:])
    return path


# The root property that says the window manager has finished starting.
WM_READY = "_NOTICE_TEST_WM_READY"


@contextlib.contextmanager
def session(probe_path, wm="none", depth=24, without=(), own_ipc=False, size=(1024, 768)):
    """An Xvfb (and the window manager `wm` names, unless "none") with a probe attached; yields
    (server, probe). The probe is attached before anything else runs, so no window is missed.
    `without` names server extensions to leave out; `own_ipc` gives the server an IPC namespace
    of its own; `size` is the screen's."""
    server = Xvfb(depth=depth, size=size, without=without, own_ipc=own_ipc)
    scratch = tempfile.mkdtemp(prefix="x11-session-")
    wm_proc = None
    probe = None
    try:
        probe = Probe(probe_path, server.display)
        if wm == "openbox":
            # openbox sets its root properties early in its start, and a window that asks to be
            # mapped before the start is over may never be; the command it runs once started
            # marks the root, and the session waits for the mark.
            wm_proc = subprocess.Popen(
                ["openbox", "--sm-disable", "--config-file", openbox_config(scratch),
                 "--startup", f"xprop -root -f {WM_READY} 32c -set {WM_READY} 1"],
                env={"DISPLAY": server.display, "HOME": scratch, "PATH": os.environ.get("PATH", "")},
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if not probe.ask(f"wait-wm 10 {WM_READY}")["ok"]:
                raise RuntimeError("openbox did not finish starting")
        elif wm in ("fluxbox", "icewm"):
            # Each with its own defaults, in a home of its own; both publish the check window and
            # the work area once they manage the screen. fluxbox sets its style's wallpaper with
            # fbsetbg, which, finding no program to set it with, pops up a message that takes the
            # focus: here fbsetbg sets nothing.
            path = os.environ.get("PATH", "")
            if wm == "fluxbox":
                os.makedirs(os.path.join(scratch, "bin"))
                setter = os.path.join(scratch, "bin", "fbsetbg")
                with open(setter, "w", encoding="utf-8") as f:
                    f.write("#!/bin/sh\nexit 0\n")
                os.chmod(setter, 0o755)
                path = os.path.join(scratch, "bin") + os.pathsep + path
            wm_proc = subprocess.Popen([wm], env={"DISPLAY": server.display, "HOME": scratch, "PATH": path},
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if not probe.ask("wait-wm 10")["ok"]:
                raise RuntimeError(f"{wm} did not finish starting")
        elif wm != "none":
            raise ValueError(f"no such window manager here: {wm}")
        yield server, probe
    finally:
        if probe is not None:
            probe.stop()
        if wm_proc is not None:
            _stop(wm_proc)
        server.stop()
        shutil.rmtree(scratch, ignore_errors=True)

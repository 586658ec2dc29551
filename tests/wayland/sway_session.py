"""A private headless sway for tests: its own runtime directory, run as an unprivileged user when
the tests run as root (sway refuses to run as root), with one virtual output of a given size and
scale, and the tests' own virtual keyboard and pointer (wayland-input) for the whole session.
Every process is started here and stopped here by its PID."""

import glob
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
from wayland_programs import InputCommands, end_program

NOBODY = 65534


class Sway(InputCommands):
    def __init__(self, input_path, size=(1024, 768), scale=1, config=""):
        self.size = size
        self.scale = scale
        self.dir = tempfile.mkdtemp(prefix="sway-session-")
        with open(os.path.join(self.dir, "sway.conf"), "w") as f:
            f.write(f"output HEADLESS-1 resolution {size[0]}x{size[1]} scale {scale}\n"
                    "xwayland disable\n"
                    "default_border normal\n" + config)
        as_user = []
        if os.getuid() == 0:
            for path in (self.dir, os.path.join(self.dir, "sway.conf")):
                os.chown(path, NOBODY, NOBODY)
            as_user = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]
        os.chmod(self.dir, 0o700)
        env = {"PATH": os.environ.get("PATH", ""), "HOME": self.dir, "XDG_RUNTIME_DIR": self.dir,
               "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
        self.log = open(os.path.join(self.dir, "sway.log"), "w")
        self.proc = subprocess.Popen(as_user + ["sway", "-c", os.path.join(self.dir, "sway.conf")], env=env,
                                     stdout=self.log, stderr=subprocess.STDOUT)
        self.pid = self.proc.pid
        deadline = time.monotonic() + 20
        while not (self._socket() and self._ipc()):
            if self.proc.poll() is not None or time.monotonic() > deadline:
                self.input = None
                self.stop()
                raise RuntimeError("sway did not start")
            time.sleep(0.05)
        logical = (size[0] // scale, size[1] // scale)
        self._start_input(input_path, self._socket(), logical)
        # Away from every window: sway draws the cursor, and a window's hover would change it.
        self.do(f"move {logical[0] - 1} {logical[1] - 1}")

    def _socket(self):
        names = [n for n in os.listdir(self.dir) if n.startswith("wayland-") and not n.endswith(".lock")]
        return names[0] if names else None

    def _ipc(self):
        found = glob.glob(os.path.join(self.dir, "sway-ipc.*.sock"))
        return found[0] if found else None

    def activation_token(self):
        """A token for activating a window, as a launcher asks the compositor for one."""
        self.input.stdin.write("token\n")
        answer = self._answer(10)
        if not answer.startswith("ok "):
            raise RuntimeError(f"wayland-input: token: {answer}")
        return answer[3:]

    def swaymsg(self, *args):
        out = subprocess.run(["swaymsg", "-s", self._ipc(), *args], capture_output=True, text=True, timeout=10)
        return out.stdout

    def views(self):
        """Every window sway manages, as its tree describes it."""
        found = []

        def walk(node):
            if node.get("type") in ("con", "floating_con") and (node.get("app_id") or node.get("window")):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(json.loads(self.swaymsg("-t", "get_tree")))
        return found

    def wait_for_view(self, app_id, timeout=10, focused=True):
        """The window of that app id once sway shows it (and, unless told otherwise, once it has
        the focus)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for view in self.views():
                if view.get("app_id") == app_id and (view.get("focused") or not focused):
                    return view
            time.sleep(0.02)
        return None

    def screenshot(self, path, x, y, width, height):
        """The output's pixels in the given logical rectangle (at the output's scale)."""
        subprocess.run(["grim", "-g", f"{x},{y} {width}x{height}", path], env=self.env, check=True, timeout=20)

    def kill(self):
        """Ends the compositor at once, as a crash would."""
        if self.proc.poll() is None:
            os.kill(self.pid, signal.SIGKILL)
            self.proc.wait()

    def stop(self):
        if self.input is not None:
            self.input.stdin.close()
            end_program(self.input)
            self.input.stdout.close()
        end_program(self.proc)
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)

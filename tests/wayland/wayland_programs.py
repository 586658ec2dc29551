"""What the Wayland end-to-end tests share, whatever the compositor: ending a program they
started, the notice run as the tests run it, the commands of the wayland-input helper that
stands for the user's keyboard and pointer, and cursor files whose images say which was shown."""

import os
import select
import struct
import subprocess


def end_program(proc, timeout=5):
    """Ends a program of the session: TERM, then KILL if it is still there after `timeout`."""
    if proc is not None and proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def notice_snapshot(bin_dir, folder, dpi=96):
    """The path of notice-snapshot's picture at `dpi` in `folder`, taken the first time it is asked for."""
    path = os.path.join(folder, f"expected-{dpi}.png")
    if not os.path.exists(path):
        subprocess.run([os.path.join(bin_dir, "notice-snapshot"), path, "--dpi", str(dpi)], check=True,
                       capture_output=True)
    return path


def write_cursor(path, images):
    """One Xcursor file: an opaque image of one colour for each size in `images` (side: colour), its
    hot spot at its top left."""
    image_type = 0xFFFD0002
    header = struct.pack("<4sIII", b"Xcur", 16, 0x10000, len(images))
    toc, chunks, at = b"", b"", 16 + 12 * len(images)
    for side, (r, g, b) in images.items():
        pixel = struct.pack("<I", 0xFF000000 | r << 16 | g << 8 | b)
        toc += struct.pack("<III", image_type, side, at)
        chunk = struct.pack("<IIIIIIIII", 36, image_type, side, 1, side, side, 0, 0, 0) + pixel * (side * side)
        chunks += chunk
        at += len(chunk)
    with open(path, "wb") as f:
        f.write(header + toc + chunks)


class Notice:
    """A program (the notice, or another name of it) shown on the session's display."""

    def __init__(self, session, program, env_changes=None):
        env = dict(session.env)
        # A sanitizer build's settings reach the program; the suppressions it used are not listed
        # on stderr, which must stay empty.
        for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if key in os.environ:
                env[key] = os.environ[key]
        env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"), "print_suppressions=0"]))
        # A change to None takes the variable away.
        env.update(env_changes or {})
        env = {k: v for k, v in env.items() if v is not None}
        self.proc = subprocess.Popen([program], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def wait(self, timeout=10):
        """Its status and stderr once it has ended; (None, "") if it is still running after `timeout`."""
        try:
            _, err = self.proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None, ""
        return self.proc.returncode, err

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.communicate()


class InputCommands:
    """For a session whose `input` is a running wayland-input: one command at a time."""

    def _start_input(self, input_path, display, size):
        """The session's environment for clients of the compositor on `display` (in the session's
        runtime directory), and wayland-input started in it for an output of `size` logical pixels.
        A failed start stops the whole session: nothing of it outlives the failure."""
        self.env = {"PATH": os.environ.get("PATH", ""), "HOME": os.environ.get("HOME", "/root"),
                    "XDG_RUNTIME_DIR": self.dir, "WAYLAND_DISPLAY": display}
        self.input = None
        try:
            self.input = subprocess.Popen([input_path, str(size[0]), str(size[1])], env=self.env,
                                          stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
            if self._answer(10) != "ready":
                raise RuntimeError("wayland-input did not start")
        except BaseException:
            self.stop()
            raise

    def _answer(self, timeout):
        if not select.select([self.input.stdout], [], [], timeout)[0]:
            raise RuntimeError("wayland-input did not answer")
        return self.input.stdout.readline().strip()

    def do(self, command):
        """One wayland-input command; returns once the compositor has handled it."""
        self.input.stdin.write(command + "\n")
        answer = self._answer(10)
        if answer != "ok":
            raise RuntimeError(f"wayland-input: {command}: {answer}")

#!/usr/bin/env python3
"""Startup benchmark under Xvfb: for a given program, and interleaved with it xmessage and
zenity --warning showing a similar text, the time from exec to the window being mapped and to
its first frame being drawn, the peak resident memory, and the CPU time used in idle seconds
afterwards. Prints the medians and each program's ratio to the given one.

The window is watched with X events by tests/x11's x11-probe (SubstructureNotify on the root,
then MapNotify and Damage on the new window), not by polling. "First frame" is the last damage
before the window has stayed unchanged for --quiet seconds: a toolkit may draw in several passes,
and the frame counts when it is complete.

    bench/startup.py --program build/release/bin/notice --probe build/release/bin/x11-probe

With --resource-bytes N the root window first gets a resource database (RESOURCE_MANAGER) of
about N bytes, such as a desktop that loads every program's defaults into it publishes, with the
Xft settings among its last lines.

With --accessibility-bus the desktop has a session bus and an accessibility bus, at-spi2-core's
(run it with Debian's /usr/bin/python3, which has dbus-python), and every program is told the
session bus; --also PATH measures another build of the program, interleaved with the first.

With --floor PATH the floor program (bench/xcb_floor.c, built as xcb-floor: one window, one image
put, on libxcb alone) is measured in the same rounds, and each program's times and memory are
also given as multiples of the floor's.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "x11"))
from x11_session import Probe, Xvfb  # noqa: E402

TEXT = "The disk is almost full. Old files can be removed to make room."


def per_thread(pid, file, read):
    """`read` of /proc/PID/task/TID/`file` for each thread alive now."""
    values = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/{file}", encoding="ascii") as f:
                values[tid] = read(f.read())
        except OSError:
            pass  # the thread ended meanwhile
    return values


def cpu_ns(text):
    # schedstat counts nanoseconds on the CPU; stat's utime and stime only whole clock ticks.
    return int(text.split()[0])


def voluntary_switches(text):
    # Each voluntary context switch is a sleep that ended: a wakeup.
    return next(int(line.split()[1]) for line in text.splitlines() if line.startswith("voluntary_ctxt_switches:"))


def growth(before, after):
    """What the threads that lived through the whole interval added."""
    return sum(after[t] - before[t] for t in before.keys() & after.keys())


def peak_rss_mib(pid):
    with open(f"/proc/{pid}/status", encoding="ascii") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def resource_database(size):
    """About `size` bytes of resources for many programs and widgets, as xrdb writes them."""
    lines = ["Xft.dpi:\t96", "Xft.antialias:\t1"]
    total, i = 0, 0
    while total < size:
        line = f"App{i % 97}*panel{i % 13}.Button{i}.background:\t#{(i * 2654435761) & 0xFFFFFF:06x}"
        lines.append(line)
        total += len(line) + 1
        i += 1
    lines += ["Xft.hintstyle:\thintslight", "Xft.dpi:\t96"]
    return "\n".join(lines) + "\n"


def measure(name, command, display, probe_path, quiet, idle, desktop_env):
    probe = Probe(probe_path, display)
    home = tempfile.mkdtemp(prefix="startup-home-")
    env = {"DISPLAY": display, "HOME": home, "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    env.update(desktop_env)
    try:
        start = time.monotonic()  # the probe stamps its events with the same clock
        proc = subprocess.Popen(command, env=env, cwd=home, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            window = probe.ask("window any 30", timeout=40)
            settled = probe.ask(f"settle {window['window']} {quiet} 30", timeout=40)
            cpu_before = per_thread(proc.pid, "schedstat", cpu_ns)
            woken_before = per_thread(proc.pid, "status", voluntary_switches)
            time.sleep(idle)
            cpu_idle = growth(cpu_before, per_thread(proc.pid, "schedstat", cpu_ns)) / 1e9
            woken = growth(woken_before, per_thread(proc.pid, "status", voluntary_switches))
            peak = peak_rss_mib(proc.pid)
        finally:
            proc.terminate()
            # The whole life's CPU time, every thread's (those that ended too), from the kernel.
            usage = None
            deadline = time.monotonic() + 5
            while usage is None and time.monotonic() < deadline:
                pid, _, usage = os.wait4(proc.pid, os.WNOHANG)
                if pid == 0:
                    usage = None
                    time.sleep(0.01)
            if usage is None:
                proc.kill()
                _, _, usage = os.wait4(proc.pid, 0)
            proc.returncode = 0  # reaped here
        return {"map": (window["map_time"] - start) * 1000,
                "frame": (settled["last_damage"] - start) * 1000,
                "rss": peak, "idle_cpu": cpu_idle * 1000, "wakeups": woken,
                "cpu": (usage.ru_utime + usage.ru_stime) * 1000}
    finally:
        probe.stop()
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the program to measure")
    parser.add_argument("--probe", required=True, help="the x11-probe helper (built in tests/x11)")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--idle", type=float, default=10.0, help="idle seconds whose CPU time is counted")
    parser.add_argument("--quiet", type=float, default=0.5, help="seconds without drawing that end a frame")
    parser.add_argument("--no-others", action="store_true", help="measure the program alone")
    parser.add_argument("--resource-bytes", type=int, default=0,
                        help="give the desktop a resource database of about this many bytes")
    parser.add_argument("--accessibility-bus", action="store_true",
                        help="run a session bus and the desktop's accessibility bus (at-spi2-core)")
    parser.add_argument("--also", action="append", default=[], help="another build of the program to measure")
    parser.add_argument("--floor", help="the floor program (xcb-floor), measured in the same rounds")
    args = parser.parse_args()

    programs = {os.path.basename(args.program): [os.path.abspath(args.program)]}
    for other in args.also:
        programs[other] = [os.path.abspath(other)]
    if args.floor:
        programs["floor"] = [os.path.abspath(args.floor)]
    if not args.no_others:
        programs["xmessage"] = ["xmessage", "-center", TEXT]
        programs["zenity --warning"] = ["zenity", "--warning", "--title=Warning", f"--text={TEXT}"]

    server = Xvfb()
    results = {name: [] for name in programs}
    desktop = None
    scratch = tempfile.mkdtemp(prefix="startup-desktop-")
    try:
        desktop_env = {}
        if args.accessibility_bus:
            sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "accessibility"))
            from a11y_desktop import Desktop  # dbus-python: Debian's own Python
            desktop = Desktop(server.display, scratch)
            desktop_env = {k: desktop.env[k] for k in ("DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")}
        if args.resource_bytes > 0:
            with tempfile.NamedTemporaryFile("w", suffix=".xrdb") as db:
                db.write(resource_database(args.resource_bytes))
                db.flush()
                probe = Probe(args.probe, server.display)
                try:
                    print(f"resource database: {probe.ask(f'set-root RESOURCE_MANAGER {db.name}')['bytes']} bytes",
                          file=sys.stderr)
                finally:
                    probe.stop()
        for run in range(args.runs):
            for name, command in programs.items():  # interleaved: drift hits every program alike
                r = measure(name, command, server.display, args.probe, args.quiet, args.idle, desktop_env)
                results[name].append(r)
                print(f"run {run + 1}/{args.runs} {name}: map {r['map']:.1f} ms, frame {r['frame']:.1f} ms, "
                      f"peak {r['rss']:.1f} MiB, idle CPU {r['idle_cpu']:.2f} ms, {r['wakeups']} wakeups, "
                      f"CPU {r['cpu']:.1f} ms",
                      file=sys.stderr)
    finally:
        if desktop is not None:
            desktop.stop()
        server.stop()
        shutil.rmtree(scratch, ignore_errors=True)

    columns = (("map", "mapped (ms)"), ("frame", "first frame (ms)"), ("rss", "peak RSS (MiB)"),
               ("idle_cpu", f"CPU, {args.idle:g} s idle (ms)"), ("wakeups", f"wakeups, {args.idle:g} s idle"),
               ("cpu", "CPU, whole run (ms)"))
    medians = {name: {key: statistics.median(r[key] for r in rs) for key, _ in columns}
               for name, rs in results.items()}
    reference = medians[next(iter(programs))]
    width = max(len(n) for n in programs) + 2
    print(f"Medians of {args.runs} interleaved runs under Xvfb (ratio to {next(iter(programs))}):")
    print("program".ljust(width) + "".join(title.rjust(26) for _, title in columns))
    for name, m in medians.items():
        cells = []
        for key, _ in columns:
            ratio = f"x{m[key] / reference[key]:5.2f}" if reference[key] > 0 else "  -   "
            cells.append(f"{m[key]:9.2f} ({ratio})".rjust(26))
        print(name.ljust(width) + "".join(cells))
    if args.floor:
        floor = medians["floor"]
        print("As multiples of the floor:")
        for name, m in medians.items():
            print(name.ljust(width) + "".join(
                (f"x{m[key] / floor[key]:5.2f}" if floor[key] > 0 else "-").rjust(26) for key in ("map", "frame", "rss")))


if __name__ == "__main__":
    main()

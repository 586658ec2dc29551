#!/usr/bin/env python3
"""Where a program's start goes, in counts that do not depend on how loaded the machine is, beside
the floor program's (bench/xcb_floor.c): under Xvfb, for each program,

- with bench/startup_counter.c preloaded (compiled here with cc), at the first image put, that is
  the first frame going to the server: the CPU time, the page faults and the shared objects mapped
  so far; before it, the glyphs FreeType loaded and rendered, the pixels put, and the waits for the
  server's answer that were round trips (libxcb had to poll for the answer). Medians of --runs
  interleaved runs; the preloaded counter itself is one more object with a few relocations, the
  same for every program;
- without it, once each: the loader's relocation figures (LD_DEBUG=statistics), its symbol
  lookups by the object that asked (LD_DEBUG=bindings, until the frame has settled), the objects
  loaded before main and those opened later (LD_DEBUG=files), and the memory once the frame has
  settled, peak and by mapping (/proc/PID/smaps), with the whole run's CPU time and page faults
  (getrusage of the ended program) over the runs.

    bench/startup_breakdown.py --program build/release/bin/notice --floor build/release/bin/xcb-floor \\
        --probe build/release/bin/x11-probe --display :20

The X server is started on --display (a free number of your own) and stopped at the end.
"""

import argparse
import collections
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "x11"))
from x11_session import Probe  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def start_xvfb(display):
    number = display.lstrip(":")
    proc = subprocess.Popen(["Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while not os.path.exists(f"/tmp/.X11-unix/X{number}"):
        if proc.poll() is not None or time.monotonic() > deadline:
            raise RuntimeError(f"Xvfb did not start on {display} (is the number taken?)")
        time.sleep(0.05)
    return proc


def build_counter(directory):
    path = os.path.join(directory, "startup-counter.so")
    subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", path, os.path.join(HERE, "startup_counter.c"), "-ldl"],
                   check=True)
    return path


def run_once(command, display, probe_path, quiet, extra_env, at_settle=None):
    """Runs `command` until its window's first frame has settled, calls at_settle(pid), ends it
    and returns the kernel's rusage of the whole run."""
    probe = Probe(probe_path, display)
    home = tempfile.mkdtemp(prefix="startup-home-")
    env = {"DISPLAY": display, "HOME": home, "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    env.update(extra_env)
    try:
        proc = subprocess.Popen(command, env=env, cwd=home, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            window = probe.ask("window any 30", timeout=40)
            probe.ask(f"settle {window['window']} {quiet} 30", timeout=40)
            if at_settle:
                at_settle(proc.pid)
        finally:
            proc.send_signal(signal.SIGTERM)
            _, _, usage = os.wait4(proc.pid, 0)
            proc.returncode = 0  # reaped here
        return usage
    finally:
        probe.stop()
        shutil.rmtree(home, ignore_errors=True)


def counted_run(command, display, probe_path, quiet, counter):
    log = tempfile.NamedTemporaryFile(prefix="startup-counter-", suffix=".log", delete=False)
    log.close()
    os.unlink(log.name)
    start = time.monotonic_ns()
    usage = run_once(command, display, probe_path, quiet, {"LD_PRELOAD": counter, "STARTUP_COUNTER_LOG": log.name})
    with open(log.name, encoding="utf-8") as f:
        events = [line.split() for line in f]
    os.unlink(log.name)
    frame = next(e for e in events if e[1] == "frame")
    frame_time = int(frame[0])
    before = [e for e in events if int(e[0]) <= frame_time]
    fields = dict(kv.split("=") for kv in frame[2:])
    waits = [e for e in before if e[1] == "wait"]
    return {
        "to first put (ms, wall)": (frame_time - start) / 1e6,
        "CPU to first put (ms)": int(fields["cpu_ns"]) / 1e6,
        "page faults to first put": int(fields["minflt"]) + int(fields["majflt"]),
        "objects mapped at first put": int(fields["objects"]),
        "glyphs loaded before": sum(e[1] == "glyph_load" for e in before),
        "  of them by FreeType itself": sum(e[1] == "glyph_load" and e[3] != "depth=0" for e in before),
        "  ms in the outermost loads": sum(int(e[4][3:]) for e in before if e[1] == "glyph_load" and e[3] == "depth=0")
        / 1000,
        "  ms rendering": sum(int(e[2][3:]) for e in before if e[1] == "glyph_render") / 1000,
        "distinct glyphs loaded before": len({e[2] for e in before if e[1] == "glyph_load"}),
        "glyphs rendered before": sum(e[1] == "glyph_render" for e in before),
        "faces opened before": sum(e[1] == "face" for e in before),
        "pixels put in the run": sum(int(e[3]) * int(e[4]) for e in events if e[1] == "put"),
        "image puts in the run": sum(e[1] == "put" for e in events),
        "bytes in large copies before": int(fields["copied"]),
        "reply waits before": len(waits),
        "waits that read the socket before": sum(int(e[3].split("=")[1]) > 0 for e in waits),
        "own polls before": sum(e[1] == "poll" for e in before),
        "CPU, whole run (ms)": (usage.ru_utime + usage.ru_stime) * 1000,
        "page faults, whole run": usage.ru_minflt + usage.ru_majflt,
    }, [(e[5].split("=", 1)[1], int(e[4].split("=")[1])) for e in waits if int(e[3].split("=")[1]) > 0]


def function_at(program, caller):
    """The program's function at object+offset, by its symbol table (addr2line), else as given."""
    obj, plus, offset = caller.partition("+")
    if not plus or obj != os.path.basename(program):
        return caller
    found = subprocess.run(["addr2line", "-f", "-C", "-e", program, offset], capture_output=True, text=True)
    name = found.stdout.splitlines()[0] if found.returncode == 0 and found.stdout else "??"
    return caller if name == "??" else f"{name} ({caller})"


def faults_by_mapping(command, display, probe_path, quiet, counter, scratch):
    """The page faults taken before the first put, by the mapping they fell in: one run under
    `perf record` (software event page-faults, every one, stamped with CLOCK_MONOTONIC), cut at the
    counter's first put. Pages populated by the program (MAP_POPULATE) take no fault and are not
    here, where getrusage counts them."""
    data = os.path.join(scratch, "faults.data")
    log = os.path.join(scratch, "faults.log")
    perf = ["perf", "record", "-q", "-e", "page-faults", "-c", "1", "-d", "-k", "CLOCK_MONOTONIC", "-o", data, "--"]
    run_once(perf + command, display, probe_path, quiet, {"LD_PRELOAD": counter, "STARTUP_COUNTER_LOG": log})
    with open(log, encoding="utf-8") as f:
        frame_ns = next(int(line.split()[0]) for line in f if line.split()[1] == "frame")
    os.unlink(log)
    report = subprocess.run(["perf", "report", "-i", data, "--stdio", "--mem-mode", "--sort", "dso_daddr", "-F",
                             "sample,dso_daddr", "--time", f",{frame_ns // 10**9}.{frame_ns % 10**9 // 1000:06d}"],
                            capture_output=True, text=True, check=True)
    os.unlink(data)
    counts = collections.Counter()
    for line in report.stdout.splitlines():
        parts = line.split()
        if len(parts) == 2 and parts[0].isdigit():
            counts[parts[1]] += int(parts[0])
    return counts


def load_alone(command):
    """Loading and ending with no display to go to: the loader's and the libraries' share."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": "/nonexistent"}
    proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, _, usage = os.wait4(proc.pid, 0)
    proc.returncode = 0
    return {"CPU, load alone (ms)": (usage.ru_utime + usage.ru_stime) * 1000,
            "page faults, load alone": usage.ru_minflt + usage.ru_majflt}


def loader_figures(command, display, probe_path, quiet, smaps):
    """One run each with LD_DEBUG=statistics, bindings and files; the last also reads the memory."""
    figures = {}
    with tempfile.TemporaryDirectory(prefix="startup-ld-") as scratch:
        for what in ("statistics", "bindings", "files"):
            out = os.path.join(scratch, what)
            run_once(command, display, probe_path, quiet, {"LD_DEBUG": what, "LD_DEBUG_OUTPUT": out},
                     at_settle=smaps if what == "files" else None)
            text = "".join(open(os.path.join(scratch, name), encoding="utf-8", errors="replace").read()
                           for name in os.listdir(scratch) if name.startswith(what + "."))
            figures[what] = text
    stats = {}
    for key, pattern in (("symbol relocations", r"number of relocations:\s+(\d+)"),
                         ("relocations from cache", r"number of relocations from cache:\s+(\d+)"),
                         ("relative relocations", r"number of relative relocations:\s+(\d+)"),
                         ("loader cycles", r"total startup time in dynamic loader:\s+(\d+) cycles"),
                         ("relocation cycles", r"time needed for relocation:\s+(\d+) cycles")):
        found = re.findall(pattern, figures["statistics"])
        stats[key] = int(found[0]) if found else None
    by_object = collections.Counter()
    for m in re.finditer(r"binding file (\S+) \[\d+\] to \S+ \[\d+\]: normal symbol", figures["bindings"]):
        by_object[os.path.basename(m.group(1)) or "(program)"] += 1
    # Everything loaded before control passes to the program is loaded at start; later, by dlopen,
    # with whatever that needs in turn.
    before_main, _, after_main = figures["files"].partition("transferring control")
    at_start = re.findall(r"file=(\S+) \[\d+\];\s+needed by", before_main)
    later = re.findall(r"file=(\S+) \[\d+\];\s+(?:needed|dynamically loaded) by", after_main)
    return stats, by_object, list(dict.fromkeys(at_start)), list(dict.fromkeys(later))


def memory(pid):
    """Peak RSS, RSS and PSS now, and RSS by what is mapped (file name, or the kind of anonymous memory)."""
    with open(f"/proc/{pid}/status", encoding="ascii") as f:
        peak = next(int(line.split()[1]) for line in f if line.startswith("VmHWM:"))
    by_mapping = collections.Counter()
    totals = collections.Counter()
    name = None
    with open(f"/proc/{pid}/smaps", encoding="utf-8", errors="replace") as f:
        for line in f:
            parts = line.split()
            if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
                path = parts[5] if len(parts) > 5 else "[anonymous]"
                if path.startswith("/SYSV"):
                    path = "[shared memory]"
                name = os.path.basename(path)
            elif parts and parts[0] in ("Rss:", "Pss:"):
                totals[parts[0]] += int(parts[1])
                if parts[0] == "Rss:":
                    by_mapping[name] += int(parts[1])
    return {"peak": peak, "rss": totals["Rss:"], "pss": totals["Pss:"], "by_mapping": by_mapping}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--floor", required=True, help="xcb-floor (bench/xcb_floor.c)")
    parser.add_argument("--probe", required=True, help="the x11-probe helper (built in tests/x11)")
    parser.add_argument("--display", default=":20", help="a free X display number for the Xvfb started here")
    parser.add_argument("--also", action="append", default=[], help="another build to measure in the same rounds")
    parser.add_argument("--runs", type=int, default=21)
    parser.add_argument("--quiet", type=float, default=0.3, help="seconds without drawing that end a frame")
    args = parser.parse_args()

    programs = {os.path.basename(args.program): [os.path.abspath(args.program)]}
    for other in args.also:
        programs[os.path.relpath(other)] = [os.path.abspath(other)]
    programs["floor"] = [os.path.abspath(args.floor)]
    scratch = tempfile.mkdtemp(prefix="startup-breakdown-")
    server = start_xvfb(args.display)
    try:
        counter = build_counter(scratch)
        runs = {name: [] for name in programs}
        trips = {name: collections.Counter() for name in programs}
        trip_us = {name: [] for name in programs}
        for run in range(args.runs):
            for name, command in programs.items():  # interleaved: drift hits both alike
                figures, callers = counted_run(command, args.display, args.probe, args.quiet, counter)
                figures.update(load_alone(command))
                runs[name].append(figures)
                trips[name].update(caller for caller, _ in callers)
                trip_us[name].extend(us for _, us in callers)
            print(f"run {run + 1}/{args.runs}", file=sys.stderr)
        print(f"Medians of {args.runs} interleaved runs under Xvfb, counter preloaded:")
        keys = list(runs[next(iter(programs))][0])
        width = max(14, *(len(name) + 2 for name in programs))
        print("".ljust(34) + "".join(name.rjust(width) for name in programs))
        for key in keys:
            print(key.ljust(34) + "".join(f"{statistics.median(r[key] for r in runs[name]):{width}.2f}"
                                          for name in programs))

        for name, command in programs.items():
            print(f"{name}: trips to the server before the first put, {statistics.median(trip_us[name]):.0f} us "
                  f"each (median wall time, all runs), by the function that waited (a run's mean):")
            for caller, n in trips[name].most_common():
                print(f"    {n / args.runs:5.2f}  {function_at(command[0], caller)}")
        for name, command in programs.items():
            faults = faults_by_mapping(command, args.display, args.probe, args.quiet, counter, scratch)
            print(f"\n{name}: page faults before the first put by mapping (perf, one run, {sum(faults.values())}):")
            for mapping, n in faults.most_common():
                print(f"    {n:6d}  {mapping}")
        for name, command in programs.items():
            seen = {}
            stats, by_object, at_start, later = loader_figures(command, args.display, args.probe, args.quiet,
                                                               lambda pid: seen.update(memory(pid)))
            print(f"\n{name}: loader (LD_DEBUG=statistics): {stats}")
            print(f"{name}: objects loaded before main ({len(at_start)}): {' '.join(map(os.path.basename, at_start))}")
            print(f"{name}: opened later ({len(later)}): {' '.join(map(os.path.basename, later))}")
            print(f"{name}: symbol lookups by the object that asked (LD_DEBUG=bindings, {sum(by_object.values())}):")
            for obj, n in by_object.most_common():
                print(f"    {n:6d}  {obj}")
            print(f"{name}: memory at settle: peak {seen['peak'] / 1024:.2f} MiB, RSS {seen['rss'] / 1024:.2f} MiB, "
                  f"PSS {seen['pss'] / 1024:.2f} MiB; RSS by mapping (KiB):")
            for mapping, kib in seen["by_mapping"].most_common():
                if kib:
                    print(f"    {kib:6d}  {mapping}")
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()

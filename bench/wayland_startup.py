#!/usr/bin/env python3
"""Startup benchmark under a private headless sway: the time from exec to the program's window
being mapped by the compositor (its first buffer committed: sway's "new" window event, watched
through its IPC as it happens, not by polling), and the peak resident memory, the CPU time and the
page faults at that event, for the notice and,
interleaved with it, a bare Wayland client (bench/wayland/bare_client.cpp: one wl_shm buffer of
450 x 284 in an xdg_toplevel "Warning", one commit), the floor any Wayland program stands on.
Prints the medians and the notice's ratio to the floor.

    bench/wayland_startup.py --program build/release/bin/notice \\
        --floor build/release/bin/bare-wayland-client --input build/release/bin/wayland-input
"""

import argparse
import json
import os
import select
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "wayland"))
from sway_session import Sway  # noqa: E402


class WindowEvents:
    """sway's window events, one JSON object after another on swaymsg's output."""

    def __init__(self, sway):
        self.proc = subprocess.Popen(["swaymsg", "-s", sway._ipc(), "-m", "-r", "-t", "subscribe", '["window"]'],
                                     stdout=subprocess.PIPE, text=True)
        self.buffer = ""
        self.decoder = json.JSONDecoder()

    def next(self, timeout):
        deadline = time.monotonic() + timeout
        while True:
            text = self.buffer.lstrip()
            if text:
                try:
                    event, end = self.decoder.raw_decode(text)
                    self.buffer = text[end:]
                    return event, time.monotonic()
                except json.JSONDecodeError:
                    pass
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.proc.stdout], [], [], left)[0]:
                raise RuntimeError("no window event")
            self.buffer += os.read(self.proc.stdout.fileno(), 65536).decode()

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


def one_run(sway, events, program):
    start = time.monotonic()
    proc = subprocess.Popen([program], env=sway.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while True:
        event, when = events.next(10)
        if event.get("change") == "new":
            break
    mapped = when - start
    # The CPU the program has used and the page faults it has taken, read as soon as the event is
    # seen: counts that the machine's load changes far less than the wall time (the program may
    # have gone on a little past its first buffer by then, alike for every program).
    cpu = 0
    for task in os.listdir(f"/proc/{proc.pid}/task"):
        with open(f"/proc/{proc.pid}/task/{task}/schedstat", encoding="ascii") as f:
            cpu += int(f.read().split()[0])
    with open(f"/proc/{proc.pid}/stat", encoding="ascii") as f:
        faults = int(f.read().rsplit(")", 1)[1].split()[7])
    # The high-water mark of the program's own memory (the child's rusage would count the Python
    # it was forked from).
    with open(f"/proc/{proc.pid}/status", encoding="ascii") as f:
        peak = next(int(line.split()[1]) for line in f if line.startswith("VmHWM:"))
    sway.swaymsg(f"[pid={proc.pid}]", "kill")
    proc.wait()
    while True:  # the close, so that the next run starts on a quiet desktop
        event, _ = events.next(10)
        if event.get("change") == "close":
            break
    return mapped * 1000, peak / 1024, cpu / 1e6, faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--input", required=True, help="tests/wayland's wayland-input")
    parser.add_argument("--also", action="append", default=[], help="another build of the program to measure")
    parser.add_argument("--runs", type=int, default=9)
    args = parser.parse_args()
    sway = Sway(args.input)
    events = WindowEvents(sway)
    results = {p: [] for p in [args.program] + args.also + [args.floor]}
    try:
        for _ in range(args.runs):
            for program in results:  # interleaved: drift hits every program alike
                results[program].append(one_run(sway, events, program))
    finally:
        events.stop()
        sway.stop()
    medians = {p: tuple(statistics.median(r[i] for r in runs) for i in range(4)) for p, runs in results.items()}
    base = medians[args.floor]
    print(f"medians of {args.runs} interleaved runs under headless sway")
    print("| program | mapped (first buffer) | peak RSS | CPU by then | page faults by then |")
    print("|---|---|---|---|---|")
    names = [os.path.basename(p) for p in medians]
    for program, (mapped, rss, cpu, faults) in medians.items():
        name = os.path.basename(program) if names.count(os.path.basename(program)) == 1 else program
        print(f"| `{name}` | {mapped:.1f} ms (x{mapped / base[0]:.2f}) | "
              f"{rss:.1f} MiB (x{rss / base[1]:.2f}) | {cpu:.1f} ms (x{cpu / base[2]:.2f}) | {faults:.0f} |")


if __name__ == "__main__":
    main()

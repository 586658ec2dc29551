#!/usr/bin/env python3
"""What floods from another client cost the program under Xvfb, measured on the real binary: a
burst of _NET_WM_PING messages (each with a time of its own) and a burst of key map changes, sent
by tests/x11's x11-probe as fast as the server takes them.

For pings: the resident and peak memory after each of --rounds bursts of --pings messages. For key
map changes: the program's CPU time during a burst of --remaps changes, and the time from an
Escape pressed right after the burst to the program's end.

    bench/floods.py --program build/release/bin/notice --probe build/release/bin/x11-probe
"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "x11"))
from x11_session import session  # noqa: E402


def memory(pid):
    fields = dict(line.split(":", 1) for line in open(f"/proc/{pid}/status", encoding="ascii") if ":" in line)
    return fields["VmRSS"].strip(), fields["VmHWM"].strip()


def cpu_seconds(pid):
    fields = open(f"/proc/{pid}/stat", encoding="ascii").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def started(args, server, probe):
    proc = subprocess.Popen([args.program], env={"DISPLAY": server.display, "HOME": "/tmp"})
    window = probe.ask(f"window {proc.pid} 10")["window"]
    probe.ask(f"focus {window} 10")
    probe.ask(f"settle {window} 0.3")
    return proc, window


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--pings", type=int, default=1_000_000)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--remaps", type=int, default=30_000)
    args = parser.parse_args()
    with session(args.probe) as (server, probe):
        proc, window = started(args, server, probe)
        print(f"pings: before, RSS {memory(proc.pid)[0]}")
        for r in range(args.rounds):
            answer = probe.ask(f"ping-flood {window} {args.pings} 300", timeout=600)
            rss, peak = memory(proc.pid)
            print(f"pings: after burst {r + 1} of {args.pings}, last answered {answer['answered']}, "
                  f"RSS {rss}, peak {peak}")
        proc.kill()
        proc.wait()
    with session(args.probe) as (server, probe):
        proc, window = started(args, server, probe)
        before = cpu_seconds(proc.pid)
        sent = probe.ask(f"remap {args.remaps}", timeout=600)["seconds"]
        during = cpu_seconds(proc.pid) - before
        pressed = time.monotonic()
        probe.ask("key Escape")
        os.waitpid(proc.pid, 0)
        print(f"key map: {args.remaps} changes sent in {sent:.2f} s, program CPU during them {during:.2f} s, "
              f"Escape to end {1000 * (time.monotonic() - pressed):.0f} ms")


if __name__ == "__main__":
    main()

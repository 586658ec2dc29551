#!/usr/bin/python3
"""Key-to-effect latency of the notice under Xvfb with openbox: the time from Return typed into the
notice (XTest, through tests/x11's x11-probe) to its window being unmapped, with no accessibility
bus, with the desktop's accessibility bus but no screen reader, and with Orca running (every key
then goes to Orca through the registry before the notice acts on it). Prints each case's median
and spread over the runs. Run it with Debian's /usr/bin/python3 (it has dbus-python).

    bench/key_latency.py --notice build/release/bin/notice --probe build/release/bin/x11-probe"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "accessibility"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "x11"))
from a11y_desktop import Desktop  # noqa: E402
from orca_e2e_test import Orca  # noqa: E402
from x11_session import session  # noqa: E402


def one_run(notice, probe, env, orca):
    before = len(orca.speech()) if orca else 0
    proc = subprocess.Popen([notice], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = probe.ask(f"window {proc.pid} 10")["window"]
        if orca:
            # Orca has read the notice: it is listening, and its keys go through it.
            orca.wait_for(before, "Next > push button")
        else:
            probe.ask(f"focus {window} 10")
        probe.ask(f"settle {window} 0.3 10")
        start = time.monotonic()
        probe.ask("key Return")
        gone = probe.ask(f"wait-unmapped {window} 10")["ok"]
        took = time.monotonic() - start
        proc.wait(10)
        return took if gone else None
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--notice", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--runs", type=int, default=15)
    args = parser.parse_args()
    notice = os.path.abspath(args.notice)
    for case in ("no accessibility bus", "accessibility bus, no reader", "Orca running"):
        scratch = tempfile.mkdtemp(prefix="key-latency-")
        try:
            with session(os.path.abspath(args.probe), wm="openbox") as (server, probe):
                desktop = Desktop(server.display, scratch, launch=case != "no accessibility bus")
                orca = None
                try:
                    env = dict(desktop.env)
                    if case == "no accessibility bus":
                        env.pop("DBUS_SESSION_BUS_ADDRESS")
                    if case == "Orca running":
                        orca = Orca(desktop, scratch)
                        orca.wait_for(0, "Screen reader on", 60)
                    times = [t for t in (one_run(notice, probe, env, orca) for _ in range(args.runs)) if t is not None]
                finally:
                    if orca:
                        orca.stop()
                    desktop.stop()
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
        ms = sorted(t * 1000 for t in times)
        print(f"{case:32s} median {statistics.median(ms):6.1f} ms   min {ms[0]:6.1f}   max {ms[-1]:6.1f}   "
              f"({len(ms)} of {args.runs} runs)")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The tests that run on both platforms (tests/portable), built for Windows, run on the real
platform: portable_tests.exe under Wine (as a black box) in the build tree's prefix, on an Xvfb of
its own with openbox. Without a window manager Wine keeps each destroyed window on the screen for
two seconds, which the tests' many windows would turn into minutes; what they draw is the same.
Fails unless every GoogleTest case ran and passed."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "x11"))
from wine_session import WineServer, ensure_prefix, skip_unless_runnable, wine_command, wine_env  # noqa: E402
from x11_session import Xvfb, session  # noqa: E402

# A behaviour limit with a wide margin: the tests take seconds; a hung test would take forever.
RUN_LIMIT = 600


def run(args):
    scratch = tempfile.mkdtemp(prefix="wine-portable-")
    try:
        server = Xvfb()
        try:
            ensure_prefix(args.prefix, server.display)
        finally:
            server.stop()
        with session(args.probe, wm="openbox") as (server, _):
            env = wine_env(args.prefix, server.display, scratch)
            # A test that crashes ends the run at once, rather than waiting in Wine's debugger.
            env["WINEDLLOVERRIDES"] += ";winedbg.exe=d"
            wineserver = WineServer(env)
            try:
                started = time.monotonic()
                # Output to a file: Wine's own processes would hold a pipe open after the test ends.
                with open(os.path.join(scratch, "output.txt"), "w", encoding="utf-8") as out:
                    proc = subprocess.Popen(wine_command() + [args.exe, "--gtest_output=xml:results.xml"] + args.gtest,
                                            cwd=scratch, env=env, stdout=out, stderr=subprocess.STDOUT)
                    try:
                        status = proc.wait(RUN_LIMIT)
                    except subprocess.TimeoutExpired:
                        proc.kill()
                        proc.wait()
                        status = None
                elapsed = time.monotonic() - started
            finally:
                wineserver.stop()
        with open(os.path.join(scratch, "output.txt"), encoding="utf-8", errors="replace") as f:
            sys.stdout.write(f.read())
        if status is None:
            print(f"portable_tests.exe did not end within {RUN_LIMIT} s")
            return 1
        results = os.path.join(scratch, "results.xml")
        if not os.path.exists(results):
            print(f"portable_tests.exe ended with status {status} and wrote no results")
            return 1
        suites = ElementTree.parse(results).getroot()
        counts = {key: int(suites.get(key, "0")) for key in ("tests", "failures", "errors", "disabled")}
        print(f"under Wine: {counts['tests']} tests, {counts['failures']} failed, {counts['errors']} errors, "
              f"{counts['disabled']} disabled, status {status}, {elapsed:.1f} s")
        return 0 if status == 0 and counts["tests"] > 0 and counts["failures"] == counts["errors"] == 0 else 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True, help="portable_tests.exe of a Windows build")
    parser.add_argument("--probe", required=True, help="the x11-probe helper, which tells when openbox is up")
    parser.add_argument("--prefix", required=True, help="the Wine prefix to make once and reuse")
    # Anything else goes to the tests, e.g. --gtest_filter=...
    args, args.gtest = parser.parse_known_args()
    for name in ("exe", "probe", "prefix"):  # Wine takes no relative prefix, and runs elsewhere
        setattr(args, name, os.path.abspath(getattr(args, name)))
    skip_unless_runnable(args.exe)
    return run(args)


if __name__ == "__main__":
    sys.exit(main())

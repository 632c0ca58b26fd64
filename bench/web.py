#!/usr/bin/env python3
"""Times the page in the browser on a DEF of 100 thousand entries (the
benchmark's data): from the file picked to its findings listed and its
first rows drawn, as the page measures it, run after run in Debian's
chromium (playwright-core from tests/web), beside defcheck on the same
file. Needs the built page (build/default/web/index.html) and
npm ci --prefix tests/web.
Usage: bench/web.py [--runs N] [--entries N]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

from run import generate, run


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(here, "..", "build", "default"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--entries", type=int, default=100000)
    args = parser.parse_args()
    page = os.path.abspath(os.path.join(args.build, "web", "index.html"))
    defcheck = os.path.abspath(os.path.join(args.build, "defcheck"))
    with tempfile.TemporaryDirectory() as folder:
        def_bytes, _ = generate(args.entries)
        def_file = os.path.join(folder, "PELODRIN.DEF")
        with open(def_file, "wb") as file:
            file.write(def_bytes)
        result = subprocess.run(["node", os.path.join(here, "web_page.mjs"), page, def_file, str(args.runs)],
                                check=True, capture_output=True, text=True)
        shown = [float(value) for value in result.stdout.split()]
        checks = []
        for _ in range(args.runs):
            seconds, _ = run([defcheck, "PELODRIN.DEF"], folder)
            checks.append(seconds * 1000)
    page_ms, check_ms = statistics.median(shown), statistics.median(checks)
    print("| entries | DEF MB | what | median ms |")
    print("|---:|---:|---|---:|")
    print(f"| {args.entries} | {len(def_bytes) / 1e6:.1f} | the page: picked to findings and first rows shown | {page_ms:.0f} |")
    print(f"| {args.entries} | {len(def_bytes) / 1e6:.1f} | defcheck on the same file | {check_ms:.0f} |")
    print(("met" if page_ms < 1000 else "MISSED") + f": the page shows the first rows within a second ({page_ms:.0f} ms)")


if __name__ == "__main__":
    sys.exit(main())

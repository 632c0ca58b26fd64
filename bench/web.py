#!/usr/bin/env python3
"""Times the page in the browser on DEF files of 100 thousand and a million
entries (the benchmark's data): from the file picked to its findings listed
and its first rows drawn, and from an edit of the last, the middle and the
first entry (each reached by "Go to entry"), and from an entry added after
the tenth, to the table and the findings
drawn again, as the page
measures them, run after run in Debian's chromium (playwright-core from
tests/web), beside defcheck on the same file. Needs the built page
(build/default/web/index.html) and npm ci --prefix tests/web.
Usage: bench/web.py [--runs N] [--entries N ...]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

from workload import generate, run


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(here, "..", "build", "default"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--entries", type=int, nargs="+", default=[100000, 1000000])
    args = parser.parse_args()
    page = os.path.abspath(os.path.join(args.build, "web", "index.html"))
    defcheck = os.path.abspath(os.path.join(args.build, "defcheck"))
    print("| entries | DEF MB | what | median ms | goal |")
    print("|---:|---:|---|---:|---|")
    missed = 0
    for entries in args.entries:
        with tempfile.TemporaryDirectory() as folder:
            def_bytes, _ = generate(entries)
            def_file = os.path.join(folder, "PELODRIN.DEF")
            with open(def_file, "wb") as file:
                file.write(def_bytes)
            result = subprocess.run(["node", os.path.join(here, "web_page.mjs"), page, def_file, str(args.runs), str(entries)],
                                    check=True, capture_output=True, text=True)
            times = [[float(value) for value in line.split()] for line in result.stdout.split("\n") if line]
            checks = []
            for _ in range(args.runs):
                seconds, _ = run([defcheck, "PELODRIN.DEF"], folder)
                checks.append(seconds * 1000)
        shown = statistics.median(time[0] for time in times)
        edits = [statistics.median(time[at] for time in times) for at in (1, 2, 3, 4)]
        size = len(def_bytes) / 1e6
        rows = [("the page: picked to findings and first rows shown", shown, 1000),
                ("the page: an edit of the last entry shown", edits[0], 50),
                ("the page: an edit of the middle entry shown", edits[1], 50),
                ("the page: an edit of the first entry shown", edits[2], 50),
                ("the page: an entry added after the tenth shown", edits[3], 50),
                ("defcheck on the same file", statistics.median(checks), None)]
        for what, ms, goal in rows:
            verdict = "" if goal is None else ("met" if ms < goal else "MISSED") + f" (< {goal} ms)"
            missed += verdict.startswith("MISSED")
            print(f"| {entries} | {size:.1f} | {what} | {ms:.0f} | {verdict} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())

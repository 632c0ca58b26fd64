#!/usr/bin/env python3
"""Times def2cfg and cfg2def beside the tools users already have.

Generates reproducible data of 1 thousand, 100 thousand and 1 million
entries, then runs, paired run by run on the same data:
  def2cfg  beside  wc -l (same DEF), base64 -d and xxd -r -p (CFG as text)
  cfg2def  beside  base64 and xxd -p (same CFG)
  defcheck beside  def2cfg (same DEF)
and dd copying the CFG in large blocks: what reading and writing alone cost,
and defcheck --lsp from a didChange to its diagnostics beside defcheck on the
same DEF as a file (bench/lsp.py, 20 and 100 thousand entries),
and prints median wall times, ratios and peak RSS (/usr/bin/time -f %M).
The time of a run includes that of /usr/bin/time, the same for every tool.
Every tool writes a new file: the output of the run before is removed before
the clock starts, as the shell's redirection truncates it before the tool runs.
Usage: bench/run.py [--runs N] [--sizes ...]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

import lsp
from workload import generate, run


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(here, "..", "build", "default"))
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--sizes", type=int, nargs="+", default=[1000, 100000, 1000000])
    args = parser.parse_args()
    def2cfg = os.path.abspath(os.path.join(args.build, "def2cfg"))
    cfg2def = os.path.abspath(os.path.join(args.build, "cfg2def"))
    defcheck = os.path.abspath(os.path.join(args.build, "defcheck"))
    for tool in ("wc", "base64", "xxd", "dd", "/usr/bin/time"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is needed (Debian: coreutils, xxd, time)")

    rows = []
    rss = {}
    for count in args.sizes:
        work = tempfile.mkdtemp(prefix="pelodrin-bench-")
        definition, cfg = generate(count)
        src = os.path.join(work, "src")
        os.mkdir(src)
        for name, data in (("in.def", definition), ("in.cfg", cfg)):
            with open(os.path.join(src, name), "wb") as f:
                f.write(data)
        subprocess.run(["base64", os.path.join(src, "in.cfg")], stdout=open(os.path.join(src, "in.b64"), "wb"), check=True)
        subprocess.run(["xxd", "-p", os.path.join(src, "in.cfg")], stdout=open(os.path.join(src, "in.hex"), "wb"), check=True)
        d2c = os.path.join(work, "d2c")
        c2d = os.path.join(work, "c2d")
        for folder, name, source in ((d2c, "PELODRIN.DEF", "in.def"), (c2d, "PELODRIN.CFG", "in.cfg")):
            os.mkdir(folder)
            shutil.copy(os.path.join(src, source), os.path.join(folder, name))

        jobs = {
            "def2cfg": lambda: run([def2cfg], d2c, output=os.path.join(d2c, "PELODRIN.CFG")),
            "wc -l": lambda: run(["wc", "-l", os.path.join(src, "in.def")], src),
            "base64 -d": lambda: run(["base64", "-d", os.path.join(src, "in.b64")], src, stdout=os.path.join(work, "out.b")),
            "xxd -r -p": lambda: run(["xxd", "-r", "-p", os.path.join(src, "in.hex")], src, stdout=os.path.join(work, "out.x")),
            "dd (copy CFG)": lambda: run(["dd", "if=" + os.path.join(src, "in.cfg"), "of=" + os.path.join(work, "out.dd"),
                                          "bs=200704", "status=none"], src, output=os.path.join(work, "out.dd")),
            "defcheck": lambda: run([defcheck], d2c),
            "cfg2def": lambda: run([cfg2def], c2d, output=os.path.join(c2d, "PELODRIN.DEF")),
            "base64": lambda: run(["base64", os.path.join(src, "in.cfg")], src, stdout=os.path.join(work, "out.b64")),
            "xxd -p": lambda: run(["xxd", "-p", os.path.join(src, "in.cfg")], src, stdout=os.path.join(work, "out.hex")),
        }
        times = {name: [] for name in jobs}
        peak = {name: 0 for name in jobs}
        for _ in range(args.runs):
            for name, job in jobs.items():
                seconds, kib = job()
                times[name].append(seconds)
                peak[name] = max(peak[name], kib)
        with open(os.path.join(d2c, "PELODRIN.CFG"), "rb") as f:
            if f.read() != cfg:
                sys.exit("def2cfg gave a different CFG than the generator")
        median = {name: statistics.median(t) for name, t in times.items()}
        rows.append((count, len(definition), len(cfg), median, peak))
        rss[count] = (peak["def2cfg"], peak["cfg2def"], peak["defcheck"])
        shutil.rmtree(work)

    print("| entries | DEF MB | CFG MB | program | median ms | peak RSS KiB | ratios |")
    print("|---:|---:|---:|---|---:|---:|---|")
    for count, def_size, cfg_size, median, peak in rows:
        for name, t in median.items():
            ratio = ""
            if name == "def2cfg":
                ratio = "%.2f x wc -l, %.2f x base64 -d, %.2f x xxd -r -p, %.2f x dd" % (
                    t / median["wc -l"], t / median["base64 -d"], t / median["xxd -r -p"], t / median["dd (copy CFG)"])
            elif name == "defcheck":
                ratio = "%.2f x def2cfg" % (t / median["def2cfg"])
            elif name == "dd (copy CFG)":
                ratio = "%.2f x wc -l" % (t / median["wc -l"])
            elif name == "cfg2def":
                ratio = "%.2f x base64, %.2f x xxd -p" % (t / median["base64"], t / median["xxd -p"])
            print("| %d | %.1f | %.1f | %s | %.2f | %d | %s |" % (
                count, def_size / 1e6, cfg_size / 1e6, name, t * 1000, peak[name], ratio))
    server_rows, server_targets = lsp.rows(args.build, args.runs)
    print("\n".join(server_rows))

    if len(rss) > 1:
        small, large = min(rss), max(rss)
        growth = [rss[large][i] - rss[small][i] for i in range(3)]
        print(f"\npeak RSS growth from {small} to {large} entries: def2cfg {growth[0]} KiB, cfg2def {growth[1]} KiB, "
              f"defcheck {growth[2]} KiB")
    last = rows[-1][3]
    targets = [
        ("def2cfg <= 4 x wc -l", last["def2cfg"] <= 4 * last["wc -l"]),
        ("def2cfg <= 0.5 x base64 -d", last["def2cfg"] <= 0.5 * last["base64 -d"]),
        ("cfg2def <= 1 x base64", last["cfg2def"] <= last["base64"]),
        ("defcheck <= 1.5 x def2cfg", last["defcheck"] <= 1.5 * last["def2cfg"]),
    ]
    if len(rss) > 1:
        targets.append(("peak RSS flat within 256 KiB", max(growth) <= 256))
    for name, met in targets:
        print(f"{'met' if met else 'MISSED'}: {name} (at {rows[-1][0]} entries)")
    for name, met in server_targets:
        print(f"{'met' if met else 'MISSED'}: {name}")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Peak memory of defcheck --fix against the size of the file it mends.

Mends, each in a fresh folder, the benchmark's DEF of 1 million entries as
it is (nothing to mend: the check of the file alone), the same with LF line
ends, the same with the letter O for a zero in every entry's Int3 that ends
in one, as many short entries each with a 3O to mend, and 8 MiB of bare
LFs, and prints the size, the peak RSS (/usr/bin/time -f %M), their ratio,
and the ratio of what the peak is beyond the program's own (the peak of
defcheck --fix on one short entry to mend: code, libraries, conversion
tables) to the size. --fix holds the file, the text of the round and the
mended text at most, and each round a list of its edits (24 bytes an
edit); it keeps no list of its changes: once the file is written, it mends
the original once more and prints each change as it is made.
Usage: bench/fix_memory.py [--build build/default] [--entries N]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

from workload import generate


def peak_of(defcheck, data):
    """Peak RSS in KiB of defcheck --fix on a file of these bytes."""
    work = tempfile.mkdtemp(prefix="pelodrin-fix-bench-")
    try:
        with open(os.path.join(work, "PELODRIN.DEF"), "wb") as f:
            f.write(data)
        with tempfile.NamedTemporaryFile("r") as report:
            subprocess.call(["/usr/bin/time", "-o", report.name, "-f", "%M", defcheck, "--fix"], cwd=work,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
            return int(report.read().split()[-1])
    finally:
        shutil.rmtree(work)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(here, "..", "build", "default"))
    parser.add_argument("--entries", type=int, default=1000000)
    args = parser.parse_args()
    defcheck = os.path.abspath(os.path.join(args.build, "defcheck"))
    if not shutil.which("/usr/bin/time"):
        sys.exit("/usr/bin/time is needed (Debian: time)")
    definition, _ = generate(args.entries)
    letter_o = definition.replace(b"0\r\n", b"O\r\n")
    cases = [
        ("empty file", b""),
        ("one short entry to mend", b"Entry\r\n1\r\nTRUE\r\nFALSE\r\n-1\r\n3O\r\n"),
        (f"{args.entries} entries, nothing to mend", definition),
        (f"{args.entries} entries, LF line ends", definition.replace(b"\r\n", b"\n")),
        (f"{args.entries} entries, a letter O for a zero here and there", letter_o),
        (f"{args.entries} short entries, a 3O in each", b"Entry\r\n1\r\nTRUE\r\nFALSE\r\n-1\r\n3O\r\n" * args.entries),
        ("8 MiB of bare LFs", b"\n" * (8 << 20)),
    ]
    print(f"{'file':<52} {'size MiB':>9} {'peak MiB':>9} {'peak/size':>9} {'beyond own/size':>15}")
    own = 0
    for name, data in cases:
        peak = peak_of(defcheck, data) / 1024
        size = len(data) / (1 << 20)
        if size < 1:
            own = peak
            print(f"{name:<52} {size:9.1f} {peak:9.1f}")
            continue
        print(f"{name:<52} {size:9.1f} {peak:9.1f} {peak / size:9.2f} {(peak - own) / size:15.2f}")


if __name__ == "__main__":
    main()

"""The benchmarks' workload: reproducible DEF and CFG data, and one timed
run of a program. bench/run.py, bench/lsp.py and bench/web.py take them
from here."""
import os
import random
import subprocess
import sys
import tempfile
import time

TEXTS = ["ゲームを始める", "続きから遊ぶ", "音楽の設定", "Keyboard layout", "終了", "効果音 ON/OFF",
         "画面モード 640x400", "Save slot", "ＭＩＤＩ音源", "Joystick"]


def generate(count, seed=1):
    """Returns (DEF bytes, CFG bytes) for count entries."""
    rng = random.Random(seed)
    out, cfg = [], bytearray()
    carry = bytearray(40)
    for i in range(count):
        if i % 10 == 0:
            out.append(b"; --- group %d -----------------------------------\r\n\r\n" % (i // 10))
        text = ("%s %d" % (rng.choice(TEXTS), i)).encode("cp932")[:40]
        int1, int2, int3 = rng.randint(0, 200), rng.randint(-32768, 32767), rng.randint(0, 255)
        b1, b2 = rng.random() < 0.8, rng.random() < 0.3
        hexed = rng.random() < 0.3
        out.append(b"%s\r\n%d\r\n%s\r\n%s\r\n%s\r\n%d%s\r\n" % (
            text, int1, b"TRUE" if b1 else b"false", b"TRUE" if b2 else b"FALSE",
            (b"$%X" % (int2 & 0xFFFF)) if hexed else (b"%d" % int2), int3,
            b"    ; key" if i % 7 == 0 else b""))
        carry[:len(text)] = text
        cfg += bytes([len(text)]) + carry + (int1 & 0xFFFF).to_bytes(2, "little") + bytes([b1, b2]) \
            + (int2 & 0xFFFF).to_bytes(2, "little") + (int3 & 0xFFFF).to_bytes(2, "little")
    return b"".join(out), bytes(cfg)


def run(argv, cwd, stdin=None, stdout=None, output=None):
    """Returns (seconds, peak RSS in KiB) of one run, measured by /usr/bin/time."""
    for old in (stdout, output):
        if old and os.path.exists(old):
            os.remove(old)
    with open(stdin, "rb") if stdin else open(os.devnull, "rb") as fin, \
            open(stdout, "wb") if stdout else open(os.devnull, "wb") as fout, \
            tempfile.NamedTemporaryFile("r") as report:
        start = time.perf_counter()
        status = subprocess.call(["/usr/bin/time", "-o", report.name, "-f", "%M", *argv],
                                 cwd=cwd, stdin=fin, stdout=fout)
        seconds = time.perf_counter() - start
        peak = int(report.read().split()[-1])
    if status != 0:
        sys.exit(f"{argv[0]} failed with status {status}")
    return seconds, peak

"""Interrupts, files that change while they are read, and sizes past 16 and 31 bits."""
import os
import random
import signal
import subprocess
import time
import unittest

from harness import (CFG_DONE, DEF_DONE, PROGRAMS, WRAPPER, ProgramTest, def_lines, entry, runtime_error)

RUNS = int(os.environ.get("STRESS_RUNS", "200"))


def def_entry(i):
    return def_lines(b"\x93\xfa\x96\x7b %06d ; comment" % i, b"%d" % (i % 30000), b"TRUE", b"false", b"-%d" % (i % 999), b"$%X" % (i % 4096))


def cfg_entry(i):
    return entry(b"\x93\xfa\x96\x7b %06d" % i, i % 30000, 1, 0, -(i % 999), i % 4096)


def listed(i):
    return def_lines(b"\x93\xfa\x96\x7b %06d" % i, b"%d" % (i % 30000), b"TRUE", b"FALSE", b"%d" % -(i % 999), b"%d" % (i % 4096))


def hold_interrupts():
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT})


class InterruptTest(ProgramTest):
    """Ctrl-C at a random moment: status 255 and no message, or a normal finish."""

    def interrupted_runs(self, program, output, full, done, whole):
        rng = random.Random(program)
        started = time.monotonic()
        subprocess.run([*WRAPPER, PROGRAMS[program]], cwd=self.dir, stdout=subprocess.DEVNULL, check=True)
        duration = time.monotonic() - started
        outcomes = {255: 0, 0: 0}
        for _ in range(RUNS):
            if os.path.exists(self.path(output)):
                os.remove(self.path(output))
            # Started with Ctrl-C held, as a signal that comes before the program's
            # first instruction must still end it with 255 once it runs.
            proc = subprocess.Popen([*WRAPPER, PROGRAMS[program]], cwd=self.dir, stdout=subprocess.PIPE,
                                    preexec_fn=hold_interrupts)
            time.sleep(rng.uniform(0, duration * 1.2))
            proc.send_signal(signal.SIGINT)
            out, _ = proc.communicate(timeout=60)
            outcomes[proc.returncode] = outcomes.get(proc.returncode, 0) + 1
            written = self.get(output) if os.path.exists(self.path(output)) else b""
            if proc.returncode == 255:
                self.assertEqual(out, b"")
                self.assertEqual(written, full[:len(written)])
                self.assertTrue(whole(len(written)), len(written))
            else:
                self.assertEqual((proc.returncode, out, written), (0, done, full))
        self.assertEqual(sorted(outcomes), [0, 255], outcomes)
        self.assertGreater(outcomes[255], RUNS // 10, outcomes)

    def test_def2cfg(self):
        count = 60000
        self.put("PELODRIN.DEF", b"".join(def_entry(i) for i in range(count)))
        full = b"".join(cfg_entry(i) for i in range(count))
        self.interrupted_runs("def2cfg", "PELODRIN.CFG", full, CFG_DONE, lambda size: size % 49 == 0)

    def test_cfg2def(self):
        count = 60000
        self.put("PELODRIN.CFG", b"".join(cfg_entry(i) for i in range(count)))
        full = b"".join(listed(i) for i in range(count))
        self.interrupted_runs("cfg2def", "PELODRIN.DEF", full, DEF_DONE, lambda size: True)


class ChangingCfgTest(ProgramTest):
    """cfg2def compares its position with the CFG file's size each time round.

    The DEF file is a FIFO that the test drains only after changing the CFG
    file; the listing is far larger than a pipe holds, so cfg2def is still
    reading when the change comes."""

    COUNT = 20000

    def list_while(self, change):
        self.put("PELODRIN.CFG", b"".join(cfg_entry(i) for i in range(self.COUNT)))
        os.mkfifo(self.path("PELODRIN.DEF"))
        proc = subprocess.Popen([*WRAPPER, PROGRAMS["cfg2def"]], cwd=self.dir, stdout=subprocess.PIPE)
        fifo = os.open(self.path("PELODRIN.DEF"), os.O_RDONLY)
        change()
        chunks = []
        while chunk := os.read(fifo, 1 << 16):
            chunks.append(chunk)
        os.close(fifo)
        out, _ = proc.communicate(timeout=60)
        return proc.returncode, out, b"".join(chunks)

    def test_grows(self):
        def grow():
            with open(self.path("PELODRIN.CFG"), "ab") as f:
                f.write(b"".join(cfg_entry(i) for i in range(self.COUNT, self.COUNT + 100)))
        self.assertEqual(self.list_while(grow),
                         (0, DEF_DONE, b"".join(listed(i) for i in range(self.COUNT + 100))))

    def test_shrinks_to_a_partial_entry(self):
        kept = self.COUNT - 5000
        def shrink():
            os.truncate(self.path("PELODRIN.CFG"), kept * 49 + 10)
        self.assertEqual(self.list_while(shrink),
                         (100, runtime_error(100, "0002:0022"), b"".join(listed(i) for i in range(kept))))


class LargeCfgTest(ProgramTest):
    def test_cfg_over_2_gib(self):
        # A sparse file of zero entries past 2 GiB, with one real entry last.
        count = (1 << 31) // 49 + 2
        with open(self.path("PELODRIN.CFG"), "wb") as f:
            f.truncate((count - 1) * 49)
            f.seek((count - 1) * 49)
            f.write(entry(b"LAST", -2, 1, 1, 3, 4))
        os.mkfifo(self.path("PELODRIN.DEF"))
        proc = subprocess.Popen([*WRAPPER, PROGRAMS["cfg2def"]], cwd=self.dir, stdout=subprocess.PIPE)
        fifo = os.open(self.path("PELODRIN.DEF"), os.O_RDONLY)
        total, tail = 0, b""
        while chunk := os.read(fifo, 1 << 20):
            total += len(chunk)
            tail = (tail + chunk)[-64:]
        os.close(fifo)
        out, _ = proc.communicate(timeout=600)
        last = def_lines(b"LAST", b"-2", b"TRUE", b"TRUE", b"3", b"4")
        zero = def_lines(b"", b"0", b"FALSE", b"FALSE", b"0", b"0")
        self.assertEqual((proc.returncode, out), (0, DEF_DONE))
        self.assertEqual(total, (count - 1) * len(zero) + len(last))
        self.assertTrue(tail.endswith(zero + last) or tail.endswith(last))


if __name__ == "__main__":
    unittest.main()

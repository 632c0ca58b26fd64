"""The programs' reading and writing at its edges: reads that fail late or
come in pieces, few descriptors, closed standard descriptors."""
import errno
import fcntl
import os
import random
import resource
import select
import struct
import subprocess
import termios
import threading
import time
import unittest

from harness import CFG_DONE, DEF_DONE, WRAPPER, ProgramTest, bad_value, def_lines, entry, posix_only

SHIM = os.environ.get("FAULT_SHIM", "")


def def_entry(i, bool1=b"TRUE"):
    return def_lines(b"T%04d" % i, b"1", bool1, b"FALSE", b"2", b"3")  # 29 bytes with TRUE


def flag_error(name, line_no, value, entry_no):
    return b'%s:%d:1: error: entry %d, Bool1: "%s" is not a flag: write TRUE or FALSE [malformed-flag]\n' % (
        name, line_no, entry_no, value)


def flag_byte_warning(entry_no, byte):
    return (b"PELODRIN.CFG:%d:%d: warning: entry %d, Bool1: the flag byte is %d, neither 0 nor 1; "
            b"cfg2def writes TRUE, which def2cfg stores as 1: check the flag in the PELODRIN.DEF it lists [cfg-flag-byte]\n" % (
                entry_no, (entry_no - 1) * 49 + 43, entry_no, byte))


class FailingReadTest(ProgramTest):
    """What was found before a read fails comes out, then the failure."""

    @unittest.skipUnless(SHIM, "needs the fault shim")
    def test_findings_before_a_failing_read_are_kept(self):
        # 9000 entries span three blocks of 64 KiB. The DEF's findings lie
        # far enough before the first block's end that the look-ahead does
        # not reach past it; a CFG entry needs no look-ahead, and entry 1337
        # is the last whole one in the first block.
        bad = {1: b"X", 2200: b"Y"}
        big_def = b"".join(def_entry(i, bad.get(i, b"TRUE")) for i in range(9000))
        def_findings = flag_error(b"PELODRIN.DEF", 9, b"X", 2) + flag_error(b"PELODRIN.DEF", 6 * 2200 + 3, b"Y", 2201)
        flag_bytes = {2: 7, 1337: 2, 1338: 3}
        big_cfg = b"".join(entry(b"T%04d" % i, 1, flag_bytes.get(i + 1, 1), 0, 2, 3) for i in range(9000))
        small = def_entry(0) + def_entry(1, b"X")
        cases = [
            ("DEF", {"PELODRIN.DEF": big_def}, [], "read:2:5",
             def_findings + b"defcheck: PELODRIN.DEF: Input/output error\n"),
            ("CFG", {"PELODRIN.CFG": big_cfg}, ["PELODRIN.CFG"], "read:2:5",
             flag_byte_warning(2, 7) + flag_byte_warning(1337, 2) + b"defcheck: PELODRIN.CFG: Input/output error\n"),
            # The first file's two reads (its block, then its end) succeed; the second file's first fails.
            ("second file", {"A.DEF": small, "B.DEF": small}, ["A.DEF", "B.DEF"], "read:3:5",
             flag_error(b"A.DEF", 9, b"X", 2) + b"A.DEF: 2 entries, 1 error, 0 warnings\n"
             b"defcheck: B.DEF: Input/output error\n"),
        ]
        for name, inputs, args, fault, output in cases:
            with self.subTest(name):
                for old in os.listdir(self.dir):
                    os.remove(self.path(old))
                for file_name, data in inputs.items():
                    self.put(file_name, data)
                env = dict(os.environ, LD_PRELOAD=SHIM, PELODRIN_FAULT=fault, LC_ALL="C")
                # Standard output and error in one pipe: the order they came in.
                self.assertEqual(self.run_program("defcheck", args=args, env=env, stderr=subprocess.STDOUT),
                                 (2, output))
                self.assertEqual(self.files(), sorted(inputs))


class DescriptorTest(ProgramTest):
    @posix_only("descriptor limits")
    def test_each_file_is_closed_before_the_next(self):
        names = []
        for i in range(200):
            if i % 2:
                names.append("F%03d.CFG" % i)
                self.put(names[-1], entry(b"T%d" % i, i, 1, 0, 2, 3))
            else:
                names.append("F%03d.DEF" % i)
                self.put(names[-1], def_entry(i))
        def few_descriptors():
            resource.setrlimit(resource.RLIMIT_NOFILE, (32, 32))
        status, out, err = self.run_program("defcheck", args=names, preexec_fn=few_descriptors,
                                            stderr=subprocess.PIPE, env=dict(os.environ, LC_ALL="C"))
        summaries = b"".join(b"%s: 1 entry, 0 errors, 0 warnings\n" % name.encode() for name in names)
        self.assertEqual((status, out, err), (0, summaries, b""))


class CfgTextTest(ProgramTest):
    def test_cr_before_a_ctrl_z_in_a_cfg_text(self):
        """cfg2def writes the text as its line; def2cfg ends that line at the CR, before it meets the Ctrl-Z."""
        cfg = entry(b"AB") + entry(b"A\rB\x1aC", 1, 1, 0, 2, 3)
        self.put("PELODRIN.CFG", cfg)
        self.expect("defcheck", 1, b'PELODRIN.CFG:2:51: warning: entry 2, Text: "A\\rB\\x1aC" holds a CR (0D): '
                    b"def2cfg reads the line as two, and the entry shifts unless what follows the CR is blank; mend the text in the PELODRIN.DEF "
                    b"that cfg2def lists before def2cfg reads it [cfg-text-cr]\nPELODRIN.CFG: 2 entries, 0 errors, 1 warning\n",
                    args=["PELODRIN.CFG"], env=dict(os.environ, LC_ALL="C"))
        # What the warning says: the line after the CR, "B", is taken for Int1.
        self.expect("cfg2def", 0, DEF_DONE)
        self.expect("def2cfg", 1, bad_value(8, b"B"))


# Lines of many lengths about the 64-byte window and the 80 bytes kept, with
# comments, blanks and Shift-JIS, and the odd line with a finding of its own.
def varied_definition(rng, count, last_int2=b"2"):
    lines = []
    for i in range(count):
        if rng.random() < 0.3:
            lines.append(b"; " + b"c" * rng.choice([0, 50, 61, 62, 63, 64, 77, 78, 79, 120]))
        if rng.random() < 0.1:
            lines.append(b" " * rng.choice([0, 3, 70]))
        text = (b"\x89\xb9\x8a\x79" * rng.randint(0, 9) + b"T%d" % i)[:rng.choice([5, 40, 44])]
        pad = b" " * rng.choice([0, 0, 1, 40, 58, 59, 60, 61, 62, 63, 64, 75, 76, 77, 78, 79, 80, 100])
        int2 = last_int2 if i == count - 1 else b"%d" % rng.choice([2, 40000])
        lines += [text, b"%d" % i + pad, b"TRUE", b"FALSE" + pad + b"; x", int2, b"$%X" % i + pad[:10]]
    return def_lines(*lines)


class FifoTest(ProgramTest):
    """A DEF file read from a FIFO whose reads bring it in pieces of odd sizes."""

    CHUNKS = [1, 2, 3, 7, 13, 61, 62, 63, 64, 65, 66, 79, 80, 81, 82, 127, 129, 255, 1021]

    def write_in_pieces(self, data, rng):
        """Writes data into the FIFO once its reader has it open, a piece at a
        time, each after the reader has taken the one before."""
        deadline = time.monotonic() + 60
        while True:
            try:
                fd = os.open(self.path("PELODRIN.DEF"), os.O_WRONLY | os.O_NONBLOCK)
                break
            except OSError as error:
                if error.errno != errno.ENXIO or time.monotonic() > deadline:
                    return
                time.sleep(0.001)
        fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) & ~os.O_NONBLOCK)
        try:
            at = 0
            while at < len(data):
                piece = data[at:at + rng.choice(self.CHUNKS)]
                os.write(fd, piece)
                at += len(piece)
                while self.unread(fd) and not self.reader_gone(fd) and time.monotonic() < deadline:
                    time.sleep(0.0002)
        except BrokenPipeError:
            pass
        finally:
            os.close(fd)

    @staticmethod
    def reader_gone(fd):
        poller = select.poll()
        poller.register(fd, select.POLLOUT)
        return any(events & select.POLLERR for _, events in poller.poll(0))

    @staticmethod
    def unread(fd):
        return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]

    def run_whole_and_in_pieces(self, program, data, seed, **kwargs):
        """(status, stdout, CFG file) from the DEF file read whole, then from the FIFO."""
        results = []
        for fifo in (False, True):
            for name in os.listdir(self.dir):
                os.remove(self.path(name))
            writer = None
            if fifo:
                os.mkfifo(self.path("PELODRIN.DEF"))
                writer = threading.Thread(target=self.write_in_pieces, args=(data, random.Random(seed)))
                writer.start()
            else:
                self.put("PELODRIN.DEF", data)
            try:
                status, out = self.run_program(program, **kwargs)
            finally:
                if writer:
                    writer.join(60)
            cfg = self.get("PELODRIN.CFG") if os.path.exists(self.path("PELODRIN.CFG")) else None
            results.append((status, out, cfg))
        return results

    @posix_only("FIFOs")
    def test_reads_in_pieces_read_as_the_whole_file(self):
        cases = [
            ("converts", varied_definition(random.Random(1), 150)),
            ("fails at the last entry", varied_definition(random.Random(2), 150, last_int2=b"2x")),
        ]
        env = dict(os.environ, LC_ALL="C")
        for name, data in cases:
            for program in ("def2cfg", "defcheck"):
                with self.subTest(name, program=program):
                    whole, pieces = self.run_whole_and_in_pieces(program, data, seed=len(name), env=env)
                    self.assertEqual(pieces, whole)
                    # The fixture is what it is meant to be: warnings, and an error only where asked.
                    if program == "defcheck":
                        self.assertIn(b"warning:", whole[1])
                        self.assertEqual(whole[0], 1 if "fails" in name else 0)
                    else:
                        self.assertEqual(whole[1] == CFG_DONE, "fails" not in name)


class ClosedStandardDescriptorsTest(ProgramTest):
    @posix_only("closed descriptors")
    def test_cfg2def_writes_the_def_file_with_nowhere_to_report(self):
        # Were 0 and 1 given to the two files, "Completed." would land in the DEF file.
        cfg = entry(b"AB", 1, 1, 0, -1, 300) + entry(b"CD", 2, 0, 1, 3, 4)
        listing = def_lines(b"AB", b"1", b"TRUE", b"FALSE", b"-1", b"300", b"CD", b"2", b"FALSE", b"TRUE", b"3", b"4")
        self.put("PELODRIN.CFG", cfg)
        def close_standard():
            os.close(0)
            os.close(1)
        status, _, err = self.run_program("cfg2def", preexec_fn=close_standard, stdout=None, stdin=None,
                                          stderr=subprocess.PIPE)
        self.assertEqual((status, err), (0, b""))
        self.assertEqual(self.files(), ["PELODRIN.CFG", "PELODRIN.DEF"])
        self.assertEqual((self.get("PELODRIN.CFG"), self.get("PELODRIN.DEF")), (cfg, listing))

    @posix_only("closed descriptors")
    def test_both_converters_with_all_three_standard_descriptors_closed(self):
        # Were 0, 1 and 2 given to the files, a message would land in one.
        # A wrapper (valgrind) keeps standard error for its own report.
        cfg = entry(b"AB", 1, 1, 0, -1, 300)
        listing = def_lines(b"AB", b"1", b"TRUE", b"FALSE", b"-1", b"300")
        def close_standard():
            for fd in (0, 1) if WRAPPER else (0, 1, 2):
                os.close(fd)
        for program, source, made, status in [("cfg2def", ("PELODRIN.CFG", cfg + b"\x02"), ("PELODRIN.DEF", listing), 100),
                                              ("def2cfg", ("PELODRIN.DEF", listing + b"x\r\n"), ("PELODRIN.CFG", cfg), 1)]:
            with self.subTest(program):
                for name in self.files():
                    os.remove(self.path(name))
                self.put(*source)
                got, _ = self.run_program(program, preexec_fn=close_standard, stdout=None, stdin=None)
                self.assertEqual((got, self.files()), (status, sorted([source[0], made[0]])))
                self.assertEqual((self.get(source[0]), self.get(made[0])), (source[1], made[1]))


if __name__ == "__main__":
    unittest.main()

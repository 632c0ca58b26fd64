"""Every file operation of both programs fails once, through a preloaded shim."""
import os
import signal
import subprocess
import time
import unittest

from harness import CFG_DONE, DEF_DONE, MISSING, PROGRAMS, ProgramTest, bad_value, def_lines, entry, runtime_error

SHIM = os.environ.get("FAULT_SHIM", "")
EPERM, EIO, EINTR, EBADF, EACCES, EXDEV, ENOSPC, EROFS = 1, 5, 4, 9, 13, 18, 28, 30


def def_entry(i):
    return def_lines(b"T%04d" % i, b"1", b"TRUE", b"FALSE", b"2", b"3")  # 29 bytes


def cfg_entry(i):
    return entry(b"T%04d" % i, 1, 1, 0, 2, 3)


listed = def_entry  # cfg2def writes an entry back as the same 29 bytes


SMALL_DEF = def_entry(0) + def_entry(1)
SMALL_CFG = cfg_entry(0) + cfg_entry(1)
# 2259 entries of 29 bytes end at 65511; the first block ends on the CR of the
# fifth line of entry 2259, so the second read comes inside a line.
# def2cfg writes blocks of 4096 entries: this is two whole blocks and a part.
BIG_COUNT = 9000
BIG_DEF = b"".join(def_entry(i) for i in range(BIG_COUNT))
BIG_CFG = b"".join(cfg_entry(i) for i in range(BIG_COUNT))
# One entry and comments that fill the first block exactly: the second read
# is an end test.
PADDED_DEF = def_entry(0) + b";" + b"x" * (65536 - 29 - 3) + b"\r\n" + def_entry(1)
# A comment line and entries of 31 bytes: the first block ends inside the last
# value ("300") of entry 2113, whose line the second read would finish.
CUT_VALUE_DEF = def_lines(b";xxx") + b"".join(def_lines(b"T%04d" % i, b"1", b"TRUE", b"FALSE", b"2", b"300")
                                            for i in range(2200))
CUT_VALUE_CFG = b"".join(entry(b"T%04d" % i, 1, 1, 0, 2, 300) for i in range(2113))


@unittest.skipUnless(SHIM, "needs the fault shim")
class FaultTest(ProgramTest):
    def faulty(self, program, fault, **kwargs):
        env = dict(os.environ, LD_PRELOAD=SHIM, PELODRIN_FAULT=fault, LC_ALL="C")
        return self.run_program(program, env=env, **kwargs)

    def check(self, program, inputs, fault, status, stdout, outputs):
        for name in os.listdir(self.dir):
            os.remove(self.path(name))
        for name, data in inputs.items():
            self.put(name, data)
        self.assertEqual(self.faulty(program, fault), (status, stdout), fault)
        found = {name: self.get(name) for name in self.files() if name not in inputs}
        self.assertEqual(found, outputs, fault)

    def test_def2cfg(self):
        blocks = 4096  # whole entries in one CFG block
        cases = [
            ({"PELODRIN.DEF": SMALL_DEF}, f"open:1:{EACCES}", 1, b"PELODRIN.DEF" + MISSING, {}),
            ({"PELODRIN.DEF": SMALL_DEF}, f"open:2:{EROFS}", 150, runtime_error(150, "0001:0021"), {}),
            # An interrupted open or create is made again.
            ({"PELODRIN.DEF": SMALL_DEF}, f"open:1:{EINTR}", 0, CFG_DONE, {"PELODRIN.CFG": SMALL_CFG}),
            ({"PELODRIN.DEF": SMALL_DEF}, f"open:2:{EINTR}", 0, CFG_DONE, {"PELODRIN.CFG": SMALL_CFG}),
            # Once the DEF has ended it is not read again: the text of the third
            # entry meets the end, and so does its first integer.
            ({"PELODRIN.DEF": SMALL_DEF + b"\r\n"}, f"read:3:{EIO}", 1, bad_value(13, b""), {"PELODRIN.CFG": SMALL_CFG}),
            ({"PELODRIN.DEF": SMALL_DEF}, f"close:1:{EBADF}", 6, runtime_error(6, "0001:0015"), {"PELODRIN.CFG": SMALL_CFG}),
            ({"PELODRIN.DEF": SMALL_DEF}, f"read:1:{EIO}", 162, runtime_error(162, "0001:0013"), {"PELODRIN.CFG": b""}),
            ({"PELODRIN.DEF": BIG_DEF}, f"read:2:{EIO}", 162, runtime_error(162, "0001:0012"),
             {"PELODRIN.CFG": BIG_CFG[:2259 * 49]}),
            ({"PELODRIN.DEF": PADDED_DEF}, f"read:2:{EIO}", 162, runtime_error(162, "0001:0013"),
             {"PELODRIN.CFG": cfg_entry(0)}),
            # The part of a line read before the failure is no value.
            ({"PELODRIN.DEF": CUT_VALUE_DEF}, f"read:2:{EIO}", 162, runtime_error(162, "0001:0012"),
             {"PELODRIN.CFG": CUT_VALUE_CFG}),
            ({"PELODRIN.DEF": SMALL_DEF}, f"write:1:{ENOSPC}", 101, runtime_error(101, "0001:0024"), {"PELODRIN.CFG": b""}),
            ({"PELODRIN.DEF": BIG_DEF}, f"write:1:{EIO}", 162, runtime_error(162, "0001:0024"), {"PELODRIN.CFG": b""}),
            ({"PELODRIN.DEF": BIG_DEF}, f"write:2:{ENOSPC}", 101, runtime_error(101, "0001:0024"),
             {"PELODRIN.CFG": BIG_CFG[:blocks * 49]}),
            # The third write is the flush at the end.
            ({"PELODRIN.DEF": BIG_DEF}, f"write:3:{ENOSPC}", 101, runtime_error(101, "0001:0024"),
             {"PELODRIN.CFG": BIG_CFG[:2 * blocks * 49]}),
            ({"PELODRIN.DEF": BIG_DEF}, f"write:4:{ENOSPC}", 0, CFG_DONE, {"PELODRIN.CFG": BIG_CFG}),
            ({"PELODRIN.DEF": SMALL_DEF}, f"close:1:{EIO}", 162, runtime_error(162, "0001:0015"), {"PELODRIN.CFG": SMALL_CFG}),
            ({"PELODRIN.DEF": SMALL_DEF}, f"close:2:{ENOSPC}", 101, runtime_error(101, "0001:0025"), {"PELODRIN.CFG": SMALL_CFG}),
            # Interrupted and partial calls simply go on.
            ({"PELODRIN.DEF": BIG_DEF}, f"read:2:{EINTR}", 0, CFG_DONE, {"PELODRIN.CFG": BIG_CFG}),
            ({"PELODRIN.DEF": BIG_DEF}, f"write:1:{EINTR}", 0, CFG_DONE, {"PELODRIN.CFG": BIG_CFG}),
            ({"PELODRIN.DEF": BIG_DEF}, "write:1:0", 0, CFG_DONE, {"PELODRIN.CFG": BIG_CFG}),
            # The flush before a report fails: the write failure is what is reported.
            ({"PELODRIN.DEF": SMALL_DEF + b"bad\r\n"}, f"write:1:{ENOSPC}", 101, runtime_error(101, "0001:0024"),
             {"PELODRIN.CFG": b""}),
        ]
        for inputs, fault, status, stdout, outputs in cases:
            with self.subTest(fault, size=len(next(iter(inputs.values())))):
                self.check("def2cfg", inputs, fault, status, stdout, outputs)

    def test_cfg2def(self):
        whole = 65536 // 49  # entries read whole from the first block
        first_block = (65536 - 80) // 29 + 1  # entries listed before the first write: room for 80 bytes each
        listing = b"".join(listed(i) for i in range(BIG_COUNT))
        cases = [
            ({"PELODRIN.CFG": SMALL_CFG}, f"open:1:{EACCES}", 1, b"PELODRIN.CFG" + MISSING, {}),
            ({"PELODRIN.CFG": SMALL_CFG}, f"open:2:{EROFS}", 150, runtime_error(150, "0002:0011"), {}),
            ({"PELODRIN.CFG": SMALL_CFG}, f"fstat:1:{EIO}", 1, b"PELODRIN.CFG" + MISSING, {}),
            ({"PELODRIN.CFG": SMALL_CFG}, f"fstat:2:{EIO}", 162, runtime_error(162, "0002:0023"), {"PELODRIN.DEF": b""}),
            ({"PELODRIN.CFG": cfg_entry(0)}, f"fstat:3:{EIO}", 162, runtime_error(162, "0002:0023"),
             {"PELODRIN.DEF": listed(0)}),
            ({"PELODRIN.CFG": SMALL_CFG}, f"read:1:{EIO}", 162, runtime_error(162, "0002:0022"), {"PELODRIN.DEF": b""}),
            ({"PELODRIN.CFG": BIG_CFG}, f"read:2:{EIO}", 162, runtime_error(162, "0002:0022"),
             {"PELODRIN.DEF": listing[:whole * 29]}),
            ({"PELODRIN.CFG": SMALL_CFG}, f"write:1:{ENOSPC}", 101, runtime_error(101, "0002:0014"), {"PELODRIN.DEF": b""}),
            ({"PELODRIN.CFG": BIG_CFG}, f"write:2:{EROFS}", 150, runtime_error(150, "0002:0014"),
             {"PELODRIN.DEF": listing[:first_block * 29]}),
            ({"PELODRIN.CFG": SMALL_CFG}, f"close:1:{EIO}", 162, runtime_error(162, "0002:0015"),
             {"PELODRIN.DEF": listed(0) + listed(1)}),
            ({"PELODRIN.CFG": SMALL_CFG}, f"close:2:{EIO}", 162, runtime_error(162, "0002:0025"),
             {"PELODRIN.DEF": listed(0) + listed(1)}),
            ({"PELODRIN.CFG": BIG_CFG}, "write:1:0", 0, DEF_DONE, {"PELODRIN.DEF": listing}),
            ({"PELODRIN.CFG": BIG_CFG}, f"read:3:{EINTR}", 0, DEF_DONE, {"PELODRIN.DEF": listing}),
        ]
        for inputs, fault, status, stdout, outputs in cases:
            with self.subTest(fault, size=len(next(iter(inputs.values())))):
                self.check("cfg2def", inputs, fault, status, stdout, outputs)

    def test_defcheck(self):
        """A file that fails to open or read ends the check with status 2 and the system's words for it."""
        summary = b"PELODRIN.DEF: 9000 entries, 0 errors, 0 warnings\n"
        cases = [
            (f"open:1:{EACCES}", b"", b"defcheck: PELODRIN.DEF: Permission denied\n"),
            (f"read:1:{EIO}", b"", b"defcheck: PELODRIN.DEF: Input/output error\n"),
            (f"read:2:{EIO}", b"", b"defcheck: PELODRIN.DEF: Input/output error\n"),
            (f"read:2:{EINTR}", summary, b""),
        ]
        for fault, stdout, stderr in cases:
            with self.subTest(fault):
                self.put("PELODRIN.DEF", BIG_DEF)
                status = 0 if not stderr else 2
                self.assertEqual(self.faulty("defcheck", fault, stderr=subprocess.PIPE), (status, stdout, stderr))
                self.assertEqual(self.files(), ["PELODRIN.DEF"])
        self.put("PELODRIN.CFG", BIG_CFG)
        self.assertEqual(self.faulty("defcheck", f"read:2:{EIO}", args=["PELODRIN.CFG"], stderr=subprocess.PIPE),
                         (2, b"", b"defcheck: PELODRIN.CFG: Input/output error\n"))


    def test_defcheck_tells_only_what_it_read_before_a_failed_read(self):
        """Of a file whose second read fails, the findings and field hints of the lines read before it
        are printed, as the whole check prints them, and nothing after: no finding made at the cut, no
        summary, no later file."""
        lines_read = 2259 * 6  # the lines of the entries whole in the first block
        noisy = b"".join(def_lines(b"T%04d" % i, b"1O" if i % 50 == 0 else b"1", b"TRUE", b"FALSE", b"2", b"3")
                         for i in range(BIG_COUNT))
        self.put("PELODRIN.DEF", noisy)
        self.put("B.DEF", SMALL_DEF + b"bad\r\n")

        def line_of(told):
            return int(told.split(b":")[1]) if told.count(b":") > 2 else 0

        for args in ([], ["PELODRIN.DEF", "B.DEF"], ["--fields"]):
            with self.subTest(args=args):
                whole = self.run_program("defcheck", args=["--fields"] if "--fields" in args else [])[1]
                status, stdout, stderr = self.faulty("defcheck", f"read:2:{EIO}", args=args, stderr=subprocess.PIPE)
                self.assertEqual((status, stderr), (2, b"defcheck: PELODRIN.DEF: Input/output error\n"))
                told = [line for line in whole.splitlines(keepends=True) if 0 < line_of(line) <= lines_read]
                if "--fields" in args:
                    # The hints of the values still held when the read fails are not printed.
                    self.assertTrue(whole.startswith(stdout))
                    self.assertGreater(line_of(stdout.splitlines()[-1]), lines_read - 12)
                else:
                    self.assertEqual(stdout, b"".join(told))
                    self.assertGreater(len(told), 40)

    def with_mode(self, name):
        return self.get(name), os.stat(self.path(name)).st_mode & 0o7777

    def test_defcheck_fix(self):
        """The mended file keeps its mode and the old one is kept, with or without hard links; a failure
        keeps the file as it was."""
        old = def_lines(b"Entry 1", b"1", b"TRUE", b"FALSE", b"3O", b"300")
        new = old.replace(b"3O", b"30")
        mended = b"PELODRIN.DEF: mended; the file as it was is kept as PELODRIN.DEF.bak\n"
        kept = b"PELODRIN.DEF: not mended; the file is left as it was\n"
        io_error = b"defcheck: PELODRIN.DEF: Input/output error\n"
        before = {"PELODRIN.DEF": (old, 0o640)}
        earlier = {"PELODRIN.DEF": (old, 0o640), "PELODRIN.DEF.bak": (b"older", 0o604)}
        no_links = f"link:0:{EPERM}"  # every link fails, as on a file system without hard links
        cases = [
            ("", before, 0, mended, b"", {"PELODRIN.DEF": (new, 0o640), "PELODRIN.DEF.bak": (old, 0o640)}),
            (no_links, before, 0, mended, b"", {"PELODRIN.DEF": (new, 0o640), "PELODRIN.DEF.bak": (old, 0o640)}),
            (f"link:0:{EXDEV}", {"PELODRIN.DEF": (old, 0o4755)}, 0, mended, b"",
             {"PELODRIN.DEF": (new, 0o4755), "PELODRIN.DEF.bak": (old, 0o4755)}),
            (no_links, earlier, 0,
             b"PELODRIN.DEF: PELODRIN.DEF.bak holds an earlier backup and is left as it is\n"
             b"PELODRIN.DEF: mended; the file as it was is kept as PELODRIN.DEF.2.bak\n", b"",
             {"PELODRIN.DEF": (new, 0o640), "PELODRIN.DEF.bak": (b"older", 0o604), "PELODRIN.DEF.2.bak": (old, 0o640)}),
            # The old file cannot move to its backup name; then the new one cannot take its place, and the
            # old one goes back.
            (f"{no_links},rename:1:{EIO}", before, 2, kept, io_error, before),
            (f"{no_links},rename:2:{EIO}", before, 2, kept, io_error, before),
            (f"{no_links},rename:2:{EIO}", earlier, 2, kept, io_error, earlier),
        ]
        for fault, inputs, status, outcome, stderr, outputs in cases:
            with self.subTest(fault, inputs=sorted(inputs)):
                for name in self.files():
                    os.remove(self.path(name))
                for name, (data, mode) in inputs.items():
                    self.put(name, data, mode)
                got, out, err = self.faulty("defcheck", fault, args=["--fix"], stderr=subprocess.PIPE)
                self.assertEqual((got, err), (status, stderr), out)
                self.assertIn(outcome, out)
                found = {name: self.with_mode(name) for name in self.files()}
                self.assertEqual(found, outputs)

    def stopped_at_fsync(self, call, folder, target, look):
        """Runs defcheck --fix on target in folder, stopped at its call-th fsync: look(flushed path) sees
        the files while it waits."""
        note = self.path("flushed")
        env = dict(os.environ, LD_PRELOAD=SHIM, PELODRIN_STOP=f"fsync:{call}:{note}", LC_ALL="C")
        proc = subprocess.Popen([PROGRAMS["defcheck"], "--fix", target], cwd=folder, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline and proc.poll() is None:
                with open(f"/proc/{proc.pid}/stat") as f:
                    if f.read().rsplit(")", 1)[1].split()[0] == "T" and os.path.exists(note):
                        break
                time.sleep(0.01)
            self.assertIsNone(proc.poll(), "defcheck should be stopped at the fsync")
            with open(note) as f:
                look(f.read().rstrip("\n"))
        finally:
            proc.send_signal(signal.SIGCONT)
            out, err = proc.communicate(timeout=60)
        self.assertEqual((proc.returncode, err), (0, b""), out)
        os.remove(note)

    def test_defcheck_fix_flushes(self):
        """The new file is private until it takes the old one's place and is on the disk before it does;
        then the folder that holds the file is flushed, with the new name in it."""
        old = def_lines(b"Entry 1", b"1", b"TRUE", b"FALSE", b"3O", b"300")
        new = old.replace(b"3O", b"30")
        sub = os.path.realpath(self.path("sub"))

        def listing():
            return {name: self.with_mode(os.path.join("sub", name)) for name in os.listdir(sub)}

        def new_file_flushed(path):
            self.assertEqual(os.path.dirname(path), sub)
            found = listing()
            self.assertEqual(found.pop(os.path.basename(path)), (new, 0o600))
            self.assertEqual(found, {"PELODRIN.DEF": (old, 0o644)})

        def folder_flushed(path):
            self.assertEqual(path, sub)
            self.assertEqual(listing(), {"PELODRIN.DEF": (new, 0o644), "PELODRIN.DEF.bak": (old, 0o644)})

        os.mkdir(sub)
        for folder, target in [(sub, "PELODRIN.DEF"), (self.dir, "sub/PELODRIN.DEF"), ("/", sub + "/PELODRIN.DEF")]:
            for call, look in [(1, new_file_flushed), (2, folder_flushed)]:
                with self.subTest(target, fsync=call):
                    for name in os.listdir(sub):
                        os.remove(os.path.join(sub, name))
                    self.put("sub/PELODRIN.DEF", old, 0o644)
                    self.stopped_at_fsync(call, folder, target, look)


if __name__ == "__main__":
    unittest.main()

import os
import resource
import signal
import socket
import stat
import subprocess
import unittest

from harness import (posix_only, CFG_DONE, MISSING, PROGRAMS, WRAPPER, ProgramTest, bad_value, def_lines, entry,
                     runtime_error)

SAMPLE = def_lines(b"AB", b"1", b"TRUE", b"FALSE", b"-1", b"300")
SAMPLE_CFG = entry(b"AB", 1, 1, 0, -1, 300)

COMMENTED = def_lines(
    b"; a comment before anything", b"", b"  \t ",
    b"AB   ; the text", b"; between values", b"", b"1", b"\t", b"true", b"False   ; flag two",
    b"  -1", b"$12C")


class Def2CfgTest(ProgramTest):
    def convert(self, definition, status, stdout, cfg):
        self.put("PELODRIN.DEF", definition)
        self.expect("def2cfg", status, stdout)
        self.assertEqual(self.get("PELODRIN.CFG"), cfg)

    def test_conversions(self):
        ok = CFG_DONE
        two = SAMPLE + def_lines(b"\x82\xa0\x82\xa2", b"$7fff", b"false", b"TRUE", b"-32768", b"65535")
        two_cfg = SAMPLE_CFG + entry(b"\x82\xa0\x82\xa2", 32767, 0, 1, -32768, -1, fill=b"\0")
        cases = [
            ("one entry", SAMPLE, SAMPLE_CFG),
            ("comments and blank lines", COMMENTED, SAMPLE_CFG),
            ("ctrl-z after the last line end", SAMPLE + b"\x1a", SAMPLE_CFG),
            ("ctrl-z then garbage", SAMPLE + b"\x1a" + b"junk\r\n", SAMPLE_CFG),
            ("no line end on the last line", SAMPLE[:-2], SAMPLE_CFG),
            ("cr alone as line end", SAMPLE.replace(b"\r\n", b"\r"), SAMPLE_CFG),
            ("two entries", two, two_cfg),
            ("text cut to 40 bytes", SAMPLE.replace(b"AB", b"C" * 39 + b"\x82\xa0XYZ"),
             entry(b"C" * 39 + b"\x82", 1, 1, 0, -1, 300)),
            ("text with leading blanks", SAMPLE.replace(b"AB", b"  A\tB  \t"), entry(b"  A\tB", 1, 1, 0, -1, 300)),
            ("text A;B", SAMPLE.replace(b"AB", b"A;B"), entry(b"A", 1, 1, 0, -1, 300)),
            ("wrapped values", SAMPLE.replace(b"-1", b"40000").replace(b"300", b"-$10"),
             entry(b"AB", 1, 1, 0, -25536, -16)),
        ]
        for name, definition, cfg in cases:
            with self.subTest(name):
                self.convert(definition, 0, ok, cfg)

    def test_text_bytes_carry_over_from_a_longer_text(self):
        self.put("PELODRIN.DEF", SAMPLE.replace(b"AB", b"ABCDEFGH") + SAMPLE.replace(b"AB", b"XY"))
        self.expect("def2cfg", 0, CFG_DONE)
        cfg = self.get("PELODRIN.CFG")
        self.assertEqual(cfg[:49], entry(b"ABCDEFGH", 1, 1, 0, -1, 300))
        self.assertEqual(cfg[49:], entry(b"XYCDEFGH", 1, 1, 0, -1, 300, length=2))

    def test_reports(self):
        long_line = b"x" * 100
        cases = [
            ("empty file", b"", 0, b"", b""),
            ("blank line after the last entry", SAMPLE + b"\r\n", 7, b"", SAMPLE_CFG),
            ("comment after the last entry", SAMPLE + b"; end\r\n", 7, b"; end", SAMPLE_CFG),
            ("flag after a space", COMMENTED.replace(b"true", b" TRUE"), 9, b" TRUE", b""),
            ("integer with a comment", SAMPLE.replace(b"300", b"3OO  ; the third"), 6, b"3OO  ; the third", b""),
            ("tab before an integer", SAMPLE.replace(b"\r\n1\r\n", b"\r\n\t1\r\n"), 2, b"\t1", b""),
            ("integer out of range", SAMPLE.replace(b"-1", b"2147483648"), 5, b"2147483648", b""),
            ("flag word YES", SAMPLE.replace(b"FALSE", b"YES"), 4, b"YES", b""),
            ("report shows 80 bytes", SAMPLE.replace(b"-1", long_line), 5, long_line[:80], b""),
            ("text ends inside an entry", SAMPLE[:-11], 4, b"FALSE", b""),
            ("text ends after the text", def_lines(b"", b"AB"), 2, b"AB", b""),
            ("second entry bad", SAMPLE + SAMPLE.replace(b"TRUE", b"T"), 9, b"T", SAMPLE_CFG),
            ("ctrl-z inside an entry", SAMPLE.replace(b"TRUE", b"TR\x1aUE"), 3, b"TR", b""),
            ("empty text shifts the entry", SAMPLE.replace(b"AB", b"   ; no text"), 3, b"TRUE", b""),
            ("eight hex letters", SAMPLE.replace(b"300", b"FFFFFFFF"), 6, b"FFFFFFFF", b""),
            ("eight letters", SAMPLE.replace(b"\r\n1\r\n", b"\r\nGHIJKLMN\r\n"), 2, b"GHIJKLMN", b""),
        ]
        for name, definition, line_no, line, cfg in cases:
            with self.subTest(name):
                self.convert(definition, 1, bad_value(line_no, line), cfg)

    def test_lf_line_ends_make_one_line(self):
        # The whole file is one line, taken as the text; the first integer is missing.
        definition = SAMPLE.replace(b"\r\n", b"\n") * 3
        self.convert(b"; x\r\n" + definition, 1, bad_value(2, definition[:80]), b"")

    def test_true_line_number_past_16_bits(self):
        self.convert(b"\r\n" * 70000 + SAMPLE.replace(b"300", b"?"), 1, bad_value(70006, b"?"), b"")

    def test_arguments_are_ignored(self):
        self.put("PELODRIN.DEF", SAMPLE)
        self.expect("def2cfg", 0, CFG_DONE, args=["--help", "OTHER.DEF"])
        self.assertEqual(self.get("PELODRIN.CFG"), SAMPLE_CFG)

    def test_missing_def_leaves_cfg_untouched(self):
        self.put("PELODRIN.CFG", b"old contents")
        self.expect("def2cfg", 1, b"PELODRIN.DEF" + MISSING)
        self.assertEqual(self.get("PELODRIN.CFG"), b"old contents")
        self.assertEqual(self.files(), ["PELODRIN.CFG"])

    def test_def_that_is_a_directory_counts_as_missing(self):
        os.mkdir(self.path("PELODRIN.DEF"))
        self.expect("def2cfg", 1, b"PELODRIN.DEF" + MISSING)
        self.assertEqual(self.files(), ["PELODRIN.DEF"])

    @posix_only("file modes and another user")
    def test_unreadable_def_counts_as_missing(self):
        self.put("PELODRIN.DEF", SAMPLE, mode=0o000)
        self.expect("def2cfg", 1, b"PELODRIN.DEF" + MISSING, unprivileged=True)
        self.assertEqual(self.files(), ["PELODRIN.DEF"])

    def test_cfg_is_a_directory(self):
        self.put("PELODRIN.DEF", SAMPLE)
        os.mkdir(self.path("PELODRIN.CFG"))
        self.expect("def2cfg", 5, runtime_error(5, "0001:0021"))

    @posix_only("file modes and another user")
    def test_cfg_without_write_permission(self):
        self.put("PELODRIN.DEF", SAMPLE)
        self.put("PELODRIN.CFG", b"old", mode=0o444)
        self.expect("def2cfg", 5, runtime_error(5, "0001:0021"), unprivileged=True)
        self.assertEqual(self.get("PELODRIN.CFG"), b"old")

    def test_cfg_on_a_full_device(self):
        self.put("PELODRIN.DEF", SAMPLE)
        os.symlink("/dev/full", self.path("PELODRIN.CFG"))
        self.expect("def2cfg", 101, runtime_error(101, "0001:0024"))

    def test_cfg_on_a_full_device_before_a_bad_value(self):
        self.put("PELODRIN.DEF", SAMPLE + SAMPLE.replace(b"TRUE", b"X"))
        os.symlink("/dev/full", self.path("PELODRIN.CFG"))
        self.expect("def2cfg", 101, runtime_error(101, "0001:0024"))

    @unittest.skipIf(WRAPPER, "the wrapper needs file descriptors of its own")
    @posix_only("RLIMIT_NOFILE")
    def test_no_file_descriptor_left_for_the_cfg(self):
        self.put("PELODRIN.DEF", SAMPLE)
        def low_limit():
            resource.setrlimit(resource.RLIMIT_NOFILE, (4, 4))
        self.expect("def2cfg", 4, runtime_error(4, "0001:0021"), preexec_fn=low_limit)
        self.assertEqual(self.files(), ["PELODRIN.DEF"])

    @posix_only("SIGINT and FIFOs")
    def test_ctrl_c_while_waiting_on_a_fifo(self):
        os.mkfifo(self.path("PELODRIN.DEF"))
        self.assertEqual(self.interrupt_while_blocked("def2cfg"), (255, b""))
        self.assertEqual(self.files(), ["PELODRIN.DEF"])

    @posix_only("SIGINT and FIFOs")
    def test_ctrl_c_keeps_the_completed_entries(self):
        # Two whole entries and the start of a third arrive, then the writer stalls.
        os.mkfifo(self.path("PELODRIN.DEF"))
        sent = (SAMPLE * 2 + b"AB\r\n1\r\n").decode("latin-1").replace("\r", "\\r").replace("\n", "\\n")
        writer = subprocess.Popen(["sh", "-c", f"printf '{sent}'; exec sleep 30"], cwd=self.dir,
                                  stdout=os.open(self.path("PELODRIN.DEF"), os.O_RDWR))
        try:
            self.assertEqual(self.interrupt_while_blocked("def2cfg"), (255, b""))
            self.assertEqual(self.get("PELODRIN.CFG"), SAMPLE_CFG * 2)
        finally:
            writer.kill()
            writer.wait()

    @posix_only("SIGINT and FIFOs")
    def test_ctrl_c_after_a_block_was_written_keeps_the_entries_since(self):
        # A block of 4096 entries goes out when the 4097th is complete; Ctrl-C
        # then writes out the one in the buffer.
        os.mkfifo(self.path("PELODRIN.DEF"))
        self.put("sent", SAMPLE * 4097 + b"AB\r\n1\r\n")
        writer = subprocess.Popen(["sh", "-c", "cat sent; touch written; exec sleep 60"], cwd=self.dir,
                                  stdout=os.open(self.path("PELODRIN.DEF"), os.O_RDWR))
        proc = subprocess.Popen([*WRAPPER, PROGRAMS["def2cfg"]], cwd=self.dir, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE)
        try:
            self.wait_until_blocked(proc, lambda: os.path.exists(self.path("written")) and
                                    os.path.getsize(self.path("PELODRIN.CFG")) == 4096 * 49)
            proc.send_signal(signal.SIGINT)
            self.assertEqual(proc.communicate(timeout=30), (b"", None))
            self.assertEqual(proc.returncode, 255)
            self.assertEqual(self.get("PELODRIN.CFG"), SAMPLE_CFG * 4097)
        finally:
            writer.kill()
            writer.wait()

    @posix_only("SIGINT and pipes")
    def test_ctrl_c_while_the_last_message_waits_keeps_the_status(self):
        self.put("PELODRIN.DEF", SAMPLE)
        read_end, write_end = os.pipe()
        os.set_blocking(write_end, False)
        try:
            while True:
                os.write(write_end, b"x" * 4096)
        except BlockingIOError:
            pass
        os.set_blocking(write_end, True)
        proc = subprocess.Popen([*WRAPPER, PROGRAMS["def2cfg"]], cwd=self.dir, stdin=subprocess.DEVNULL,
                                stdout=write_end)
        os.close(write_end)
        self.wait_until_blocked(proc, lambda: os.path.exists(self.path("PELODRIN.CFG")) and
                                os.path.getsize(self.path("PELODRIN.CFG")) == 49)
        proc.send_signal(signal.SIGINT)
        with os.fdopen(read_end, "rb") as pipe:
            drained = pipe.read()
        self.assertEqual(proc.wait(timeout=30), 0)
        self.assertTrue(drained.endswith(CFG_DONE))
        self.assertEqual(self.get("PELODRIN.CFG"), SAMPLE_CFG)

    def test_ctrl_c_in_the_middle_of_a_long_run(self):
        count = 1000000
        self.put("PELODRIN.DEF", SAMPLE * count)
        self.assertEqual(self.interrupt_mid_run("def2cfg", "PELODRIN.CFG"), (255, b""))
        written = self.get("PELODRIN.CFG")
        self.assertTrue(0 < len(written) < 49 * count and len(written) % 49 == 0, len(written))
        self.assertEqual(written, SAMPLE_CFG * (len(written) // 49))

    def test_letter_case_of_file_names(self):
        self.put("pelodrin.def", SAMPLE)
        self.put("Pelodrin.Cfg", b"old")
        self.expect("def2cfg", 0, CFG_DONE)
        self.assertEqual(self.files(), ["Pelodrin.Cfg", "pelodrin.def"])
        self.assertEqual(self.get("Pelodrin.Cfg"), SAMPLE_CFG)

    @posix_only("names that differ only in letter case")
    def test_exact_name_wins_and_ambiguous_names_are_not_guessed(self):
        self.put("PELODRIN.DEF", SAMPLE)
        self.put("pelodrin.def", b"")
        self.put("pelodrin.cfg", b"one")
        self.put("PELODRIN.cfg", b"two")
        self.expect("def2cfg", 0, CFG_DONE)
        self.assertEqual(self.get("PELODRIN.CFG"), SAMPLE_CFG)
        self.assertEqual((self.get("pelodrin.cfg"), self.get("PELODRIN.cfg")), (b"one", b"two"))
        os.remove(self.path("PELODRIN.DEF"))
        self.put("Pelodrin.Def", SAMPLE)
        self.expect("def2cfg", 1, b"PELODRIN.DEF" + MISSING)

    def test_broken_standard_output_does_not_change_the_conversion(self):
        self.put("PELODRIN.DEF", SAMPLE)
        read_end, write_end = os.pipe()
        os.close(read_end)
        status, _ = self.run_program("def2cfg", stdout=write_end)
        os.close(write_end)
        self.assertEqual(status, 0)
        self.assertEqual(self.get("PELODRIN.CFG"), SAMPLE_CFG)
        with open("/dev/full", "wb") as full:
            self.put("PELODRIN.DEF", SAMPLE.replace(b"TRUE", b"X"))
            self.assertEqual(self.run_program("def2cfg", stdout=full)[0], 1)

    @posix_only("closed descriptors")
    def test_closed_standard_descriptors_do_not_receive_files(self):
        # Were 0, 1 and 2 reused for the two files, the report would land in the
        # CFG file. A wrapper (valgrind) keeps standard error for its own report.
        self.put("PELODRIN.DEF", SAMPLE + SAMPLE.replace(b"300", b"x"))
        def close_standard():
            os.close(0)
            os.close(1)
            if not WRAPPER:
                os.close(2)
        status, _ = self.run_program("def2cfg", preexec_fn=close_standard, stdout=None, stdin=None)
        self.assertEqual((status, self.get("PELODRIN.CFG")), (1, SAMPLE_CFG))

    @posix_only("symbolic links and sockets")
    def test_errors_of_the_create(self):
        def missing_folder():
            os.symlink("missing/folder/PELODRIN.CFG", self.path("PELODRIN.CFG"))
        def link_to_itself():
            os.symlink("PELODRIN.CFG", self.path("PELODRIN.CFG"))
        def unix_socket():
            listener = socket.socket(socket.AF_UNIX)
            listener.bind(self.path("PELODRIN.CFG"))
            self.addCleanup(listener.close)
        for name, make_cfg, error in [("a link into a missing folder", missing_folder, 2),
                                      ("a link to itself", link_to_itself, 3), ("a Unix socket", unix_socket, 152)]:
            with self.subTest(name):
                for old in os.listdir(self.dir):
                    os.remove(self.path(old))
                self.put("PELODRIN.DEF", SAMPLE)
                make_cfg()
                self.expect("def2cfg", error, runtime_error(error, "0001:0021"))

    @unittest.skipIf(WRAPPER, "the wrapper needs file descriptors of its own")
    @posix_only("RLIMIT_NOFILE")
    def test_letter_case_lookup_gives_its_folder_handle_back(self):
        # Standard descriptors, the DEF and the CFG: the folder read to find
        # pelodrin.def and pelodrin.cfg must be closed each time.
        self.put("pelodrin.def", SAMPLE)
        self.put("pelodrin.cfg", b"old")
        def low_limit():
            resource.setrlimit(resource.RLIMIT_NOFILE, (5, 5))
        self.expect("def2cfg", 0, CFG_DONE, preexec_fn=low_limit)
        self.assertEqual((self.files(), self.get("pelodrin.cfg")), (["pelodrin.cfg", "pelodrin.def"], SAMPLE_CFG))

    @posix_only("file modes")
    def test_created_cfg_follows_the_umask(self):
        self.put("PELODRIN.DEF", SAMPLE)
        for mask, mode in [(0o022, 0o644), (0o077, 0o600)]:
            with self.subTest(umask=oct(mask)):
                if os.path.exists(self.path("PELODRIN.CFG")):
                    os.remove(self.path("PELODRIN.CFG"))
                self.expect("def2cfg", 0, CFG_DONE, preexec_fn=lambda: os.umask(mask))
                self.assertEqual(stat.S_IMODE(os.stat(self.path("PELODRIN.CFG")).st_mode), mode)

    @posix_only("RLIMIT_FSIZE and SIGXFSZ")
    def test_write_that_stores_all_but_one_byte(self):
        self.put("PELODRIN.DEF", SAMPLE)
        def file_size_limit():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (48, 48))
        self.expect("def2cfg", 101, runtime_error(101, "0001:0024"), preexec_fn=file_size_limit)
        self.assertEqual(self.get("PELODRIN.CFG"), SAMPLE_CFG[:48])

    @posix_only("FIFOs")
    def test_fifo_whose_later_read_is_longer(self):
        # The first read ends 3 bytes after a CR, closer to the block's end
        # than a word; the second brings everything else at once.
        definition = SAMPLE * 20
        first, rest = definition[:100], definition[100:]
        self.assertIn(b"\r", first[93:])
        for name, data in (("first", first), ("rest", rest)):
            self.put(name, data)
        os.mkfifo(self.path("PELODRIN.DEF"))
        # The writer opens the FIFO itself, so that its end is the end of the file.
        writer = subprocess.Popen(["sh", "-c", "exec > PELODRIN.DEF; cat first; sleep 0.5; cat rest"], cwd=self.dir)
        try:
            self.expect("def2cfg", 0, CFG_DONE)
            self.assertEqual(self.get("PELODRIN.CFG"), SAMPLE_CFG * 20)
        finally:
            writer.kill()
            writer.wait()

    def test_large_input_streams_through_block_edges(self):
        one = SAMPLE.replace(b"AB", b"\x93\xfa\x96\x7b\x8c\xea text ; comment")
        self.put("PELODRIN.DEF", b"; header\r\n" + one * 20000)
        self.expect("def2cfg", 0, CFG_DONE)
        self.assertEqual(self.get("PELODRIN.CFG"), entry(b"\x93\xfa\x96\x7b\x8c\xea text", 1, 1, 0, -1, 300) * 20000)


if __name__ == "__main__":
    unittest.main()

import os
import random
import unittest

from harness import (posix_only, CFG_DONE, DEF_DONE, MISSING, ProgramTest, bad_value, def_lines, entry, runtime_error)

SAMPLE_CFG = entry(b"AB", 1, 1, 0, -1, 300)
SAMPLE_DEF = b"AB\r\n1\r\nTRUE\r\nFALSE\r\n-1\r\n300\r\n"


class Cfg2DefTest(ProgramTest):
    def listing(self, cfg, status, stdout, definition):
        self.put("PELODRIN.CFG", cfg)
        self.expect("cfg2def", status, stdout)
        self.assertEqual(self.get("PELODRIN.DEF"), definition)

    def test_listings(self):
        cases = [
            ("empty", b"", b""),
            ("one entry", SAMPLE_CFG, SAMPLE_DEF),
            ("two entries", SAMPLE_CFG + entry(b"", -32768, 2, 0xFF, 32767, 0),
             SAMPLE_DEF + def_lines(b"", b"-32768", b"TRUE", b"TRUE", b"32767", b"0")),
            ("bytes past the length are ignored", entry(b"XY", fill=b"Z"), def_lines(b"XY", b"0", b"FALSE", b"FALSE", b"0", b"0")),
            ("length above 40", entry(b"0123456789" * 4, length=41) + entry(b"Q" * 40, length=255),
             def_lines(b"0123456789" * 4, b"0", b"FALSE", b"FALSE", b"0", b"0") +
             def_lines(b"Q" * 40, b"0", b"FALSE", b"FALSE", b"0", b"0")),
            ("structure bytes in a text", entry(b"a;b\rc\nd\x1ae"), def_lines(b"a;b\rc\nd\x1ae", b"0", b"FALSE", b"FALSE", b"0", b"0")),
        ]
        for name, cfg, definition in cases:
            with self.subTest(name):
                self.listing(cfg, 0, DEF_DONE, definition)

    def test_partial_last_entry_keeps_the_whole_ones(self):
        self.listing(SAMPLE_CFG + b"\x02", 100, runtime_error(100, "0002:0022"), SAMPLE_DEF)
        self.listing(b"\x02AB", 100, runtime_error(100, "0002:0022"), b"")
        self.listing(b"\x00", 100, runtime_error(100, "0002:0022"), b"")

    @posix_only("closed descriptors")
    def test_closed_standard_descriptors_do_not_receive_the_report(self):
        # Were 0 and 1 reused for the two files, the report would land in the DEF file.
        self.put("PELODRIN.CFG", SAMPLE_CFG + b"\x02")
        def close_standard():
            os.close(0)
            os.close(1)
        status, _ = self.run_program("cfg2def", preexec_fn=close_standard, stdout=None, stdin=None)
        self.assertEqual((status, self.get("PELODRIN.DEF")), (100, SAMPLE_DEF))

    def test_many_entries_cross_block_edges(self):
        cfg = b"".join(entry(b"E%d" % i, i, i % 2, i % 3, -i, i * 7) for i in range(5000))
        expected = b"".join(def_lines(b"E%d" % i, b"%d" % i, b"TRUE" if i % 2 else b"FALSE",
                                      b"TRUE" if i % 3 else b"FALSE", b"%d" % -i, b"%d" % (i * 7 - (65536 if i * 7 > 32767 else 0)))
                            for i in range(5000))
        self.listing(cfg, 0, DEF_DONE, expected)
        self.listing(cfg + b"x" * 48, 100, runtime_error(100, "0002:0022"), expected)

    def test_missing_cfg_leaves_def_untouched(self):
        self.put("PELODRIN.DEF", b"old")
        self.expect("cfg2def", 1, b"PELODRIN.CFG" + MISSING)
        self.assertEqual(self.get("PELODRIN.DEF"), b"old")

    def test_cfg_that_is_a_directory_counts_as_missing(self):
        os.mkdir(self.path("PELODRIN.CFG"))
        self.expect("cfg2def", 1, b"PELODRIN.CFG" + MISSING)
        self.assertEqual(self.files(), ["PELODRIN.CFG"])

    @posix_only("file modes and another user")
    def test_read_only_cfg_counts_as_missing(self):
        self.put("PELODRIN.CFG", SAMPLE_CFG, mode=0o444)
        self.expect("cfg2def", 1, b"PELODRIN.CFG" + MISSING, unprivileged=True)
        self.assertEqual(self.files(), ["PELODRIN.CFG"])

    def test_def_is_a_directory(self):
        self.put("PELODRIN.CFG", SAMPLE_CFG)
        os.mkdir(self.path("PELODRIN.DEF"))
        self.expect("cfg2def", 5, runtime_error(5, "0002:0011"))

    def test_def_on_a_full_device(self):
        self.put("PELODRIN.CFG", SAMPLE_CFG)
        os.symlink("/dev/full", self.path("PELODRIN.DEF"))
        self.expect("cfg2def", 101, runtime_error(101, "0002:0014"))

    def test_def_on_a_full_device_before_a_partial_entry(self):
        self.put("PELODRIN.CFG", SAMPLE_CFG + b"\x01")
        os.symlink("/dev/full", self.path("PELODRIN.DEF"))
        self.expect("cfg2def", 101, runtime_error(101, "0002:0014"))

    @posix_only("SIGINT and FIFOs")
    def test_ctrl_c_while_creating_a_fifo_def(self):
        self.put("PELODRIN.CFG", SAMPLE_CFG)
        os.mkfifo(self.path("PELODRIN.DEF"))
        self.assertEqual(self.interrupt_while_blocked("cfg2def"), (255, b""))

    def test_ctrl_c_in_the_middle_of_a_long_run(self):
        count = 2000000
        self.put("PELODRIN.CFG", SAMPLE_CFG * count)
        self.assertEqual(self.interrupt_mid_run("cfg2def", "PELODRIN.DEF"), (255, b""))
        written = self.get("PELODRIN.DEF")
        # The lines of whole entries only.
        self.assertTrue(0 < len(written) < len(SAMPLE_DEF) * count and len(written) % len(SAMPLE_DEF) == 0)
        self.assertEqual(written, SAMPLE_DEF * (len(written) // len(SAMPLE_DEF)))

    def test_letter_case_of_file_names(self):
        self.put("pelodrin.cfg", SAMPLE_CFG)
        self.put("PeloDrin.def", b"old")
        self.expect("cfg2def", 0, DEF_DONE)
        self.assertEqual(self.files(), ["PeloDrin.def", "pelodrin.cfg"])
        self.assertEqual(self.get("PeloDrin.def"), SAMPLE_DEF)

    def test_broken_standard_output(self):
        self.put("PELODRIN.CFG", SAMPLE_CFG)
        read_end, write_end = os.pipe()
        os.close(read_end)
        status, _ = self.run_program("cfg2def", stdout=write_end)
        os.close(write_end)
        self.assertEqual(status, 0)
        self.assertEqual(self.get("PELODRIN.DEF"), SAMPLE_DEF)


def significant(cfg):
    """Each entry's text and values, without the bytes past the text."""
    out = []
    for at in range(0, len(cfg), 49):
        e = cfg[at:at + 49]
        out.append((e[1:1 + min(e[0], 40)], e[41:43], e[43] != 0, e[44] != 0, e[45:49]))
    return out


def carried_text(rng):
    """A text the DEF form carries: no CR, ";" or Ctrl-Z, not blank, no trailing blank."""
    pool = [b"A", b"z", b" ", b"\t", b"\n", b"$", b"-", b"0", b"\x82\xa0", b"\x93\xfa", b"\xb1", b"\xff", b"\x00"]
    while True:
        text = b"".join(rng.choice(pool) for _ in range(rng.randint(1, 25)))[:40]
        text = text.rstrip(b" \t")
        if text.strip(b" \t"):
            return text


class RoundTripTest(ProgramTest):
    def round_trip(self, cfg):
        self.put("PELODRIN.CFG", cfg)
        first = self.run_program("cfg2def")
        second = self.run_program("def2cfg")
        return first, second, self.get("PELODRIN.CFG")

    def test_carried_entries_come_back(self):
        rng = random.Random(20261220)
        for trial in range(20):
            cfg = b"".join(
                entry(carried_text(rng), rng.randint(-32768, 32767), rng.choice([0, 1, 2, 0x80, 0xFF]),
                      rng.choice([0, 1, 0x7F]), rng.randint(-32768, 32767), rng.randint(-32768, 32767),
                      fill=bytes([rng.randint(0, 255)]))
                for _ in range(rng.randint(1, 300)))
            first, second, back = self.round_trip(cfg)
            self.assertEqual((first, second), ((0, DEF_DONE), (0, CFG_DONE)), trial)
            self.assertEqual(significant(back), significant(cfg), trial)

    def test_exceptions(self):
        def one(text):
            return entry(text, 5, 1, 0, 6, 7)
        self.assertEqual(self.round_trip(one(b"A;B"))[2], one(b"A"))
        self.assertEqual(self.round_trip(one(b"AB \t "))[2], one(b"AB"))
        # The CR ends the text when what follows is blank.
        self.assertEqual(self.round_trip(one(b"AB\r  "))[2], one(b"AB"))
        # Otherwise each shifts the entry by one line: the text line is skipped or split.
        shifted = [
            (b"", 3, b"TRUE"),
            (b" \t ; x", 3, b"TRUE"),
            (b"AB\rCD", 2, b"CD"),
        ]
        for text, line_no, line in shifted:
            with self.subTest(text):
                _, second, back = self.round_trip(one(text))
                self.assertEqual(second, (1, bad_value(line_no, line)))
                self.assertEqual(back, b"")
        # A Ctrl-Z ends the DEF text at once.
        _, second, back = self.round_trip(one(b"AB\x1aCD"))
        self.assertEqual((second, back), ((1, bad_value(1, b"AB")), b""))


if __name__ == "__main__":
    unittest.main()

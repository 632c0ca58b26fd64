"""defcheck --fix and --diff: the mended bytes, the refusals and failures that leave the file as it was."""
import os
import subprocess
import unittest

from harness import PROGRAMS, WINDOWS, WRAPPER, ProgramTest, def_lines, posix_only

SHIM = os.environ.get("FAULT_SHIM", "")
EACCES, ENOSPC, EROFS, EIO = 13, 28, 30, 5
GOOD = [b"Entry 1", b"1", b"TRUE", b"FALSE", b"-1", b"300"]
SJIS = "音楽の設定".encode("cp932")


def with_line(field, value, lines=GOOD):
    changed = list(lines)
    changed[field] = value
    return changed


def lf(lines):
    return b"".join(line + b"\n" for line in lines)


# One row a fix: the file, the file --fix makes of it, the code of the change.
FIXES = [
    ("byte-order mark", b"\xef\xbb\xbf" + def_lines(b"; c", *GOOD), def_lines(b"; c", *GOOD), "byte-order-mark"),
    ("lf line ends", lf(GOOD + GOOD), def_lines(*GOOD, *GOOD), "lf-line-ends"),
    ("mixed line ends", def_lines(*GOOD[:3]) + lf(GOOD[3:]), def_lines(*GOOD), "mixed-line-ends"),
    ("a utf-8 file", def_lines("音楽の設定".encode(), *GOOD[1:]), def_lines(SJIS, *GOOD[1:]), "utf8-file"),
    ("a utf-8 text in a shift-jis file", def_lines(SJIS, *GOOD[1:], "ゲーム".encode(), *GOOD[1:]),
     def_lines(SJIS, *GOOD[1:], "ゲーム".encode("cp932"), *GOOD[1:]), "utf8-text"),
    ("letter o", def_lines(*with_line(4, b"3O")), def_lines(*with_line(4, b"30")), "letter-o-for-zero"),
    ("full-width digits", def_lines(*with_line(1, "－６４".encode("cp932"))), def_lines(*with_line(1, b"-64")), "full-width-digits"),
    ("full-width semicolon", def_lines(*with_line(1, "64； 幅".encode("cp932"))), def_lines(*with_line(1, "64; 幅".encode("cp932"))),
     "full-width-semicolon"),
    ("full-width space", def_lines(*with_line(5, "　300".encode("cp932"))), def_lines(*GOOD), "full-width-space"),
    ("full-width flag", def_lines(*with_line(2, "ＴＲＵＥ".encode("cp932"))), def_lines(*GOOD), "full-width-flag"),
    ("0x for $", def_lines(*with_line(4, b"0x1F")), def_lines(*with_line(4, b"$1F")), "c-hex-prefix"),
    ("blank before a flag", def_lines(*with_line(3, b"  FALSE")), def_lines(*GOOD), "blank-before-flag"),
    ("tab before an integer", def_lines(*with_line(1, b"\t1")), def_lines(*GOOD), "tab-before-integer"),
    ("blank lines after the last entry", def_lines(*GOOD, b"", b"  "), def_lines(*GOOD), "after-last-entry"),
    ("japanese input as typed", def_lines(*with_line(1, "８０；幅".encode("cp932"))), def_lines(*with_line(1, "80;幅".encode("cp932"))),
     "full-width-input"),
    ("a # after a value", def_lines(*with_line(1, b"50 # key")), def_lines(*with_line(1, b"50 ; key")), "hash-comment"),
]


class FixTest(ProgramTest):
    def fix(self, *args, **kwargs):
        env = {**os.environ, "LC_ALL": "C.UTF-8"}
        return self.run_program("defcheck", args=["--fix", *args], env=env, **kwargs)

    def test_each_fix_gives_the_mended_bytes_once(self):
        for name, data, mended, code in FIXES:
            with self.subTest(name):
                for f in self.files():
                    os.remove(self.path(f))
                self.put("PELODRIN.DEF", data)
                status, out = self.fix()
                self.assertEqual(status, 0, out)
                self.assertIn(b": fixed: ", out)
                self.assertIn(b"[" + code.encode() + b"]\n", out)
                self.assertIn(b"PELODRIN.DEF: mended; the file as it was is kept as PELODRIN.DEF.bak\n", out)
                self.assertEqual(self.get("PELODRIN.DEF"), mended)
                self.assertEqual(self.get("PELODRIN.DEF.bak"), data)
                status, out = self.run_program("defcheck", env={**os.environ, "LC_ALL": "C"})
                self.assertEqual((status, out.count(b"\n")), (0, 1), out)
                # Once mended, nothing is left to mend.
                status, out = self.fix()
                self.assertEqual(status, 0)
                self.assertTrue(out.startswith(b"PELODRIN.DEF: nothing to mend; the file is left as it is\n"), out)
                self.assertEqual(self.get("PELODRIN.DEF"), mended)
                self.assertEqual(self.files(), ["PELODRIN.DEF", "PELODRIN.DEF.bak"])

    def test_the_whole_file_at_once(self):
        data = "\ufeff; 設定\n音楽の設定\n８０；幅\nTRUE\nFALSE\n$1F\n3O\n".encode()
        self.put("PELODRIN.DEF", data)
        self.assertEqual(self.fix(), (0, "\n".join([
            "PELODRIN.DEF:1:1: fixed: the byte-order mark removed [byte-order-mark]",
            "PELODRIN.DEF:1:6: fixed: the file converted from UTF-8 to Shift-JIS (3 lines held UTF-8) [utf8-file]",
            "PELODRIN.DEF:1:12: fixed: every line end made CR LF (7 lines ended in LF alone) [lf-line-ends]",
            'PELODRIN.DEF:3:1: fixed: entry 1, Int1: "８０；幅" is not an integer; digits and a semicolon typed in full-width mode, '
            'which def2cfg does not read: write "80;幅" [full-width-input]',
            'PELODRIN.DEF:7:1: fixed: entry 1, Int3: "3O" is not an integer; the letter O is not a zero: write "30" [letter-o-for-zero]',
            "PELODRIN.DEF: mended; the file as it was is kept as PELODRIN.DEF.bak",
            # Windows shows the file's texts to a pipe as their Shift-JIS bytes.
            "PELODRIN.DEF: 1 entry, 0 errors, 0 warnings", ""]).encode("cp932" if WINDOWS else "utf-8")))
        self.assertEqual(self.get("PELODRIN.DEF"), "; 設定\r\n音楽の設定\r\n80;幅\r\nTRUE\r\nFALSE\r\n$1F\r\n30\r\n".encode("cp932"))
        self.assertEqual(self.get("PELODRIN.DEF.bak"), data)

    def assert_untouched(self, data):
        self.assertEqual(self.files(), ["PELODRIN.DEF"])
        self.assertEqual(self.get("PELODRIN.DEF"), data)

    def test_a_character_without_a_shift_jis_form_writes_nothing(self):
        data = lf(["♥ love".encode(), *GOOD[1:], "音楽".encode(), *GOOD[1:]])
        self.put("PELODRIN.DEF", data)
        self.assertEqual(self.fix(), (1, '''PELODRIN.DEF:1:1: error: "♥" (U+2665) has no Shift-JIS form, so the file cannot be made Shift-JIS: nothing is written; replace or delete the character, then run defcheck --fix again [not-shift-jis]
PELODRIN.DEF: not mended; the file is left as it is
'''.encode()))
        self.assert_untouched(data)
        self.assertEqual(self.run_program("defcheck", args=["--diff"])[0], 1)
        self.assert_untouched(data)

    def test_a_refusal_names_each_character_at_its_place(self):
        """Code points of four and six digits, each at its own line and column."""
        refusal = ' has no Shift-JIS form, so the file cannot be made Shift-JIS: nothing is written; replace or delete the ' \
                  'character, then run defcheck --fix again [not-shift-jis]'
        data = lf(["音楽".encode(), *GOOD[1:], "\U00100001 x\uffff".encode(), *GOOD[1:]])
        self.put("PELODRIN.DEF", data)
        self.assertEqual(self.fix(), (1, "\n".join([
            'PELODRIN.DEF:7:1: error: "\U00100001" (U+100001)' + refusal,
            'PELODRIN.DEF:7:7: error: "\uffff" (U+FFFF)' + refusal,
            "PELODRIN.DEF: not mended; the file is left as it is", ""]).encode()))
        self.assert_untouched(data)

    def test_comments_after_the_last_entry_are_kept(self):
        data = def_lines(*GOOD, b"; the end")
        self.put("PELODRIN.DEF", data)
        status, out = self.fix()
        self.assertEqual(status, 1)
        self.assertTrue(out.startswith(b"PELODRIN.DEF: nothing to mend; the file is left as it is\n"), out)
        self.assert_untouched(data)

    def test_a_long_text_the_lf_line_ends_hid_is_no_refusal(self):
        self.put("PELODRIN.DEF", lf([b"A" * 45, *GOOD[1:]]))
        status, out = self.fix()
        self.assertEqual(status, 0, out)
        self.assertIn(b"[text-cut]\n", out)
        self.assertEqual(self.get("PELODRIN.DEF"), def_lines(b"A" * 45, *GOOD[1:]))

    def test_lf_line_ends_past_the_first_block_are_one_change(self):
        # Each line with an LF alone past the first 64 KiB is a finding of
        # its own; making every line end CR LF is one change, told once.
        first = def_lines(*GOOD) * 3000
        data = first + lf(GOOD[:1]) + def_lines(*GOOD[1:3]) + lf(GOOD[3:4]) + def_lines(*GOOD[4:])
        self.put("PELODRIN.DEF", data)
        status, out = self.fix()
        self.assertEqual((status, out), (0, b"".join([
            b"PELODRIN.DEF:18001:8: fixed: every line end made CR LF (2 lines ended in LF alone) [lf-line-end]\n",
            b"PELODRIN.DEF: mended; the file as it was is kept as PELODRIN.DEF.bak\n",
            b"PELODRIN.DEF: 3001 entries, 0 errors, 0 warnings\n",
        ])))
        self.assertEqual(self.get("PELODRIN.DEF"), first + def_lines(*GOOD))

    def test_a_cfg_under_the_def_name_is_left_as_it_is(self):
        data = bytes(49) * 2
        self.put("PELODRIN.DEF", data)
        status, out = self.fix()
        self.assertEqual(status, 1)
        self.assertTrue(out.startswith(b"PELODRIN.DEF: nothing to mend; the file is left as it is\n"), out)
        self.assert_untouched(data)

    def test_diff_writes_nothing(self):
        data = def_lines(*with_line(4, b"3O"), *GOOD)
        self.put("PELODRIN.DEF", data)
        self.assertEqual(self.run_program("defcheck", args=["--diff"]), (0, b"--- PELODRIN.DEF\n+++ PELODRIN.DEF\n@@ -2,7 +2,7 @@\n"
                         b" 1\r\n TRUE\r\n FALSE\r\n-3O\r\n+30\r\n 300\r\n Entry 1\r\n 1\r\n"))
        self.assert_untouched(data)
        # Two changes six lines apart share one hunk, with three lines of context around each.
        self.put("PELODRIN.DEF", def_lines(*with_line(4, b"3O"), *with_line(4, b"3O")))
        self.assertEqual(self.run_program("defcheck", args=["--diff"]), (0, b"--- PELODRIN.DEF\n+++ PELODRIN.DEF\n@@ -2,11 +2,11 @@\n"
                         b" 1\r\n TRUE\r\n FALSE\r\n-3O\r\n+30\r\n 300\r\n Entry 1\r\n 1\r\n TRUE\r\n FALSE\r\n-3O\r\n+30\r\n 300\r\n"))
        # The last line without its line end, and lines dropped at the end.
        self.put("PELODRIN.DEF", def_lines(*GOOD) + b"\r\n\r\n")
        self.assertEqual(self.run_program("defcheck", args=["--diff"]), (0, b"--- PELODRIN.DEF\n+++ PELODRIN.DEF\n@@ -4,5 +4,3 @@\n"
                         b" FALSE\r\n -1\r\n 300\r\n-\r\n-\r\n"))

    def test_standard_input_to_standard_output(self):
        data = def_lines(*with_line(4, b"3O"))
        done = subprocess.run([*WRAPPER, PROGRAMS["defcheck"], "--fix", "-"], input=data, capture_output=True, timeout=120,
                              env={**os.environ, "LC_ALL": "C"})
        self.assertEqual((done.returncode, done.stdout), (0, def_lines(*with_line(4, b"30"))))
        self.assertEqual(done.stderr, b'-:5:1: fixed: entry 1, Int2: "3O" is not an integer; the letter O is not a zero: write "30" [letter-o-for-zero]\n'
                                      b"-: 1 entry, 0 errors, 0 warnings\n")
        self.assertEqual(self.files(), [])

    def test_an_earlier_backup_is_kept(self):
        self.put("PELODRIN.DEF", def_lines(*with_line(4, b"3O")))
        self.put("PELODRIN.DEF.bak", b"older")
        status, out = self.fix()
        self.assertEqual(status, 0)
        self.assertIn(b"PELODRIN.DEF: PELODRIN.DEF.bak holds an earlier backup and is left as it is\n"
                      b"PELODRIN.DEF: mended; the file as it was is kept as PELODRIN.DEF.2.bak\n", out)
        self.assertEqual(self.get("PELODRIN.DEF.bak"), b"older")
        self.assertEqual(self.get("PELODRIN.DEF.2.bak"), def_lines(*with_line(4, b"3O")))

    def test_a_cfg_file_is_not_mended(self):
        self.put("PELODRIN.CFG", b"")
        status, out = self.fix("PELODRIN.CFG")
        self.assertEqual(status, 1)
        self.assertTrue(out.startswith(b"PELODRIN.CFG: a CFG file is not mended in place: def2cfg makes it from PELODRIN.DEF, "
                                       b"so mend that file and run def2cfg\n"), out)
        self.assertEqual(self.files(), ["PELODRIN.CFG"])

    @posix_only("file modes and another user")
    def test_a_read_only_folder(self):
        data = def_lines(*with_line(4, b"3O"))
        self.put("PELODRIN.DEF", data)
        os.chmod(self.dir, 0o555)
        try:
            status, out, err = self.run_program("defcheck", unprivileged=True, args=["--fix"], stderr=subprocess.PIPE)
        finally:
            os.chmod(self.dir, 0o777)
        self.assertEqual((status, out, err), (2, b"PELODRIN.DEF: not mended; the file is left as it was\n",
                                              b"defcheck: PELODRIN.DEF.fix-tmp: Permission denied\n"))
        self.assert_untouched(data)

    @unittest.skipUnless(SHIM, "needs the fault shim")
    def test_a_failing_write_leaves_the_file_as_it_was(self):
        data = def_lines(*with_line(4, b"3O"))
        # The file is opened and closed first; then the new file is made, written, closed.
        for fault, reason in [(f"open:2:{EROFS}", b"Read-only file system"), (f"write:1:{ENOSPC}", b"No space left on device"),
                              (f"close:2:{EIO}", b"Input/output error")]:
            with self.subTest(fault):
                for f in self.files():
                    os.remove(self.path(f))
                self.put("PELODRIN.DEF", data)
                env = {**os.environ, "LD_PRELOAD": SHIM, "PELODRIN_FAULT": fault, "LC_ALL": "C"}
                status, out, err = self.run_program("defcheck", args=["--fix"], env=env, stderr=subprocess.PIPE)
                self.assertEqual((status, out), (2, b"PELODRIN.DEF: not mended; the file is left as it was\n"))
                self.assertEqual(err, b"defcheck: PELODRIN.DEF.fix-tmp: " + reason + b"\n")
                self.assert_untouched(data)
        # The new file does not take the old one's place: the backup made for it goes too.
        for fault, reason in [(f"fsync:1:{EIO}", b"PELODRIN.DEF.fix-tmp: Input/output error"),
                              (f"rename:1:{EACCES}", b"PELODRIN.DEF: Permission denied"),
                              (f"link:1:{EIO}", b"PELODRIN.DEF: Input/output error")]:
            with self.subTest(fault):
                for f in self.files():
                    os.remove(self.path(f))
                self.put("PELODRIN.DEF", data)
                env = {**os.environ, "LD_PRELOAD": SHIM, "PELODRIN_FAULT": fault, "LC_ALL": "C"}
                status, out, err = self.run_program("defcheck", args=["--fix"], env=env, stderr=subprocess.PIPE)
                self.assertEqual((status, out, err), (2, b"PELODRIN.DEF: not mended; the file is left as it was\n",
                                                      b"defcheck: " + reason + b"\n"))
                self.assert_untouched(data)


if __name__ == "__main__":
    unittest.main()

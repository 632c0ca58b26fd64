"""defcheck --fix and --diff: the mended bytes, the refusals and failures that leave the file as it was."""
import os
import re
import shutil
import signal
import socket
import stat
import subprocess
import threading
import time
import unittest

from harness import AS_ROOT, NOBODY, PROGRAMS, WINDOWS, WRAPPER, ProgramTest, def_lines, posix_only

SHIM = os.environ.get("FAULT_SHIM", "")
EACCES, ENOSPC, EROFS, EIO = 13, 28, 30, 5
GOOD = [b"Entry 1", b"1", b"TRUE", b"FALSE", b"-1", b"300"]
SJIS = "音楽の設定".encode("cp932")
NOT_REGULAR = b": not a regular file (a FIFO, a device, a folder or a socket), so it is not mended: nothing is read or written\n"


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

# Said after the findings that are left, before their summary.
NOTHING_MENDED = rb"(^|\n)PELODRIN\.DEF: nothing --fix can mend was found; the file is left as it is\nPELODRIN\.DEF: [^\n]*\n$"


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
                self.assertRegex(out, NOTHING_MENDED)
                self.assertEqual(self.get("PELODRIN.DEF"), mended)
                self.assertEqual(self.files(), ["PELODRIN.DEF", "PELODRIN.DEF.bak"])

    def test_the_whole_file_at_once(self):
        data = "\ufeff; 設定\n音楽の設定\n８０；幅\nTRUE\nFALSE\n$1F\n3O\n".encode()
        self.put("PELODRIN.DEF", data)
        self.assertEqual(self.fix(), (0, "\n".join([
            "PELODRIN.DEF:1:1: fixed: the byte-order mark removed [byte-order-mark]",
            "PELODRIN.DEF:1:6: fixed: the file converted from UTF-8 to Shift-JIS (3 lines held UTF-8) [utf8-file]",
            "PELODRIN.DEF:1:12: fixed: every line end made CR LF (7 lines ended in LF alone) [lf-line-ends]",
            'PELODRIN.DEF:3:1: fixed: entry 1, Int1: "８０；幅" made half-width: "80;幅" [full-width-input]',
            'PELODRIN.DEF:7:1: fixed: entry 1, Int3: "3O" made "30" [letter-o-for-zero]',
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

    def test_the_summary_counts_what_fix_then_mends(self):
        """Before --fix, "N can be mended" counts what --fix then mends: none of a UTF-8 file it refuses whole for a
        character without a Shift-JIS form, wherever that character is (past the first block too, or cut by its end),
        all of one whose other characters all convert, the fixes of lines off their finding's value (a # line, the
        lines after the last entry) where they drop no comment, and the removal of a Ctrl-Z before value lines where
        the file checks without it."""
        entry = lf(["音楽".encode(), *GOOD[1:]])

        def at_offset(offset, character):
            """UTF-8 entries, then one whose Text has the character from byte offset on."""
            before = entry * ((offset - 20) // len(entry))
            return before + lf([b"a" * (offset - len(before)) + character.encode(), *GOOD[1:]])

        rows = [
            ("a yen sign", lf(["¥100".encode(), *GOOD[1:]]), 0),
            ("a heart in a later entry", entry + lf(["♥ love".encode(), *GOOD[1:]]), 0),
            ("a heart and a letter o", lf(["♥".encode(), b"3O", *GOOD[2:]]), 0),
            ("a heart past the first block", entry * 3000 + lf(["♥".encode(), *GOOD[1:]]), 0),
            ("a yen sign cut by the first block's end", at_offset(65535, "¥"), 0),
            ("a heart cut by the first block's end", at_offset(65534, "♥"), 0),
            ("a heart after the Ctrl-Z", entry + b"\x1a" + "♥\n".encode(), 2),
            ("a heart in a line that is not UTF-8", entry + "♥".encode() + b"\xff\n", 1),
            ("a byte-order mark", b"\xef\xbb\xbf" + entry, 3),
            ("a letter o", lf(["音楽".encode(), b"3O", *GOOD[2:]]), 2),
            ("kana cut by the first block's end", at_offset(65534, "音"), 2),
            # Fixes off their finding's value, counted on the file read again.
            ("a blank line after the last entry", def_lines(*GOOD) + b"\r\n", 1),
            ("a # line before the first entry", def_lines(b"# the menu", *GOOD), 1),
            ("a # line and a blank line after the last entry", def_lines(b"# the menu", *GOOD, b""), 2),
            # The removal of a Ctrl-Z before value lines, counted on a check of the file read again without it.
            ("a Ctrl-Z before value lines", def_lines(*GOOD, b"") + b"\x1a" + def_lines(*GOOD), 1),
            ("a Ctrl-Z before value lines past the first block", def_lines(*GOOD) * 3000 + def_lines(b"") + b"\x1a" + def_lines(*GOOD), 1),
            ("a Ctrl-Z before value lines that fail without it", def_lines(*GOOD, b"") + b"\x1a" + def_lines(*GOOD[:3]), 0),
        ]
        for name, data, count in rows:
            with self.subTest(name):
                for f in self.files():
                    os.remove(self.path(f))
                self.put("PELODRIN.DEF", data)
                _, out = self.run_program("defcheck", env={**os.environ, "LC_ALL": "C.UTF-8"})
                summary = out.split(b"\n")[-2]
                said = f"; {count} can be mended with --fix".encode() if count else b""
                self.assertRegex(summary, rb"^PELODRIN\.DEF: [^;]*" + re.escape(said) + rb"$")
                status, out = self.fix()
                if count:
                    self.assertIn(b"PELODRIN.DEF: mended; the file as it was is kept as PELODRIN.DEF.bak\n", out)
                    self.assertEqual(self.get("PELODRIN.DEF.bak"), data)
                else:
                    self.assertEqual(status, 1, out)
                    self.assertIn(b"PELODRIN.DEF: not mended; the file is left as it is\n", out)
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
        self.assertRegex(out, NOTHING_MENDED)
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
        self.assertRegex(out, NOTHING_MENDED)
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
        self.assertEqual(done.stderr, b'-:5:1: fixed: entry 1, Int2: "3O" made "30" [letter-o-for-zero]\n'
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

    def test_a_symbolic_link_keeps_its_link_and_its_target_is_mended(self):
        """The link stays a link; the file it names is mended and its backup is made beside it."""
        data = def_lines(*with_line(4, b"3O"))
        os.mkdir(self.path("sub"))
        for link, target in [("PELODRIN.DEF", "target.def"), ("PELODRIN.DEF", "sub/target.def")]:
            with self.subTest(target):
                for f in ["PELODRIN.DEF", "target.def", "target.def.bak", "sub/target.def", "sub/target.def.bak"]:
                    if os.path.lexists(self.path(f)):
                        os.remove(self.path(f))
                self.put(target, data)
                os.symlink(target, self.path(link))
                status, out = self.fix()
                where = os.path.realpath(self.path(target))
                if WINDOWS:
                    where = "Z:" + where.replace("/", "\\")
                self.assertEqual((status, out.split(b"\n")[0], out.split(b"\n")[2]),
                                 (0, b"PELODRIN.DEF: a symbolic link to " + where.encode() + b": that file is mended and the link is kept",
                                  b"PELODRIN.DEF: mended; the file as it was is kept as " + where.encode() + b".bak"))
                self.assertEqual(os.readlink(self.path(link)), target)
                self.assertEqual(self.get(target), def_lines(*with_line(4, b"30")))
                self.assertEqual(self.get(target + ".bak"), data)
                self.assertFalse(os.path.islink(self.path(target + ".bak")))

    def test_what_is_not_a_regular_file_is_refused_at_once(self):
        """A FIFO, with a writer or without one, a folder, a device, a socket: nothing read, nothing written, no wait."""
        def fifo(name, writer):
            os.mkfifo(self.path(name))
            if writer:
                # A writer that waits for a reader; it is let go after the run.
                threading.Thread(target=lambda: open(self.path(name), "wb").close(), daemon=True).start()
        def unix_socket(name):
            bound = socket.socket(socket.AF_UNIX)
            bound.bind(self.path(name))
            self.addCleanup(bound.close)
        cases = [("a FIFO without a writer", lambda name: fifo(name, False)),
                 ("a FIFO with a writer", lambda name: fifo(name, True)),
                 ("a folder", lambda name: os.mkdir(self.path(name))),
                 ("a device behind a link", lambda name: os.symlink("/dev/null", self.path(name)))]
        if not WINDOWS:
            cases.append(("a socket", unix_socket))
        for what, make in cases:
            with self.subTest(what):
                name = what.replace(" ", "-") + ".def"
                make(name)
                before = self.files()
                status, out, err = self.fix(name, stderr=subprocess.PIPE)
                self.assertEqual((status, out, err), (2, name.encode() + NOT_REGULAR, b""))
                self.assertEqual(self.files(), before)
                if stat.S_ISFIFO(os.lstat(self.path(name)).st_mode):
                    os.close(os.open(self.path(name), os.O_RDONLY | os.O_NONBLOCK))  # lets a waiting writer go

    @posix_only("owners, ACLs and extended attributes")
    def test_the_mended_file_keeps_what_the_file_is(self):
        """Owner, group, permissions, an ACL and an extended attribute, as the file had them."""
        data = def_lines(*with_line(4, b"3O"))
        have_acl = shutil.which("setfacl") and shutil.which("getfacl")

        def acl():
            return subprocess.run(["getfacl", "-n", "--omit-header", "PELODRIN.DEF"], cwd=self.dir, capture_output=True).stdout

        cases = [("permissions", 0o640, None, None, False)]
        if AS_ROOT:
            cases.append(("another user's owner and group", 0o604, (4321, 4322), None, False))
            cases.append(("set-group-ID kept after the owner", 0o2664, (4321, 4322), None, False))
        cases.append(("an extended attribute", 0o644, None, (b"user.pelodrin", b"kept"), False))
        if have_acl:
            cases.append(("an ACL", 0o640, None, None, True))
        for what, mode, owner, xattr, with_acl in cases:
            with self.subTest(what):
                for f in self.files():
                    os.remove(self.path(f))
                self.put("PELODRIN.DEF", data)
                os.chmod(self.path("PELODRIN.DEF"), mode)
                if owner:
                    os.chown(self.path("PELODRIN.DEF"), *owner)
                if xattr:
                    try:
                        os.setxattr(self.path("PELODRIN.DEF"), *xattr)
                    except OSError:
                        self.skipTest("no user extended attributes on this file system")
                if with_acl:
                    subprocess.run(["setfacl", "-m", "u:4321:rw,g:4322:r", "PELODRIN.DEF"], cwd=self.dir, check=True)
                    expected_acl = acl()
                before = os.stat(self.path("PELODRIN.DEF"))
                status, out = self.fix()
                self.assertEqual(status, 0, out)
                after = os.stat(self.path("PELODRIN.DEF"))
                self.assertEqual(self.get("PELODRIN.DEF"), def_lines(*with_line(4, b"30")))
                self.assertEqual((after.st_uid, after.st_gid, stat.S_IMODE(after.st_mode)),
                                 (before.st_uid, before.st_gid, stat.S_IMODE(before.st_mode)))
                self.assertEqual(stat.S_IMODE(before.st_mode) & 0o7707, mode & 0o7707)
                if xattr:
                    self.assertEqual(os.getxattr(self.path("PELODRIN.DEF"), xattr[0]), xattr[1])
                if with_acl:
                    self.assertIn(b"user:4321:rw-", expected_acl)
                    self.assertEqual(acl(), expected_acl)

    @posix_only("another user")
    def test_an_owner_that_cannot_be_kept_is_no_reason_to_hand_the_file_over(self):
        """Another user may write the file and its folder but not give the new file the file's owner: refused."""
        if not AS_ROOT:
            self.skipTest("needs root to run as another user")
        data = def_lines(*with_line(4, b"3O"))
        self.put("PELODRIN.DEF", data)
        os.chmod(self.path("PELODRIN.DEF"), 0o666)
        status, out, err = self.run_program("defcheck", unprivileged=True, args=["--fix"], stderr=subprocess.PIPE)
        self.assertEqual((status, out, err), (2, b"PELODRIN.DEF: the mended file cannot be given the file's owner and group "
                                                 b"(Operation not permitted), so it is not mended: nothing is written; "
                                                 b"run defcheck --fix as the file's owner\n"
                                                 b"PELODRIN.DEF: not mended; the file is left as it was\n", b""))
        self.assertEqual(self.files(), ["PELODRIN.DEF"])
        self.assertEqual(os.stat(self.path("PELODRIN.DEF")).st_uid, 0)
        self.assertEqual(self.get("PELODRIN.DEF"), data)

    def test_a_read_only_file_is_refused_everywhere(self):
        data = def_lines(*with_line(4, b"3O"))
        self.put("PELODRIN.DEF", data, mode=0o444)
        status, out = self.fix()
        self.assertEqual((status, out), (2, b"PELODRIN.DEF: the file is read-only, so it is not mended: nothing is written; "
                                            b"make it writable to mend it\n"))
        os.chmod(self.path("PELODRIN.DEF"), 0o644)
        self.assert_untouched(data)

    def test_names_that_leave_no_room(self):
        """A 255-byte name, leftovers of earlier runs, every backup name taken."""
        data = def_lines(*with_line(4, b"3O"))
        long_name = "a" * 251 + ".def"
        self.put(long_name, data)
        status, out = self.fix(long_name)
        self.assertEqual(status, 0, out)
        self.assertEqual(self.files(), sorted([long_name, "a" * 251 + ".bak"]))
        self.assertEqual(self.get(long_name), def_lines(*with_line(4, b"30")))
        self.assertEqual(self.get("a" * 251 + ".bak"), data)
        for f in self.files():
            os.remove(self.path(f))
        # Leftovers of runs that were killed: none blocks this one.
        leftovers = ["PELODRIN.DEF.fix-tmp"] + [f"PELODRIN.DEF.fix-tmp{n}" for n in range(2, 100)]
        leftovers += [f"defcheck-fix-{pid}-1.tmp" for pid in range(1, 100)]
        for name in leftovers:
            self.put(name, b"stale")
        self.put("PELODRIN.DEF", data)
        status, out = self.fix()
        self.assertEqual(status, 0, out)
        self.assertEqual(self.files(), sorted(leftovers + ["PELODRIN.DEF", "PELODRIN.DEF.bak"]))
        self.assertEqual(self.get("PELODRIN.DEF"), def_lines(*with_line(4, b"30")))
        # No backup name free: the message names them.
        for name in ["PELODRIN.DEF.bak"] + [f"PELODRIN.DEF.{n}.bak" for n in range(2, 100)]:
            self.put(name, b"older")
        self.put("PELODRIN.DEF", data)
        before = self.files()
        status, out = self.fix()
        self.assertEqual((status, out), (2, b"PELODRIN.DEF: no backup name is free (PELODRIN.DEF.bak and PELODRIN.DEF.2.bak to "
                                            b"PELODRIN.DEF.99.bak are taken), so it is not mended: nothing is written; "
                                            b"move or delete old backups\nPELODRIN.DEF: not mended; the file is left as it was\n"))
        self.assertEqual(self.files(), before)
        self.assertEqual(self.get("PELODRIN.DEF"), data)

    def test_an_interrupt_leaves_no_new_file(self):
        """SIGINT (Ctrl-C, under Wine too), SIGTERM and SIGHUP while the new file is written: it goes, the file is
        as it was."""
        data = def_lines(*with_line(4, b"3O")) * 400000
        self.put("PELODRIN.DEF", data)
        signals = [(signal.SIGINT, 255)]
        if not WINDOWS:
            signals += [(signal.SIGTERM, -signal.SIGTERM), (signal.SIGHUP, -signal.SIGHUP)]
        for sent, status in signals:
            with self.subTest(sent.name):
                proc = subprocess.Popen([*WRAPPER, PROGRAMS["defcheck"], "--fix"], cwd=self.dir, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL)
                deadline = time.monotonic() + 60
                while proc.poll() is None and time.monotonic() < deadline:
                    if any(f.startswith("defcheck-fix-") for f in self.files()):
                        break
                    time.sleep(0.001)
                proc.send_signal(sent)
                self.assertEqual(proc.wait(timeout=60), status)
                self.assertEqual(self.files(), ["PELODRIN.DEF"])
                self.assertEqual(self.get("PELODRIN.DEF"), data)

    @unittest.skipUnless(SHIM, "needs the fault shim")
    def test_a_file_that_changed_while_it_was_mended_is_not_replaced(self):
        """Lines another program added while --fix ran stay; nothing is written."""
        data = def_lines(*with_line(4, b"3O"))
        self.put("PELODRIN.DEF", data)
        env = {**os.environ, "LD_PRELOAD": SHIM, "PELODRIN_GROW": self.path("PELODRIN.DEF"), "LC_ALL": "C"}
        status, out, err = self.run_program("defcheck", args=["--fix"], env=env, stderr=subprocess.PIPE)
        self.assertEqual((status, out, err), (2, b"PELODRIN.DEF: the file changed while defcheck --fix ran, so it is not replaced: "
                                                 b"nothing is written; run defcheck --fix again\n"
                                                 b"PELODRIN.DEF: not mended; the file is left as it was\n", b""))
        self.assertEqual(self.files(), ["PELODRIN.DEF"])
        self.assertEqual(self.get("PELODRIN.DEF"), data + b"; written meanwhile\r\n")

    def test_a_refusal_through_standard_input_gives_the_input_back(self):
        """So that `defcheck --fix - < in > out; mv out in` never loses the file."""
        data = lf(["♥ love".encode(), *GOOD[1:]])
        done = subprocess.run([*WRAPPER, PROGRAMS["defcheck"], "--fix", "-"], input=data, capture_output=True, timeout=120,
                              env={**os.environ, "LC_ALL": "C.UTF-8"})
        self.assertEqual((done.returncode, done.stdout), (1, data))
        self.assertTrue(done.stderr.endswith(b"[not-shift-jis]\n-: not mended; the input is written out as it is\n"), done.stderr)

    def test_a_ctrl_z_before_value_lines_is_what_is_mended(self):
        """Where a Ctrl-Z ends the text before value lines and the text fails there, the lines before it stay:
        the Ctrl-Z goes where what follows reads as whole entries, else nothing is written. def2cfg then
        converts every entry, never fewer."""
        example = open(os.path.join(os.path.dirname(__file__), "..", "..", "examples", "PELODRIN.DEF"), "rb").read()
        lines = example.split(b"\r\n")

        def with_ctrl_z(line_no, after=lambda rest: rest):
            at = len(b"\r\n".join(lines[:line_no - 1])) + 2
            return example[:at] + b"\x1a" + after(example[at:])

        before_comment = with_ctrl_z(27)  # the comment line before entry 3
        inside_entry = with_ctrl_z(29)    # before entry 3's Int1
        failing_after = with_ctrl_z(27, lambda rest: rest.replace(b"64", b"6x", 1))
        cases = [
            (before_comment, 0, b"PELODRIN.DEF:27:1: fixed: the Ctrl-Z removed: the 487 bytes after it read as whole entries "
                                b"without errors [ctrl-z-before-end]\n", example),
            (inside_entry, 0, b"PELODRIN.DEF:29:1: fixed: the Ctrl-Z removed: the 400 bytes after it read as whole entries "
                              b"without errors [ctrl-z-before-end]\n", example),
            (failing_after, 1, b"PELODRIN.DEF:27:1: error: the Ctrl-Z on line 27 ends the text before value lines, and without it "
                               b"the file still has errors: nothing is written; mend the lines after the Ctrl-Z, or delete them, "
                               b"then run defcheck --fix again [fix-ctrl-z]\nPELODRIN.DEF: not mended; the file is left as it is\n",
             failing_after),
        ]
        for data, status, said, mended in cases:
            with self.subTest(said.split(b": ")[0]):
                for f in self.files():
                    os.remove(self.path(f))
                self.put("PELODRIN.DEF", data)
                got, out = self.fix()
                self.assertEqual(got, status, out)
                self.assertTrue(out.startswith(said), out)
                self.assertEqual(self.get("PELODRIN.DEF"), mended)
                def2cfg_status, _ = self.run_program("def2cfg")
                if status == 0:
                    self.assertEqual((def2cfg_status, len(self.get("PELODRIN.CFG"))), (0, 5 * 49))
                else:
                    self.assertEqual(def2cfg_status, 1)
                    self.assertFalse(os.path.exists(self.path("PELODRIN.DEF.bak")))
        # The finding that blamed the lines before the Ctrl-Z names it, with no fix of its own.
        self.put("PELODRIN.DEF", before_comment)
        status, out = self.run_program("defcheck", env={**os.environ, "LC_ALL": "C"})
        self.assertIn(b"PELODRIN.DEF:26:1: error: blank or comment lines after the last entry, then the Ctrl-Z on line 27 that ends "
                      b"the text before value lines: def2cfg fails here, and deleting the lines would let it complete without the "
                      b"entries after the Ctrl-Z; remove the Ctrl-Z if they belong to the file [after-last-entry]\n", out)

    def test_the_characters_systems_convert_differently_give_the_same_bytes_everywhere(self):
        """〜 ¢ £ ¬ — ‖ − are written as their JIS X 0208 characters on every system, each told; ¥ and ‾ are refused
        on every system. The expected bytes are the same here and under Wine."""
        look_alikes = "〜¢£¬—‖−"
        data = lf([(look_alikes + " 音").encode(), *GOOD[1:]])
        self.put("PELODRIN.DEF", data)
        status, out = self.fix()
        self.assertEqual(status, 0, out)
        self.assertEqual(self.get("PELODRIN.DEF"),
                         def_lines(b"\x81\x60\x81\x91\x81\x92\x81\xca\x81\x5c\x81\x61\x81\x7c \x89\xb9", *GOOD[1:]))
        told = [line for line in out.split(b"\n") if line.endswith(b"[look-alike]")]
        self.assertEqual(len(told), 7, out)
        if not WINDOWS:
            self.assertEqual(told[0], 'PELODRIN.DEF:1:1: fixed: "〜" (U+301C) written as the Shift-JIS character that reads back as '
                                      '"～" (U+FF5E) [look-alike]'.encode())
            # Before --fix, the summary counts what --fix mends here.
            status, out = self.run_program("defcheck", args=["PELODRIN.DEF.bak"], env={**os.environ, "LC_ALL": "C.UTF-8"})
            self.assertTrue(out.endswith(b"; 2 can be mended with --fix\n"), out)
        for apart in ["¥100", "‾"]:
            with self.subTest(apart):
                for f in self.files():
                    os.remove(self.path(f))
                data = lf([apart.encode(), *GOOD[1:]])
                self.put("PELODRIN.DEF", data)
                status, out = self.fix()
                self.assertEqual(status, 1, out)
                self.assertIn(b"has no Shift-JIS form, so the file cannot be made Shift-JIS: nothing is written", out)
                self.assert_untouched(data)

    @posix_only("a terminal")
    def test_diff_on_a_terminal_shows_both_sides_in_its_characters(self):
        """A UTF-8 terminal gets the Shift-JIS side in UTF-8; a pipe gets the bytes, as patch takes them."""
        import pty
        data = lf(["音楽".encode(), b"3O", *GOOD[2:]])
        self.put("PELODRIN.DEF", data)
        expected = ["--- PELODRIN.DEF", "+++ PELODRIN.DEF", "@@ -1,6 +1,6 @@", "-音楽", "-3O", "-TRUE", "-FALSE", "--1", "-300",
                    "+音楽\r", "+30\r", "+TRUE\r", "+FALSE\r", "+-1\r", "+300\r"]
        leader, follower = pty.openpty()
        try:
            proc = subprocess.Popen([*WRAPPER, PROGRAMS["defcheck"], "--diff"], cwd=self.dir, stdin=subprocess.DEVNULL,
                                    stdout=follower, env={**os.environ, "LC_ALL": "C.UTF-8"})
            os.close(follower)
            shown = b""
            while True:
                try:
                    piece = os.read(leader, 65536)
                except OSError:  # the terminal is gone with the program
                    break
                if not piece:
                    break
                shown += piece
            self.assertEqual(proc.wait(timeout=60), 0)
        finally:
            os.close(leader)
        # The terminal makes each LF a CR LF.
        self.assertEqual(shown.decode().split("\r\n"), expected + [""])
        status, piped = self.run_program("defcheck", args=["--diff"], env={**os.environ, "LC_ALL": "C.UTF-8"})
        self.assertIn(b"+" + "音楽".encode("cp932") + b"\r\n", piped)
        self.assertIn(b"-" + "音楽".encode() + b"\n", piped)
        self.assert_untouched(data)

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
                                              b"defcheck: PELODRIN.DEF: the new file beside it: Permission denied\n"))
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
                self.assertEqual(err, b"defcheck: PELODRIN.DEF: the new file beside it: " + reason + b"\n")
                self.assert_untouched(data)
        # The new file does not take the old one's place: the backup made for it goes too.
        for fault, reason in [(f"fsync:1:{EIO}", b"PELODRIN.DEF: the new file beside it: Input/output error"),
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

import os
import random
import signal
import subprocess
import unittest

from harness import PROGRAMS, WINDOWS, WRAPPER, posix_only, ProgramTest, changed, def_lines, definition, entry, values

SJIS = "音楽".encode("cp932")


# The first block defcheck reads, which tells of the whole file.
BLOCK = 65536


def padded_to(prefix, at):
    """The prefix, then a comment line that brings the next byte to offset at."""
    return prefix + b";" + b"x" * (at - len(prefix) - 3) + b"\r\n"


def report(name, lines, summary):
    return b"".join(name + b":" + line + b"\n" for line in lines) + name + b": " + summary + b"\n"


# The converters' verdicts, read from their own output.
def def2cfg_first_error(stdout):
    """None when def2cfg completed, else the line number it reported."""
    if stdout.startswith(b"PELODRIN.CFG Completed."):
        return None
    return int(stdout[len(b"PELODRIN.DEF ("):stdout.index(b")")])


def defcheck_first_error(stdout):
    for line in stdout.split(b"\n"):
        parts = line.split(b":", 3)
        if len(parts) == 4 and parts[3].startswith(b" error:"):
            return int(parts[1])
    return None


class DefcheckTest(ProgramTest):
    def check(self, name, data, status, lines, summary, args=(), env=None):
        self.put(name, data)
        env = {**os.environ, "LC_ALL": "C", **(env or {})}
        self.expect("defcheck", status, report(name.encode(), lines, summary), args=args, env=env)

    def test_def_diagnostics(self):
        cases = [
            ("integer with the letter O", definition(values(1), changed(2, 1, b"3O"), values(3)), 1, [
                b'8:1: error: entry 2, Int1: "3O" is not an integer; the letter O is not a zero: write "30" [letter-o-for-zero]',
             ], b'3 entries, 1 error, 0 warnings; 1 can be mended with --fix'),
            ("tab before an integer", definition(changed(1, 4, b"\t12")), 1, [
                b'5:1: error: entry 1, Int2: "\\t12" is not an integer; a tab before the value is not skipped (spaces are): remove it [tab-before-integer]',
             ], b'1 entry, 1 error, 0 warnings; 1 can be mended with --fix'),
            ("decimal past 32 bits", definition(changed(1, 5, b"2147483648")), 1, [
                b'6:1: error: entry 1, Int3: "2147483648" is not an integer; the number is too large: def2cfg reads decimals from -2147483648 to 2147483647 and stores 16 bits of them; write a value in -32768..32767 [decimal-too-large]',
             ], b'1 entry, 1 error, 0 warnings'),
            ("hexadecimal past 32 bits", definition(changed(1, 5, b"$100000000")), 1, [
                b'6:1: error: entry 1, Int3: "$100000000" is not an integer; a hexadecimal value may have at most 32 significant bits: write at most 8 hexadecimal digits after the $ and its leading zeros [hex-too-long]',
             ], b'1 entry, 1 error, 0 warnings'),
            ("malformed integer with a comment", definition(changed(1, 1, b"12abc ; twelve")), 1, [
                b'2:1: error: entry 1, Int1: "12abc" is not an integer (spaces, a + or -, then decimal digits or $ and hexadecimal digits) [malformed-integer]',
             ], b'1 entry, 1 error, 0 warnings'),
            ("flag after a space", definition(changed(1, 2, b" TRUE")), 1, [
                b'3:1: error: entry 1, Bool1: " TRUE" is not a flag; a flag may not start with a space or a tab: remove it [blank-before-flag]',
             ], b'1 entry, 1 error, 0 warnings; 1 can be mended with --fix'),
            ("flag word", definition(changed(1, 3, b"YES")), 1, [
                b'4:1: error: entry 1, Bool2: "YES" is not a flag: write TRUE or FALSE [malformed-flag]',
             ], b'1 entry, 1 error, 0 warnings'),
            ("two errors in one entry", definition([b"A", b"x", b"T", b"FALSE", b"1", b"2"], values(2)), 1, [
                b'2:1: error: entry 1, Int1: "x" is not an integer (spaces, a + or -, then decimal digits or $ and hexadecimal digits) [malformed-integer]',
                b'3:1: error: entry 1, Bool1: "T" is not a flag: write TRUE or FALSE [malformed-flag]',
             ], b'2 entries, 2 errors, 0 warnings'),
            ("end inside an entry", definition(values(1), [b"Entry 2", b"2", b"TRUE"]), 1, [
                b'9:1: error: the file ends inside entry 2, after its Bool1 value: def2cfg fails here; add the missing value lines (Bool2, Int2, Int3) [ends-inside-entry]',
             ], b'1 entry, 1 error, 0 warnings'),
            ("blank line after the last entry", definition(values(1)) + b"\r\n", 1, [
                b'7:1: error: blank or comment lines after the last entry: def2cfg fails here, taking them for the start of another entry; delete them, so that the file ends with the last value line [after-last-entry]',
             ], b'1 entry, 1 error, 0 warnings; 1 can be mended with --fix'),
            ("comments after the last entry", definition(values(1)) + b"; one\r\n\r\n; two\r\n", 1, [
                b'9:1: error: blank or comment lines after the last entry: def2cfg fails here, taking them for the start of another entry; delete them, so that the file ends with the last value line [after-last-entry]',
                b'7:1: note: the lines after the last entry start here [after-last-entry]',
             ], b'1 entry, 1 error, 0 warnings'),
            ("empty file", b"", 1, [
                b'0:1: error: the file holds no entry, and def2cfg fails on it: each entry is six value lines; write at least one entry [no-entry]',
             ], b'0 entries, 1 error, 0 warnings'),
            ("comments only", b"; nothing\r\n", 1, [
                b'1:1: error: the file holds no entry, and def2cfg fails on it: each entry is six value lines; write at least one entry [no-entry]',
             ], b'0 entries, 1 error, 0 warnings'),
            # A cut inside a double-byte character stores a lone lead byte: it counts for the exit status.
            ("text over 40 bytes", definition(values(1, b"A" * 39 + SJIS + b"xyz")), 1, [
                b'1:41: warning: entry 1, Text: "' + b"A" * 39 + SJIS + b'xyz" is 46 bytes long, and only its first 40 are stored: "' + b"A" * 39 + b'\\x89", which splits a double-byte character; shorten the text to 40 bytes [text-cut]',
             ], b'1 entry, 0 errors, 1 warning'),
            ("integers past 16 bits", definition(changed(1, 4, b"40000"), changed(2, 5, b"$10000"), changed(3, 1, b"$FFFF")), 0, [
                b'5:1: warning: entry 1, Int2: "40000" is outside -32768..32767 and is stored as -25536; if that is not meant, write a value in -32768..32767 (or $0000..$FFFF) [integer-wraps]',
                b'12:1: warning: entry 2, Int3: "$10000" is outside -32768..32767 and is stored as 0; if that is not meant, write a value in -32768..32767 (or $0000..$FFFF) [integer-wraps]',
             ], b'3 entries, 0 errors, 2 warnings'),
            ("long lines", definition(changed(1, 1, b"7" + b" " * 79 + b"8"), changed(2, 4, b"5   ; " + b"c" * 90)), 0, [
                b'2:81: warning: the line is 81 bytes long and def2cfg reads only its first 80: its value is cut to "7"; shorten the line [long-line-value-cut]',
             ], b'2 entries, 0 errors, 1 warning'),
            # What def2cfg ignores after a Ctrl-Z counts for the exit status where it holds a value line.
            ("ctrl-z before the end", definition(values(1)) + b"\x1ajunk\r\n", 1, [
                b'7:1: warning: a Ctrl-Z (1A) ends the text here, and def2cfg ignores the 6 bytes after it, which hold value lines: the CFG file would lack their entries; remove the Ctrl-Z if they belong to the file [ctrl-z-before-end]',
             ], b'1 entry, 0 errors, 1 warning'),
            ("ctrl-z inside a line", definition(values(1))[:-2] + b"\x1ajunk", 1, [
                b'6:4: warning: a Ctrl-Z (1A) ends the text here, and def2cfg ignores the 4 bytes after it, which hold value lines: the CFG file would lack their entries; remove the Ctrl-Z if they belong to the file [ctrl-z-before-end]',
             ], b'1 entry, 0 errors, 1 warning'),
            ("ctrl-z before comments, blanks and padding", definition(values(1)) + b"\x1a; old\r\n \t\r\n\x1a\x1a\x00", 0, [
                b'7:1: warning: a Ctrl-Z (1A) ends the text here, and def2cfg ignores the 14 bytes after it; remove it if they belong to the file [ctrl-z-before-end]',
             ], b'1 entry, 0 errors, 1 warning'),
            ("ctrl-z between two files put together", definition(values(1), values(2)) + b"\x1a" + definition(values(3), values(4)) + b"\x1a", 1, [
                b'13:1: warning: a Ctrl-Z (1A) ends the text here, and def2cfg ignores the 69 bytes after it, which hold value lines: the CFG file would lack their entries; remove the Ctrl-Z if they belong to the file [ctrl-z-before-end]',
             ], b'2 entries, 0 errors, 1 warning'),
            ("ctrl-z as the last byte", definition(values(1)) + b"\x1a", 0, [], b'1 entry, 0 errors, 0 warnings'),
            ("lf line ends", definition(values(1)).replace(b"\r\n", b"\n"), 1, [
                b'1:1: error: the file ends inside entry 1, after its Text value, because its lines end in LF alone and def2cfg reads them as one line; convert the line ends first: defcheck --fix PELODRIN.DEF [ends-inside-entry]',
                b"1:8: warning: the lines of the file end in LF alone, and def2cfg ends lines at CR only: it reads lines 1 to 6 as one line; mend the file: defcheck --fix PELODRIN.DEF [lf-line-ends]",
             ], b'0 entries, 1 error, 1 warning; 1 can be mended with --fix'),
            ("lf line ends after an 80-byte first line", b"Screen" + b" " * 63 + b"; in frames\n" + definition(values(1)).replace(b"\r\n", b"\n"), 1, [
                b'1:1: error: the file ends inside entry 1, after its Text value, because its lines end in LF alone and def2cfg reads them as one line; convert the line ends first: defcheck --fix PELODRIN.DEF [ends-inside-entry]',
                b"1:81: warning: the lines of the file end in LF alone, and def2cfg ends lines at CR only: it reads lines 1 to 7 as one line; mend the file: defcheck --fix PELODRIN.DEF [lf-line-ends]",
             ], b'0 entries, 1 error, 1 warning; 1 can be mended with --fix'),
            ("lines made one by an lf alone", definition(values(1)) + b"Entry 2\n" + definition(values(2)[1:]), 1, [
                b"7:8: warning: some lines end in CR LF and some in LF alone, as this one: def2cfg reads an LF alone as part of its line, so from line 7 on the line numbers here, which are def2cfg's, are behind an editor's; mend the file: defcheck --fix PELODRIN.DEF [mixed-line-ends]",
                b'8:1: error: entry 2, Int1: "TRUE" is not an integer; a flag where an integer belongs: is a line missing or one too many? [flag-for-integer]',
                b'8:1: note: line 7 holds an LF without a CR before it, which def2cfg reads as part of the line: what an editor shows as two lines is one line here, and the values after it are shifted; convert the line ends first: defcheck --fix PELODRIN.DEF [merged-lines]',
                b'11:1: note: entry 2 seems to have 5 value lines instead of 6 (one is missing: Int1), the last of them before the end of the file [entries-shifted]',
             ], b'2 entries, 1 error, 1 warning; 1 can be mended with --fix'),
            ("a utf-8 file", definition(values(1, "音楽の設定".encode()), values(2)), 1, [
                b"1:1: warning: the file looks like UTF-8, and def2cfg stores its texts as these bytes, which are read back as Shift-JIS; mend the file: defcheck --fix PELODRIN.DEF [utf8-file]",
             ], b'2 entries, 0 errors, 1 warning; 1 can be mended with --fix'),
            ("a cfg file checked as a def file", (entry(b"ABC", 1, 1) + entry(b"D")) * 2, 1, [
                b'1:1: error: the file holds NUL bytes and no CR LF: it looks like a CFG file, not a DEF file, and def2cfg fails on it here; check it with defcheck --cfg PELODRIN.DEF [binary-file]',
             ], b'0 entries, 1 error, 0 warnings'),
            # Key codes 13 (CR) and 26 (Ctrl-Z) in the numbers: def2cfg fails on line 2.
            ("a cfg file with a cr and a ctrl-z byte", entry(b"ABC", 1, 1) + entry(b"D") + entry(b"Hello", 13, 1, 0, 26, 10) * 3, 1, [
                b'2:1: error: the file holds NUL bytes and no CR LF: it looks like a CFG file, not a DEF file, and def2cfg fails on it here; check it with defcheck --cfg PELODRIN.DEF [binary-file]',
             ], b'0 entries, 1 error, 0 warnings'),
            ("nul bytes in a file def2cfg reads whole", b"A\x00\r1\rTRUE\rFALSE\r1\r2", 1, [
                b'1:1: warning: the file holds NUL bytes and no CR LF: it looks like a CFG file, not a DEF file, though def2cfg reads entries from it; check it with defcheck --cfg PELODRIN.DEF [binary-file]',
             ], b'1 entry, 0 errors, 1 warning'),
            ("a ctrl-z inside an entry", definition(values(1), values(2)[:3]) + b"\x1a" + definition(values(2)[3:], values(3)), 1, [
                b'9:1: error: a Ctrl-Z on line 10 ends the text inside entry 2, after its Bool1 value, and def2cfg reads nothing after it; remove the Ctrl-Z if what follows belongs to the file [ends-inside-entry]',
                b'10:1: warning: a Ctrl-Z (1A) ends the text here, and def2cfg ignores the 50 bytes after it, which hold value lines: the CFG file would lack their entries; remove the Ctrl-Z if they belong to the file [ctrl-z-before-end]',
             ], b'1 entry, 1 error, 1 warning; 1 can be mended with --fix'),
            ("a byte-order mark before a text", b"\xef\xbb\xbf" + definition(values(1), values(2)), 0, [
                b'1:1: warning: the file starts with a UTF-8 byte-order mark (EF BB BF), which def2cfg reads as part of line 1; remove it: defcheck --fix PELODRIN.DEF [byte-order-mark]',
             ], b'2 entries, 0 errors, 1 warning; 1 can be mended with --fix'),
            ("a text line left empty", definition(values(1), changed(2, 0, b""), values(3)), 1, [
                b'9:1: error: entry 2, Int1: "TRUE" is not an integer; a flag where an integer belongs: is a line missing or one too many? [flag-for-integer]',
                b'8:1: note: entry 2 seems to have no text: an empty line is skipped, so its Int1 value was read as its text and the values after it are shifted; a text cannot be empty, write at least one character [entries-shifted]',
             ], b'3 entries, 1 error, 0 warnings'),
            ("lone lf on a later line", definition(values(1), values(2, b"A\nB")), 0, [
                b"7:2: warning: some lines end in CR LF and some in LF alone, as this one: def2cfg reads an LF alone as part of its line, so from line 7 on the line numbers here, which are def2cfg's, are behind an editor's; mend the file: defcheck --fix PELODRIN.DEF [mixed-line-ends]",
             ], b'2 entries, 0 errors, 1 warning; 1 can be mended with --fix'),
            ("byte-order mark", b"\xef\xbb\xbf; made by an editor\r\n" + definition(values(1), values(2)), 1, [
                b'1:1: warning: the file starts with a UTF-8 byte-order mark (EF BB BF), which def2cfg reads as part of line 1 and takes for the value of that line; remove it: defcheck --fix PELODRIN.DEF [byte-order-mark]',
                b'2:1: error: entry 1, Int1: "Entry 1" is not an integer (spaces, a + or -, then decimal digits or $ and hexadecimal digits) [malformed-integer]',
                b'2:1: note: the file seems to have one value line too many before entry 1 (line 1): the check goes on with entry 1 starting here [entries-shifted]',
             ], b'2 entries, 1 error, 1 warning; 1 can be mended with --fix'),
            ("utf-8 text", definition(values(1, "音楽の設定".encode()), values(2, SJIS)), 1, [
                b'1:1: warning: entry 1, Text: "' + "音楽の設定".encode() + b'" looks like UTF-8, and the CFG file is read as Shift-JIS; mend the file: defcheck --fix PELODRIN.DEF [utf8-text]',
             ], b'2 entries, 0 errors, 1 warning; 1 can be mended with --fix'),
            ("broken shift-jis", definition(values(1, b"AB\x82"), values(2, b"\x82\x7f") ), 0, [
                b'1:3: warning: entry 1, Text: "AB\\x82" is not valid Shift-JIS: the lead byte "\\x82" has no valid second byte; type the character again [broken-shift-jis]',
                b'7:1: warning: entry 2, Text: "\\x82\\x7f" is not valid Shift-JIS: the lead byte "\\x82" has no valid second byte; type the character again [broken-shift-jis]',
             ], b'2 entries, 0 errors, 2 warnings'),
            # The mark is read as part of the text: the place counts its bytes.
            ("broken shift-jis after a byte-order mark", b"\xef\xbb\xbf" + definition(values(1, b"A\x82")), 0, [
                b'1:1: warning: the file starts with a UTF-8 byte-order mark (EF BB BF), which def2cfg reads as part of line 1; remove it: defcheck --fix PELODRIN.DEF [byte-order-mark]',
                b'1:5: warning: entry 1, Text: "\xef\xbb\xbfA\\x82" is not valid Shift-JIS: the lead byte "\\x82" has no valid second byte; type the character again [broken-shift-jis]',
             ], b'1 entry, 0 errors, 2 warnings; 1 can be mended with --fix'),
            ("clean", definition(values(1), values(2, SJIS + b"  ; comment")), 0, [], b'2 entries, 0 errors, 0 warnings'),
            ("text of 40 bytes", definition(values(1, b"A" * 40)), 0, [], b'1 entry, 0 errors, 0 warnings'),
            ("text of 41 bytes", definition(values(1, b"A" * 41)), 0, [
                b'1:41: warning: entry 1, Text: "' + b"A" * 41 + b'" is 41 bytes long, and only its first 40 are stored: "' + b"A" * 40 + b'"; shorten the text to 40 bytes [text-cut]',
             ], b'1 entry, 0 errors, 1 warning'),
            ("decimal bounds of 16 bits", definition(changed(1, 1, b"32767"), changed(2, 1, b"32768"), changed(3, 4, b"-32768"), changed(4, 5, b"-32769")), 0, [
                b'8:1: warning: entry 2, Int1: "32768" is outside -32768..32767 and is stored as -32768; if that is not meant, write a value in -32768..32767 (or $0000..$FFFF) [integer-wraps]',
                b'24:1: warning: entry 4, Int3: "-32769" is outside -32768..32767 and is stored as 32767; if that is not meant, write a value in -32768..32767 (or $0000..$FFFF) [integer-wraps]',
             ], b'4 entries, 0 errors, 2 warnings'),
            ("hexadecimal bounds of 16 bits", definition(changed(1, 1, b"$FFFF"), changed(2, 4, b"$0FFFF"), changed(3, 5, b"$10000")), 0, [
                b'18:1: warning: entry 3, Int3: "$10000" is outside -32768..32767 and is stored as 0; if that is not meant, write a value in -32768..32767 (or $0000..$FFFF) [integer-wraps]',
             ], b'3 entries, 0 errors, 1 warning'),
            ("negative hexadecimal", definition(changed(1, 1, b"-$FFF"), changed(2, 1, b"-$7FFF"), changed(3, 4, b"-$8000"), changed(4, 5, b"-$FFFF"), changed(5, 5, b"-$8001")), 0, [
                b'24:1: warning: entry 4, Int3: "-$FFFF" is outside -32768..32767 and is stored as 1; if that is not meant, write a value in -32768..32767 (or $0000..$FFFF) [integer-wraps]',
                b'30:1: warning: entry 5, Int3: "-$8001" is outside -32768..32767 and is stored as 32767; if that is not meant, write a value in -32768..32767 (or $0000..$FFFF) [integer-wraps]',
             ], b'5 entries, 0 errors, 2 warnings'),
            ("lower-case letter o", definition(changed(1, 1, b"1o")), 1, [
                b'2:1: error: entry 1, Int1: "1o" is not an integer; the letter O is not a zero: write "10" [letter-o-for-zero]',
             ], b'1 entry, 1 error, 0 warnings; 1 can be mended with --fix'),
            ("a sign, digits and a letter", definition(changed(1, 1, b"+12x")), 1, [
                b'2:1: error: entry 1, Int1: "+12x" is not an integer (spaces, a + or -, then decimal digits or $ and hexadecimal digits) [malformed-integer]',
             ], b'1 entry, 1 error, 0 warnings'),
            ("a lone minus", definition(changed(1, 4, b"-")), 1, [
                b'5:1: error: entry 1, Int2: "-" is not an integer (spaces, a + or -, then decimal digits or $ and hexadecimal digits) [malformed-integer]',
             ], b'1 entry, 1 error, 0 warnings'),
            ("flag after two spaces", definition(changed(1, 3, b"  FALSE")), 1, [
                b'4:1: error: entry 1, Bool2: "  FALSE" is not a flag; a flag may not start with a space or a tab: remove it [blank-before-flag]',
             ], b'1 entry, 1 error, 0 warnings; 1 can be mended with --fix'),
            ("end inside an entry, one line missing", definition(values(1), values(2)[:5]), 1, [
                b'11:1: error: the file ends inside entry 2, after its Int2 value: def2cfg fails here; add the missing value line (Int3) [ends-inside-entry]',
             ], b'1 entry, 1 error, 0 warnings'),
            ("end inside an entry, two lines missing", definition(values(1), values(2)[:4]), 1, [
                b'10:1: error: the file ends inside entry 2, after its Bool2 value: def2cfg fails here; add the missing value lines (Int2, Int3) [ends-inside-entry]',
             ], b'1 entry, 1 error, 0 warnings'),
            ("two lines after the last entry, the last without a line end", definition(values(1)) + b"\r\n; x", 1, [
                b'8:1: error: blank or comment lines after the last entry: def2cfg fails here, taking them for the start of another entry; delete them, so that the file ends with the last value line [after-last-entry]',
                b'7:1: note: the lines after the last entry start here [after-last-entry]',
             ], b'1 entry, 1 error, 0 warnings'),
            ("one line after the last entry, without a line end", definition(values(1)) + b"; x", 1, [
                b'7:1: error: blank or comment lines after the last entry: def2cfg fails here, taking them for the start of another entry; delete them, so that the file ends with the last value line [after-last-entry]',
             ], b'1 entry, 1 error, 0 warnings'),
            ("ctrl-z at a line start in a later block", definition(*[values(i) for i in range(1, 3001)]) + b"\x1ajunk\r\n", 1, [
                b'18001:1: warning: a Ctrl-Z (1A) ends the text here, and def2cfg ignores the 6 bytes after it, which hold value lines: the CFG file would lack their entries; remove the Ctrl-Z if they belong to the file [ctrl-z-before-end]',
             ], b'3000 entries, 0 errors, 1 warning'),
            # The last line starts 35 bytes before the end of the first 64 KiB, its Ctrl-Z 11 bytes after it,
            # in its comment: what follows it on the line is no value.
            ("ctrl-z in a line across two blocks", definition(*[values(i) for i in range(1, 1693)], values(1693)[:5]) + b"300 ; " + b"c" * 40 + b"\x1ajunk\r\n", 0, [
                b'10158:47: warning: a Ctrl-Z (1A) ends the text here, and def2cfg ignores the 6 bytes after it; remove it if they belong to the file [ctrl-z-before-end]',
             ], b'1693 entries, 0 errors, 1 warning'),
            ("full-width digits", definition(values(1), changed(2, 4, "－６４".encode("cp932")), values(3)), 1, [
                b'11:1: error: entry 2, Int2: "\x81|\x82U\x82S" is not an integer; full-width digits: write "-64" [full-width-digits]',
             ], b'3 entries, 1 error, 0 warnings; 1 can be mended with --fix'),
            ("full-width semicolons", definition(changed(1, 1, "64； sixty-four".encode("cp932")), changed(2, 3, "FALSE； off".encode("cp932"))), 1, [
                b'2:1: error: entry 1, Int1: "64\x81G sixty-four" is not an integer; a full-width semicolon does not start a comment (write ;) [full-width-semicolon]',
                b'10:1: error: entry 2, Bool2: "FALSE\x81G off" is not a flag; a full-width semicolon does not start a comment (write ;) [full-width-semicolon]',
             ], b'2 entries, 2 errors, 0 warnings; 2 can be mended with --fix'),
            ("full-width spaces", definition(changed(1, 5, "　300".encode("cp932")), changed(2, 2, "TRUE　".encode("cp932"))), 1, [
                b'6:1: error: entry 1, Int3: "\x81@300" is not an integer; a full-width space is not skipped: remove it [full-width-space]',
                b'9:1: error: entry 2, Bool1: "TRUE\x81@" is not a flag; a full-width space is not skipped: remove it [full-width-space]',
             ], b'2 entries, 2 errors, 0 warnings; 2 can be mended with --fix'),
            ("hexadecimal written as in C", definition(changed(1, 4, b"0x1F")), 1, [
                b'5:1: error: entry 1, Int2: "0x1F" is not an integer; hexadecimal values start with $: write "$1F" [c-hex-prefix]',
             ], b'1 entry, 1 error, 0 warnings; 1 can be mended with --fix'),
            ("comments after #", definition(changed(1, 5, b"# none"), changed(2, 2, b"#TRUE")), 1, [
                b'6:1: error: entry 1, Int3: "# none" is not an integer; a # does not start a comment: start comments with ; [hash-comment]',
                b'9:1: error: entry 2, Bool1: "#TRUE" is not a flag; a # does not start a comment: start comments with ; [hash-comment]',
             ], b'2 entries, 2 errors, 0 warnings'),
            ("full-width flags", definition(changed(1, 2, "ＴＲＵＥ".encode("cp932")), changed(2, 3, "ｆａｌｓｅ".encode("cp932"))), 1, [
                b'3:1: error: entry 1, Bool1: "\x82s\x82q\x82t\x82d" is not a flag; full-width letters: write "TRUE" [full-width-flag]',
                b'10:1: error: entry 2, Bool2: "\x82\x86\x82\x81\x82\x8c\x82\x93\x82\x85" is not a flag; full-width letters: write "FALSE" [full-width-flag]',
             ], b'2 entries, 2 errors, 0 warnings; 2 can be mended with --fix'),
            # The causes, where a finding only guessed at them.
            ("comments first and lf line ends", (b"; the menu\r\n" + definition(values(1))).replace(b"\r\n", b"\n"), 1, [
                b'1:1: error: the file holds no entry as def2cfg reads it, and def2cfg fails on it: its lines end in LF alone, and def2cfg reads them as one line, which holds no value; convert the line ends first: defcheck --fix PELODRIN.DEF [no-entry]',
                b"1:11: warning: the lines of the file end in LF alone, and def2cfg ends lines at CR only: it reads lines 1 to 7 as one line; mend the file: defcheck --fix PELODRIN.DEF [lf-line-ends]",
             ], b'0 entries, 1 error, 1 warning; 1 can be mended with --fix'),
            ("comments only with lf line ends", b"; one\n; two\n", 1, [
                b'1:1: error: the file holds no entry, and def2cfg fails on it: each entry is six value lines; write at least one entry [no-entry]',
                b"1:6: warning: the lines of the file end in LF alone, and def2cfg ends lines at CR only: it reads lines 1 to 2 as one line; mend the file: defcheck --fix PELODRIN.DEF [lf-line-ends]",
             ], b'0 entries, 1 error, 1 warning; 1 can be mended with --fix'),
            ("lf line ends, the last line without one", definition(values(1)).replace(b"\r\n", b"\n")[:-1], 1, [
                b'1:1: error: the file ends inside entry 1, after its Text value, because its lines end in LF alone and def2cfg reads them as one line; convert the line ends first: defcheck --fix PELODRIN.DEF [ends-inside-entry]',
                b"1:8: warning: the lines of the file end in LF alone, and def2cfg ends lines at CR only: it reads lines 1 to 6 as one line; mend the file: defcheck --fix PELODRIN.DEF [lf-line-ends]",
             ], b'0 entries, 1 error, 1 warning; 1 can be mended with --fix'),
            ("a ctrl-z inside a text", definition(values(1), [b"Ent\x1ary 2"], values(2)[1:], values(3)), 1, [
                b'7:1: error: a Ctrl-Z on line 7 ends the text inside entry 2, after its Text value, and def2cfg reads nothing after it; remove the Ctrl-Z if what follows belongs to the file [ends-inside-entry]',
                b'7:4: warning: a Ctrl-Z (1A) ends the text here, and def2cfg ignores the 65 bytes after it, which hold value lines: the CFG file would lack their entries; remove the Ctrl-Z if they belong to the file [ctrl-z-before-end]',
             ], b'1 entry, 1 error, 1 warning; 1 can be mended with --fix'),
            # Quoted as UTF-8, measured as Shift-JIS: the 84-byte line is 56 bytes once converted.
            ("a utf-8 file with full-width digits and long texts", definition(values(1, "ああああああああああああああああああああaa".encode()),
                                                                   values(2, "ああああああああああああああああああああああああああああ".encode()), changed(3, 1, "８０".encode())), 1, [
                b"1:1: warning: the file looks like UTF-8, and def2cfg stores its texts as these bytes, which are read back as Shift-JIS; mend the file: defcheck --fix PELODRIN.DEF [utf8-file]",
                b'1:61: warning: entry 1, Text: "' + "ああああああああああああああああああああaa".encode() + b'" is 42 bytes long, and only its first 40 are stored: "' + "ああああああああああああああああああああ".encode() + b'"; shorten the text to 40 bytes [text-cut]',
                b'7:61: warning: entry 2, Text: "' + "ああああああああああああああああああああああああああ".encode() + b'" is 56 bytes long, and only its first 40 are stored: "' + "ああああああああああああああああああああ".encode() + b'"; shorten the text to 40 bytes [text-cut]',
                b'14:1: error: entry 3, Int1: "' + "８０".encode() + b'" is not an integer (spaces, a + or -, then decimal digits or $ and hexadecimal digits) [malformed-integer]',
             ], b'3 entries, 1 error, 3 warnings; 1 can be mended with --fix'),
            ("a utf-8 file whose texts fit once converted", definition(values(1, "ああああああああああああああ".encode() + b"   ; " + "コメント".encode() * 4)), 1, [
                b"1:1: warning: the file looks like UTF-8, and def2cfg stores its texts as these bytes, which are read back as Shift-JIS; mend the file: defcheck --fix PELODRIN.DEF [utf8-file]",
             ], b'1 entry, 0 errors, 1 warning; 1 can be mended with --fix'),
            # Japanese input as an input method types it.
            ("digits and a semicolon in full-width mode", definition(changed(1, 1, "８０；幅".encode("cp932"))), 1, [
                b'2:1: error: entry 1, Int1: "\x82W\x82O\x81G\x95\x9d" is not an integer; digits and a semicolon typed in full-width mode, which def2cfg does not read: write "80;\x95\x9d" [full-width-input]',
             ], b'1 entry, 1 error, 0 warnings; 1 can be mended with --fix'),
            ("a space before a full-width semicolon", definition(changed(1, 1, "８０ ；幅".encode("cp932"))), 1, [
                b'2:1: error: entry 1, Int1: "\x82W\x82O \x81G\x95\x9d" is not an integer; digits and a semicolon typed in full-width mode, which def2cfg does not read: write "80 ;\x95\x9d" [full-width-input]',
             ], b'1 entry, 1 error, 0 warnings; 1 can be mended with --fix'),
            ("full-width spaces before the comment", definition(changed(1, 1, "８０　　；全角".encode("cp932"))), 1, [
                b'2:1: error: entry 1, Int1: "\x82W\x82O\x81@\x81@\x81G\x91S\x8ap" is not an integer; digits, spaces and a semicolon typed in full-width mode, which def2cfg does not read: write "80    ;\x91S\x8ap" [full-width-input]',
             ], b'1 entry, 1 error, 0 warnings; 1 can be mended with --fix'),
            ("a flag typed in full-width mode", definition(changed(1, 2, "ＴＲＵＥ　；x".encode("cp932")), changed(2, 3, "TRUE　；表示".encode("cp932"))), 1, [
                b'3:1: error: entry 1, Bool1: "\x82s\x82q\x82t\x82d\x81@\x81Gx" is not a flag; letters, a space and a semicolon typed in full-width mode, which def2cfg does not read: write "TRUE  ;x" [full-width-input]',
                b'10:1: error: entry 2, Bool2: "TRUE\x81@\x81G\x95\\\x8e\xa6" is not a flag; a space and a semicolon typed in full-width mode, which def2cfg does not read: write "TRUE  ;\x95\\\x8e\xa6" [full-width-input]',
             ], b'2 entries, 2 errors, 0 warnings; 2 can be mended with --fix'),
            ("a # comment after a value", definition(changed(1, 1, b"50 # key"), changed(2, 3, b"FALSE\t# off")), 1, [
                b'2:1: error: entry 1, Int1: "50 # key" is not an integer; a # does not start a comment: start comments with ; [hash-comment]',
                b'10:1: error: entry 2, Bool2: "FALSE\\t# off" is not a flag; a # does not start a comment: start comments with ; [hash-comment]',
             ], b'2 entries, 2 errors, 0 warnings; 2 can be mended with --fix'),
            ("a # line between entries", definition(values(1), [b"# entry 2"], values(2), values(3)), 1, [
                b'8:1: error: entry 2, Int1: "Entry 2" is not an integer (spaces, a + or -, then decimal digits or $ and hexadecimal digits) [malformed-integer]',
                b'8:1: note: line 7 starts with a #, which does not start a comment (comments start with ;): def2cfg reads it as a value line, and the entries after it are shifted; the check goes on with entry 2 starting here [entries-shifted]',
             ], b'3 entries, 1 error, 0 warnings; 1 can be mended with --fix'),
            ("a # line before the first entry", definition([b"# the menu"], values(1)), 1, [
                b'2:1: error: entry 1, Int1: "Entry 1" is not an integer (spaces, a + or -, then decimal digits or $ and hexadecimal digits) [malformed-integer]',
                b'2:1: note: line 1 starts with a #, which does not start a comment (comments start with ;): def2cfg reads it as a value line, and the entries after it are shifted; the check goes on with entry 1 starting here [entries-shifted]',
             ], b'1 entry, 1 error, 0 warnings; 1 can be mended with --fix'),
            ("a full-width semicolon in a text", definition(values(1, "ゲームを始める        ； ゲーム開始".encode("cp932")), values(2, "設定；詳細".encode("cp932"))), 0, [
                b'1:23: warning: entry 1, Text: "' + "ゲームを始める        ； ゲーム開始".encode("cp932") + b'" holds a full-width semicolon after a blank, which does not start a comment: what follows it is stored as part of the text; write ; if a comment is meant [full-width-semicolon]',
             ], b'2 entries, 0 errors, 1 warning'),
            ("a decimal of ten digits", definition(changed(1, 5, b"2147483647"), changed(2, 5, b"-2147483648")), 0, [
                b'6:1: warning: entry 1, Int3: "2147483647" is outside -32768..32767 and is stored as -1; if that is not meant, write a value in -32768..32767 (or $0000..$FFFF) [integer-wraps]',
                b'12:1: warning: entry 2, Int3: "-2147483648" is outside -32768..32767 and is stored as 0; if that is not meant, write a value in -32768..32767 (or $0000..$FFFF) [integer-wraps]',
             ], b'2 entries, 0 errors, 2 warnings'),
            ("eight letters", definition(changed(1, 1, b"FFFFFFFF"), changed(2, 4, b"GHIJKLMN"), changed(3, 5, b"abcdefgh")), 1, [
                b'2:1: error: entry 1, Int1: "FFFFFFFF" is not an integer (spaces, a + or -, then decimal digits or $ and hexadecimal digits) [malformed-integer]',
                b'11:1: error: entry 2, Int2: "GHIJKLMN" is not an integer (spaces, a + or -, then decimal digits or $ and hexadecimal digits) [malformed-integer]',
                b'18:1: error: entry 3, Int3: "abcdefgh" is not an integer (spaces, a + or -, then decimal digits or $ and hexadecimal digits) [malformed-integer]',
             ], b'3 entries, 3 errors, 0 warnings'),
            ("full-width digits 9 and 0", definition(changed(1, 1, "９".encode("cp932")), changed(2, 5, "０".encode("cp932"))), 1, [
                b'2:1: error: entry 1, Int1: "\x82X" is not an integer; full-width digits: write "9" [full-width-digits]',
                b'12:1: error: entry 2, Int3: "\x82O" is not an integer; full-width digits: write "0" [full-width-digits]',
             ], b'2 entries, 2 errors, 0 warnings; 2 can be mended with --fix'),
            ("full-width characters after a full-width space in a flag", definition(changed(1, 2, "　１２".encode("cp932")), changed(2, 3, "　ＴＲＵＥ".encode("cp932"))), 1, [
                b'3:1: error: entry 1, Bool1: "\x81@\x82P\x82Q" is not a flag: write TRUE or FALSE [malformed-flag]',
                b'10:1: error: entry 2, Bool2: "\x81@\x82s\x82q\x82t\x82d" is not a flag; letters and a space typed in full-width mode, which def2cfg does not read: write "TRUE" [full-width-input]',
             ], b'2 entries, 2 errors, 0 warnings; 1 can be mended with --fix'),
            ("an extra line before a later entry", definition(values(1), [b"5"], values(2), values(3)), 1, [
                b'8:1: error: entry 2, Int1: "Entry 2" is not an integer (spaces, a + or -, then decimal digits or $ and hexadecimal digits) [malformed-integer]',
                b'8:1: note: entry 1 seems to have 7 value lines instead of 6 (one too many: line 7): the later entries are shifted; the check goes on with entry 2 starting here [entries-shifted]',
             ], b'3 entries, 1 error, 0 warnings'),
            ("a byte-order mark and an lf alone on line 1", b"\xef\xbb\xbfA\nB\r\n" + definition(values(1)[1:], values(2)), 0, [
                b'1:1: warning: the file starts with a UTF-8 byte-order mark (EF BB BF), which def2cfg reads as part of line 1; remove it: defcheck --fix PELODRIN.DEF [byte-order-mark]',
                b"1:5: warning: some lines end in CR LF and some in LF alone, as this one: def2cfg reads an LF alone as part of its line, so from line 1 on the line numbers here, which are def2cfg's, are behind an editor's; mend the file: defcheck --fix PELODRIN.DEF [mixed-line-ends]",
             ], b'2 entries, 0 errors, 2 warnings; 2 can be mended with --fix'),
            ("a byte-order mark and a utf-8 file", b"\xef\xbb\xbf" + definition(values(1, b"AB" + "音".encode()), values(2)), 1, [
                b'1:1: warning: the file starts with a UTF-8 byte-order mark (EF BB BF), which def2cfg reads as part of line 1; remove it: defcheck --fix PELODRIN.DEF [byte-order-mark]',
                b'1:6: warning: the file looks like UTF-8, and def2cfg stores its texts as these bytes, which are read back as Shift-JIS; mend the file: defcheck --fix PELODRIN.DEF [utf8-file]',
             ], b'2 entries, 0 errors, 2 warnings; 2 can be mended with --fix'),
            ("a utf-8 file: a text cut inside a character", definition(values(1, b"A" * 39 + "音".encode() + b"B"), values(2, "音".encode())), 1, [
                b'1:40: warning: the file looks like UTF-8, and def2cfg stores its texts as these bytes, which are read back as Shift-JIS; mend the file: defcheck --fix PELODRIN.DEF [utf8-file]',
                b'1:40: warning: entry 1, Text: "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\xe9\x9f\xb3B" is 42 bytes long, and only its first 40 are stored: "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", which splits a double-byte character; shorten the text to 40 bytes [text-cut]',
             ], b'2 entries, 0 errors, 2 warnings; 1 can be mended with --fix'),
            ("a utf-8 file: a text cut after a character", definition(values(1, b"A" * 38 + "音".encode() + b"B"), values(2, "音".encode())), 1, [
                b'1:39: warning: the file looks like UTF-8, and def2cfg stores its texts as these bytes, which are read back as Shift-JIS; mend the file: defcheck --fix PELODRIN.DEF [utf8-file]',
                b'1:42: warning: entry 1, Text: "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\xe9\x9f\xb3B" is 41 bytes long, and only its first 40 are stored: "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\xe9\x9f\xb3"; shorten the text to 40 bytes [text-cut]',
             ], b'2 entries, 0 errors, 2 warnings; 1 can be mended with --fix'),
            ("a utf-8 text across the first block's end", padded_to(definition(values(1)), BLOCK - 1) + definition(values(2, "音".encode() + b"X")), 1, [
                b'8:1: warning: entry 2, Text: "\xe9\x9f\xb3X" looks like UTF-8, and the CFG file is read as Shift-JIS; mend the file: defcheck --fix PELODRIN.DEF [utf8-text]',
             ], b'2 entries, 0 errors, 1 warning; 1 can be mended with --fix'),
            ("a four-byte utf-8 text across the first block's end", padded_to(definition(values(1)), BLOCK - 3) + definition(values(2, "😀".encode())), 1, [
                b'8:1: warning: entry 2, Text: "\xf0\x9f\x98\x80" looks like UTF-8, and the CFG file is read as Shift-JIS; mend the file: defcheck --fix PELODRIN.DEF [utf8-text]',
             ], b'2 entries, 0 errors, 1 warning'),
            ("a utf-8 file whose first block ends inside a character", padded_to(definition(values(1, "設定".encode())), BLOCK - 1) + definition(values(2, "音".encode())), 1, [
                b'1:1: warning: the file looks like UTF-8, and def2cfg stores its texts as these bytes, which are read back as Shift-JIS; mend the file: defcheck --fix PELODRIN.DEF [utf8-file]',
             ], b'2 entries, 0 errors, 1 warning; 1 can be mended with --fix'),
            ("an lf alone as the first block's last byte", padded_to(definition(values(1)), BLOCK + 1)[:-2] + b"\n; more\r\n" + definition(values(2)), 0, [
                b"7:65502: warning: some lines end in CR LF and some in LF alone, as this one: def2cfg reads an LF alone as part of its line, so from line 7 on the line numbers here, which are def2cfg's, are behind an editor's; mend the file: defcheck --fix PELODRIN.DEF [mixed-line-ends]",
             ], b'2 entries, 0 errors, 1 warning; 1 can be mended with --fix'),
            ("an lf alone after the first block", padded_to(definition(values(1)), BLOCK + 10) + definition(values(2, b"A\nB")), 0, [
                b'8:2: warning: a line feed (LF) without a carriage return before it: def2cfg ends lines at CR only and reads the LF as part of the line; was the file saved with LF line ends? Mend the file: defcheck --fix PELODRIN.DEF [lf-line-end]',
             ], b'2 entries, 0 errors, 1 warning; 1 can be mended with --fix'),
            ("a ctrl-z as the first byte", b"\x1a" + definition(values(1)), 1, [
                b'0:1: error: the file holds no entry, and def2cfg fails on it: each entry is six value lines; write at least one entry [no-entry]',
                b'1:1: warning: a Ctrl-Z (1A) ends the text here, and def2cfg ignores the 34 bytes after it, which hold value lines: the CFG file would lack their entries; remove the Ctrl-Z if they belong to the file [ctrl-z-before-end]',
             ], b'0 entries, 1 error, 1 warning'),
            ("a ctrl-z after a last line of more than 80 bytes", definition(values(1))[:-2] + b" " * 90 + b"\x1ajunk", 1, [
                b'6:81: warning: the line is 93 bytes long and def2cfg reads only its first 80: the blanks after them are ignored; remove them to keep the line within 80 bytes [long-line-blanks]',
                b'6:94: warning: a Ctrl-Z (1A) ends the text here, and def2cfg ignores the 4 bytes after it, which hold value lines: the CFG file would lack their entries; remove the Ctrl-Z if they belong to the file [ctrl-z-before-end]',
             ], b'1 entry, 0 errors, 2 warnings'),
            ("a ctrl-z inside a line of a later block", definition(*[values(i) for i in range(1, 3001)])[:-2] + b" ; c\x1ajunk", 0, [
                b'18000:8: warning: a Ctrl-Z (1A) ends the text here, and def2cfg ignores the 4 bytes after it; remove it if they belong to the file [ctrl-z-before-end]',
             ], b'3000 entries, 0 errors, 1 warning'),
            ("a lead byte as the 80th byte of a text line", definition(values(1, b"A" * 79 + b"\x82\xa0"), values(2)), 0, [
                b'1:41: warning: entry 1, Text: "' + b"A" * 79 + b'\\x82" is 80 bytes long, and only its first 40 are stored: "' + b"A" * 40 + b'"; shorten the text to 40 bytes [text-cut]',
                b'1:80: warning: entry 1, Text: "' + b"A" * 79 + b'\\x82" is not valid Shift-JIS: the lead byte "\\x82" has no valid second byte; type the character again [broken-shift-jis]',
                b'1:81: warning: the line is 81 bytes long and def2cfg reads only its first 80: its value is cut to "' + b"A" * 79 + b'\\x82"; shorten the line [long-line-value-cut]',
             ], b'2 entries, 0 errors, 3 warnings'),
            ("a del in a text", definition(values(1, b"A" * 39 + b"\x7fBC"), values(2, b"\x82\xa0\x7f")), 0, [
                b'1:41: warning: entry 1, Text: "' + b"A" * 39 + b'\\x7fBC" is 42 bytes long, and only its first 40 are stored: "' + b"A" * 39 + b'\\x7f"; shorten the text to 40 bytes [text-cut]',
             ], b'2 entries, 0 errors, 1 warning'),
            # Full-width letters are 3 bytes in UTF-8 and 2 in Shift-JIS: 21 of them are cut once converted.
            ("a utf-8 text cut once converted", definition(values(1, "ａ".encode() * 21)), 1, [
                b"1:1: warning: the file looks like UTF-8, and def2cfg stores its texts as these bytes, which are read back as Shift-JIS; mend the file: defcheck --fix PELODRIN.DEF [utf8-file]",
                b'1:61: warning: entry 1, Text: "' + "ａ".encode() * 21 + b'" is 42 bytes long, and only its first 40 are stored: "' + "ａ".encode() * 20 + b'"; shorten the text to 40 bytes [text-cut]',
             ], b'1 entry, 0 errors, 2 warnings; 1 can be mended with --fix'),
            # The first block, which tells of the whole file, ends with the last byte of the character. The é has
            # no Shift-JIS form: --fix refuses the file, so the summary counts nothing it could mend.
            ("a utf-8 character at the end of the first block", padded_to(b"", BLOCK - 5) + definition(values(1, "Café".encode())), 1, [
                b"2:4: warning: the file looks like UTF-8, and def2cfg stores its texts as these bytes, which are read back as Shift-JIS; mend the file: defcheck --fix PELODRIN.DEF [utf8-file]",
             ], b'1 entry, 0 errors, 1 warning'),
            ("a utf-8 character across the first block's end", padded_to(b"", BLOCK - 4) + definition(values(1, "Café".encode())), 1, [
                b'2:1: warning: entry 1, Text: "Caf\xc3\xa9" looks like UTF-8, and the CFG file is read as Shift-JIS; mend the file: defcheck --fix PELODRIN.DEF [utf8-text]',
             ], b'1 entry, 0 errors, 1 warning'),
            # The lines LF line ends made one are a text over 40 bytes, told of with the line ends.
            ("lf line ends of four entries", definition(*[values(i) for i in range(1, 5)]).replace(b"\r\n", b"\n"), 1, [
                b'1:1: error: the file ends inside entry 1, after its Text value, because its lines end in LF alone and def2cfg reads them as one line; convert the line ends first: defcheck --fix PELODRIN.DEF [ends-inside-entry]',
                b"1:8: warning: the lines of the file end in LF alone, and def2cfg ends lines at CR only: it reads lines 1 to 24 as one line; mend the file: defcheck --fix PELODRIN.DEF [lf-line-ends]",
             ], b'0 entries, 1 error, 1 warning; 1 can be mended with --fix'),
            ("a text line alone", b"Entry 1\r\n", 1, [
                b'1:1: error: the file ends inside entry 1, after its Text value: def2cfg fails here; add the missing value lines (Int1, Bool1, Bool2, Int2, Int3) [ends-inside-entry]',
             ], b'0 entries, 1 error, 0 warnings'),
            # What follows the Ctrl-Z on its comment line is comment too.
            ("ctrl-z in a comment", b"; c\x1a x", 1, [
                b'1:1: error: the file holds no entry, and def2cfg fails on it: each entry is six value lines; write at least one entry [no-entry]',
                b'1:4: warning: a Ctrl-Z (1A) ends the text here, and def2cfg ignores the 2 bytes after it; remove it if they belong to the file [ctrl-z-before-end]',
             ], b'0 entries, 1 error, 1 warning'),
        ]
        for name, data, status, lines, summary in cases:
            with self.subTest(name):
                self.check("PELODRIN.DEF", data, status, lines, summary)

    def test_one_line_missing_or_extra_gives_one_error(self):
        cases = [
            ("missing in the first entry", definition([b"T1", b"TRUE", b"FALSE", b"4", b"5"], values(2), values(3)), [
                b'2:1: error: entry 1, Int1: "TRUE" is not an integer; a flag where an integer belongs: is a line missing or one too many? [flag-for-integer]',
                b'6:1: note: entry 1 seems to have 5 value lines instead of 6 (one is missing: Int1): the later entries are shifted; the check goes on with entry 2 starting here [entries-shifted]',
             ], b'3 entries, 1 error, 0 warnings'),
            ("extra in the first entry", definition([b"T1", b"1", b"2", b"TRUE", b"FALSE", b"4", b"5"], values(2), values(3)), [
                b'3:1: error: entry 1, Bool1: "2" is not a flag (TRUE or FALSE); an integer where a flag belongs: is a line missing or one too many? [integer-for-flag]',
                b'8:1: note: entry 1 seems to have 7 value lines instead of 6 (one too many: line 3): the later entries are shifted; the check goes on with entry 2 starting here [entries-shifted]',
             ], b'3 entries, 1 error, 0 warnings'),
            ("missing in a later entry", definition(values(1), [b"T2", b"2", b"TRUE", b"4", b"5"], values(3), values(4)), [
                b'10:1: error: entry 2, Bool2: "4" is not a flag (TRUE or FALSE); an integer where a flag belongs: is a line missing or one too many? [integer-for-flag]',
                b'12:1: note: entry 2 seems to have 5 value lines instead of 6 (one is missing: Bool2): the later entries are shifted; the check goes on with entry 3 starting here [entries-shifted]',
             ], b'4 entries, 1 error, 0 warnings'),
            ("extra in a later entry", definition(values(1), [b"T2", b"2", b"TRUE", b"TRUE", b"FALSE", b"4", b"5"], values(3), values(4)), [
                b'11:1: error: entry 2, Int2: "FALSE" is not an integer; a flag where an integer belongs: is a line missing or one too many? [flag-for-integer]',
                b'14:1: note: entry 2 seems to have 7 value lines instead of 6 (one too many: line 11): the later entries are shifted; the check goes on with entry 3 starting here [entries-shifted]',
             ], b'4 entries, 1 error, 0 warnings'),
            ("last value of an entry missing", definition(values(1), [b"T2", b"2", b"TRUE", b"FALSE", b"4"], values(3)), [
                b'12:1: error: entry 2, Int3: "Entry 3" is not an integer (spaces, a + or -, then decimal digits or $ and hexadecimal digits) [malformed-integer]',
                b'12:1: note: entry 2 seems to have 5 value lines instead of 6 (one is missing: Int3): the later entries are shifted; the check goes on with entry 3 starting here [entries-shifted]',
             ], b'3 entries, 1 error, 0 warnings'),
            ("missing in the last entry", definition(values(1), [b"T2", b"2", b"TRUE", b"-1", b"300"]), [
                b'10:1: error: entry 2, Bool2: "-1" is not a flag (TRUE or FALSE); an integer where a flag belongs: is a line missing or one too many? [integer-for-flag]',
                b'11:1: note: entry 2 seems to have 5 value lines instead of 6 (one is missing: Bool2), the last of them before the end of the file [entries-shifted]',
             ], b'2 entries, 1 error, 0 warnings'),
            ("a slip among other errors", definition(values(1), changed(2, 1, b"3O"), changed(3, 2, b" TRUE"),
                                                     [b"Entry 4", b"4", b"TRUE", b"-1", b"300"], values(5),
                                                     changed(6, 5, b"\t300"), values(7)), [
                b'8:1: error: entry 2, Int1: "3O" is not an integer; the letter O is not a zero: write "30" [letter-o-for-zero]',
                b'15:1: error: entry 3, Bool1: " TRUE" is not a flag; a flag may not start with a space or a tab: remove it [blank-before-flag]',
                b'22:1: error: entry 4, Bool2: "-1" is not a flag (TRUE or FALSE); an integer where a flag belongs: is a line missing or one too many? [integer-for-flag]',
                b'24:1: note: entry 4 seems to have 5 value lines instead of 6 (one is missing: Bool2): the later entries are shifted; the check goes on with entry 5 starting here [entries-shifted]',
                b'35:1: error: entry 6, Int3: "\\t300" is not an integer; a tab before the value is not skipped (spaces are): remove it [tab-before-integer]',
             ], b'7 entries, 4 errors, 0 warnings; 3 can be mended with --fix'),
            ("slips in neighbouring entries", definition(values(1), values(2), [b"Entry 3", b"3", b"TRUE", b"-1", b"300"],
                                                           [b"Entry 4", b"4", b"TRUE", b"FALSE", b"7", b"-1", b"300"], values(5), values(6)), [
                b'16:1: error: entry 3, Bool2: "-1" is not a flag (TRUE or FALSE); an integer where a flag belongs: is a line missing or one too many? [integer-for-flag]',
                b'18:1: note: entry 3 seems to have 5 value lines instead of 6 (one is missing: Bool2): the later entries are shifted; the check goes on with entry 4 starting here [entries-shifted]',
                b'25:1: error: entry 5, Int1: "Entry 5" is not an integer (spaces, a + or -, then decimal digits or $ and hexadecimal digits) [malformed-integer]',
                b'25:1: note: entry 4 seems to have 7 value lines instead of 6 (one too many: line 24): the later entries are shifted; the check goes on with entry 5 starting here [entries-shifted]',
             ], b'6 entries, 2 errors, 0 warnings'),
            ("two slips in the last entry are no shift", definition(values(1), [b"Entry 2", b"3O", b"TRUE", b"YES", b"1", b"2"]), [
                b'8:1: error: entry 2, Int1: "3O" is not an integer; the letter O is not a zero: write "30" [letter-o-for-zero]',
                b'10:1: error: entry 2, Bool2: "YES" is not a flag: write TRUE or FALSE [malformed-flag]',
             ], b'2 entries, 2 errors, 0 warnings; 1 can be mended with --fix'),
            ("extra at the end", definition(values(1), values(2)) + b"6\r\n", [
                b'13:1: error: the file ends inside entry 3, after its Text value: def2cfg fails here; add the missing value lines (Int1, Bool1, Bool2, Int2, Int3) [ends-inside-entry]',
                b'13:1: note: or is this line one too many in entry 2? Then delete it [ends-inside-entry]',
             ], b'2 entries, 1 error, 0 warnings'),
            ("extra in the last entry", definition(values(1), [b"T2", b"2", b"TRUE", b"TRUE", b"FALSE", b"-1", b"300"]), [
                b'11:1: error: entry 2, Int2: "FALSE" is not an integer; a flag where an integer belongs: is a line missing or one too many? [flag-for-integer]',
                b'13:1: note: entry 2 seems to have 7 value lines instead of 6 (one too many: line 11), the last of them before the end of the file [entries-shifted]',
             ], b'2 entries, 1 error, 0 warnings'),
            ("two extra in the last entry", definition(values(1), [b"T2", b"2", b"7", b"8", b"TRUE", b"FALSE", b"-1", b"300"]), [
                b'9:1: error: entry 2, Bool1: "7" is not a flag (TRUE or FALSE); an integer where a flag belongs: is a line missing or one too many? [integer-for-flag]',
                b'14:1: note: entry 2 seems to have 8 value lines instead of 6 (two too many: lines 9 and 10), the last of them before the end of the file [entries-shifted]',
             ], b'2 entries, 1 error, 0 warnings'),
            ("two missing in the last entry", definition(values(1), [b"T2", b"FALSE", b"-1", b"300"]), [
                b'8:1: error: entry 2, Int1: "FALSE" is not an integer; a flag where an integer belongs: is a line missing or one too many? [flag-for-integer]',
                b'10:1: note: entry 2 seems to have 4 value lines instead of 6 (two are missing: Int1 and Bool1), the last of them before the end of the file [entries-shifted]',
             ], b'2 entries, 1 error, 0 warnings'),
        ]
        for name, data, lines, summary in cases:
            with self.subTest(name):
                self.check("PELODRIN.DEF", data, 1, lines, summary)

    def test_cfg_diagnostics(self):
        good = entry(b"AB", 1, 1, 0, -1, 300)
        cases = [
            ("clean", good * 2, 0, [], b"2 entries, 0 errors, 0 warnings"),
            ("partial entry", good + b"\x02AB", 1, [
                b'2:49: error: the file is 52 bytes long, not a whole number of 49-byte entries: cfg2def lists 1 entry and then fails with error 100 at the last 3 bytes; the file is cut short or damaged: make it again with def2cfg from its PELODRIN.DEF [cfg-partial-entry]',
             ], b'1 entry, 1 error, 0 warnings'),
            ("one byte", b"\x00", 1, [
                b'1:0: error: the file is 1 byte long, not a whole number of 49-byte entries: cfg2def lists 0 entries and then fails with error 100 at the last 1 byte; the file is cut short or damaged: make it again with def2cfg from its PELODRIN.DEF [cfg-partial-entry]',
             ], b'0 entries, 1 error, 0 warnings'),
            ("empty", b"", 1, [
                b'0:0: warning: the file holds no entry: cfg2def lists it as an empty PELODRIN.DEF, on which def2cfg fails; make it again with def2cfg from a PELODRIN.DEF that holds entries [cfg-empty]',
             ], b'0 entries, 0 errors, 1 warning'),
            ("length byte above 40", good + entry(b"X" * 40, length=41), 1, [
                b'2:49: warning: entry 2, Text: the length byte is 41, above 40; cfg2def writes the 40 bytes stored: check the text in the PELODRIN.DEF it lists [cfg-length-byte]',
             ], b'2 entries, 0 errors, 1 warning'),
            ("length byte of 40", good + entry(b"X" * 40, length=40), 0, [], b'2 entries, 0 errors, 0 warnings'),
            ("flag bytes", entry(b"AB", bool1=2, bool2=255), 0, [
                b'1:43: warning: entry 1, Bool1: the flag byte is 2, neither 0 nor 1; cfg2def writes TRUE, which def2cfg stores as 1: check the flag in the PELODRIN.DEF it lists [cfg-flag-byte]',
                b'1:44: warning: entry 1, Bool2: the flag byte is 255, neither 0 nor 1; cfg2def writes TRUE, which def2cfg stores as 1: check the flag in the PELODRIN.DEF it lists [cfg-flag-byte]',
             ], b'1 entry, 0 errors, 2 warnings'),
            ("empty text", entry(b""), 1, [
                b'1:1: warning: entry 1, Text: "" is empty: def2cfg skips its line, the entry shifts by a line and def2cfg fails; mend the text in the PELODRIN.DEF that cfg2def lists before def2cfg reads it [cfg-text-empty]',
             ], b'1 entry, 0 errors, 1 warning'),
            ("blank text", entry(b" \t ; c"), 1, [
                b'1:1: warning: entry 1, Text: " \\t ; c" has only blanks before any \';\': def2cfg skips its line, the entry shifts by a line and def2cfg fails; mend the text in the PELODRIN.DEF that cfg2def lists before def2cfg reads it [cfg-text-blank]',
             ], b'1 entry, 0 errors, 1 warning'),
            ("semicolon", entry(b"A;B"), 1, [
                b'1:2: warning: entry 1, Text: "A;B" holds a \';\', which starts a comment: def2cfg stores only "A"; mend the text in the PELODRIN.DEF that cfg2def lists before def2cfg reads it [cfg-text-semicolon]',
             ], b'1 entry, 0 errors, 1 warning'),
            ("trailing blanks", good + entry(b"AB \t"), 1, [
                b'2:52: warning: entry 2, Text: "AB \\t" ends in spaces or tabs, which def2cfg drops; mend the text in the PELODRIN.DEF that cfg2def lists before def2cfg reads it [cfg-text-trailing-blanks]',
             ], b'2 entries, 0 errors, 1 warning'),
            ("cr", entry(b"A\rB"), 1, [
                b'1:2: warning: entry 1, Text: "A\\rB" holds a CR (0D): def2cfg reads the line as two, and the entry shifts unless what follows the CR is blank; mend the text in the PELODRIN.DEF that cfg2def lists before def2cfg reads it [cfg-text-cr]',
             ], b'1 entry, 0 errors, 1 warning'),
            ("ctrl-z", entry(b"A\x1aB\r"), 1, [
                b'1:2: warning: entry 1, Text: "A\\x1aB\\r" holds a Ctrl-Z (1A): the DEF text ends there, and def2cfg fails at the next value; mend the text in the PELODRIN.DEF that cfg2def lists before def2cfg reads it [cfg-text-ctrl-z]',
             ], b'1 entry, 0 errors, 1 warning'),
        ]
        for name, data, status, lines, summary in cases:
            with self.subTest(name):
                self.check("PELODRIN.CFG", data, status, lines, summary, args=["PELODRIN.CFG"])

    def test_agrees_with_def2cfg_on_generated_files(self):
        """def2cfg completes exactly when defcheck finds no error, and fails on defcheck's first error line;
        the status is 1 also where def2cfg completes but drops value lines after a Ctrl-Z."""
        rng = random.Random(20261220)
        odd_values = [b"", b"; c", b" TRUE", b"3O", b"\t1", b"$", b"-", b"x" * 90, b"40000", b"$FFFFFFFF",
                      b"2147483648", b"true", b"1", b"A;B", b"\x82", b"\x1a", b"A\nB", b"  12", b"+7", b"-0"]
        for trial in range(30 if WRAPPER else 120):
            lines = [line for i in range(rng.randint(0, 4)) for line in values(i)]
            for _ in range(rng.randint(0, 3)):
                at = rng.randint(0, len(lines))
                action = rng.choice(["insert", "delete", "replace", "duplicate"])
                if action == "insert" or not lines:
                    lines.insert(at, rng.choice(odd_values))
                elif action == "delete":
                    del lines[min(at, len(lines) - 1)]
                elif action == "replace":
                    lines[min(at, len(lines) - 1)] = rng.choice(odd_values)
                else:
                    lines.insert(at, lines[min(at, len(lines) - 1)])
            data = def_lines(*lines)
            if rng.random() < 0.2:
                data = data[:-2]
            if rng.random() < 0.1:
                data = data.replace(b"\r\n", b"\n")
            with self.subTest(trial=trial, data=data):
                self.put("PELODRIN.DEF", data)
                _, converted = self.run_program("def2cfg")
                status, checked = self.run_program("defcheck")
                self.assertEqual(defcheck_first_error(checked), def2cfg_first_error(converted))
                dropped = any(line.split(b";")[0].strip(b" \t\n\x1a\x00") for line in data.partition(b"\x1a")[2].split(b"\r"))
                self.assertEqual(status, 0 if def2cfg_first_error(converted) is None and not dropped else 1)

    def test_files_and_options(self):
        good = definition(values(1))
        warned = definition(changed(1, 4, b"40000"))
        self.put("OTHER.cfg", entry(b"AB"))
        self.put("WARNED.DEF", warned)
        # A DEF text under names that are, or are nearly, CFG names; CFG entries under CFG names.
        for name in ["GOOD.DEF", "TEXT.cfg", "A.C", "XCFG", "X.CFH", "X.BFG", "X.CFF"]:
            self.put(name, good)
        for name in [".CFG", "X.cFg"]:
            self.put(name, entry(b"AB"))
        cases = [
            ("a .cfg name is a CFG file", ["OTHER.cfg"], 0, b"OTHER.cfg: 1 entry, 0 errors, 0 warnings\n"),
            ("--def forces DEF", ["--def", "OTHER.cfg"], 1, None),
            ("-c forces CFG", ["-c", "WARNED.DEF"], 1, None),
            ("warnings alone pass", ["WARNED.DEF"], 0, None),
            ("-W makes warnings count", ["-W", "WARNED.DEF"], 1, None),
            ("--warnings-as-errors", ["--warnings-as-errors", "OTHER.cfg"], 0, None),
            ("--warnings-as-errors makes warnings count", ["--warnings-as-errors", "WARNED.DEF"], 1, None),
            ("files in turn", ["--", "OTHER.cfg", "WARNED.DEF"], 0, None),
            ("-W on a file without warnings", ["-W", "GOOD.DEF"], 0, b"GOOD.DEF: 1 entry, 0 errors, 0 warnings\n"),
            ("-W counts a warning of an earlier file", ["-W", "WARNED.DEF", "GOOD.DEF"], 1, None),
            ("--cfg forces CFG", ["--cfg", "WARNED.DEF"], 1,
             b"WARNED.DEF:1:0: error: the file is 37 bytes long, not a whole number of 49-byte entries: cfg2def lists 0 entries and then fails with error 100 at the last 37 bytes; the file is cut short or damaged: make it again with def2cfg from its PELODRIN.DEF [cfg-partial-entry]\n"
             b"WARNED.DEF: 0 entries, 1 error, 0 warnings\n"),
            ("a DEF text named .cfg", ["TEXT.cfg"], 1, None),
            ("-d forces DEF", ["-d", "TEXT.cfg"], 0, b"TEXT.cfg: 1 entry, 0 errors, 0 warnings\n"),
            ("the last kind option wins", ["-c", "-d", "TEXT.cfg"], 0, b"TEXT.cfg: 1 entry, 0 errors, 0 warnings\n"),
            ("the last letter wins", ["-dc", "GOOD.DEF"], 1, None),
            ("a name shorter than four bytes is a DEF file", ["A.C"], 0, b"A.C: 1 entry, 0 errors, 0 warnings\n"),
            ("a name that is only .CFG", [".CFG"], 0, b".CFG: 1 entry, 0 errors, 0 warnings\n"),
            ("a suffix in mixed case", ["X.cFg"], 0, b"X.cFg: 1 entry, 0 errors, 0 warnings\n"),
            ("no dot before CFG", ["XCFG"], 0, b"XCFG: 1 entry, 0 errors, 0 warnings\n"),
            (".CFH is a DEF file", ["X.CFH"], 0, b"X.CFH: 1 entry, 0 errors, 0 warnings\n"),
            (".BFG is a DEF file", ["X.BFG"], 0, b"X.BFG: 1 entry, 0 errors, 0 warnings\n"),
            (".CFF is a DEF file", ["X.CFF"], 0, b"X.CFF: 1 entry, 0 errors, 0 warnings\n"),
        ]
        for name, args, status, stdout in cases:
            with self.subTest(name):
                got, out = self.run_program("defcheck", args=args)
                self.assertEqual(got, status)
                if stdout is not None:
                    self.assertEqual(out, stdout)
        # Found by the letter-case rule, and named as it is; Windows opens it by the name asked for.
        self.put("pelodrin.def", good)
        shown = b"PELODRIN.DEF" if WINDOWS else b"pelodrin.def"
        self.expect("defcheck", 0, shown + b": 1 entry, 0 errors, 0 warnings\n")

    def test_command_line_errors_and_unreadable_files(self):
        self.put("PELODRIN.DEF", definition(values(1)))
        try_help = b"Try 'defcheck --help' for more information.\n"
        cases = [
            (["--frobnicate"], 2, b"", b"defcheck: unrecognized option '--frobnicate'\n" + try_help),
            (["-x"], 2, b"", b"defcheck: invalid option -- 'x'\n" + try_help),
            (["--" + "x" * 9000], 2, b"", b"defcheck: unrecognized option '--" + b"x" * 9000 + b"'\n" + try_help),
            (["NOPE.DEF", "PELODRIN.DEF"], 2, b"PELODRIN.DEF: 1 entry, 0 errors, 0 warnings\n",
             b"defcheck: NOPE.DEF: " + (b"File not found" if WINDOWS else b"No such file or directory") + b"\n"
             b"defcheck: check the name, or run defcheck in the folder that holds the file\n"),
        ]
        if not WINDOWS:
            os.mkdir(self.path("FOLDER.DEF"))
            cases.append((["FOLDER.DEF"], 2, b"", b"defcheck: FOLDER.DEF: Is a directory\n"))
        for args, status, stdout, stderr in cases:
            with self.subTest(args=args):
                self.assertEqual(self.run_program("defcheck", args=args, stderr=subprocess.PIPE), (status, stdout, stderr))
        for option, start in [("--help", b"Usage: defcheck [OPTION]... [FILE]...\n"), ("--version", b"defcheck (pelodrin-tools) ")]:
            with self.subTest(option):
                status, out = self.run_program("defcheck", args=[option])
                self.assertEqual(status, 0)
                self.assertTrue(out.startswith(start), out)

    def test_commands_suggested_quote_the_file_name(self):
        data = definition(values(1)).replace(b"\r\n", b"\n")
        for name, word in [("my file.def", b"'my file.def'"), ("it's.def", b"'it'\\''s.def'"), ("dir/A.DEF", b"dir/A.DEF")]:
            with self.subTest(name):
                os.makedirs(os.path.dirname(self.path(name)) or self.dir, exist_ok=True)
                self.put(name, data)
                status, out = self.run_program("defcheck", args=[name])
                self.assertIn(b"defcheck --fix " + word + b" [lf-line-ends]\n", out)

    def test_fields_each_value_line_named_as_the_check_reads_it(self):
        # Entry 2 has lost its Int1, entry 4 has a line too many, a line
        # meant as a comment stands before entry 6, and entry 7 is cut short.
        data = definition([b"one", b"40000", b"TRUE", b"FALSE", b"$1E", b"+5"], [b"two", b"TRUE", b"FALSE", b"1", b"2"],
                          values(3), [b"four", b"1", b"TRUE", b"TRUE", b"FALSE", b"3", b"4"], values(5, b"x" * 42),
                          [b"# six"], values(6), [b"seven", b"1"])
        fields = [b"Int1", b"Bool1", b"Bool2", b"Int2", b"Int3"]
        before = lambda line, label: b"PELODRIN.DEF:%d:1: before: %s\n" % (line, label)
        after = lambda line, column, label: b"PELODRIN.DEF:%d:%d: after: %s\n" % (line, column, label.encode())
        entry_lines = lambda first, number: [before(first, b"entry %d, Text" % number)] + [
            before(first + 1 + at, field) for at, field in enumerate(fields)]
        expected = b"".join([
            before(1, b"entry 1, Text"), before(2, b"Int1"), after(2, 6, "→ -25536 ($9C40)"), before(3, b"Bool1"),
            before(4, b"Bool2"), before(5, b"Int2"), after(5, 4, "→ 30"), before(6, b"Int3"), after(6, 3, "→ 5"),
            before(7, b"entry 2, Text"), before(8, b"Bool1"), after(8, 5, "Int1: def2cfg fails here"), before(9, b"Bool2"),
            before(10, b"Int2"), before(11, b"Int3"),
            *entry_lines(12, 3),
            *entry_lines(18, 4)[:4], before(22, b"a line too many"), after(22, 6, "Int2: def2cfg fails here"),
            before(23, b"Int2"), before(24, b"Int3"),
            before(25, b"entry 5, Text"), after(25, 43, "42 bytes, def2cfg keeps 40"), *entry_lines(25, 5)[1:],
            before(31, b"a line too many"), before(32, b"entry 6, Text"), after(32, 8, "Int1: def2cfg fails here"),
            *entry_lines(32, 6)[1:],
            before(38, b"entry 7, Text"), before(39, b"Int1"),
        ])
        self.put("PELODRIN.DEF", data)
        self.expect("defcheck", 0, expected, args=["--fields"], env={**os.environ, "LC_ALL": "C"})
        self.assertEqual((self.files(), self.get("PELODRIN.DEF")), (["PELODRIN.DEF"], data))
        # In Japanese, from standard input; a CFG file has none; a file not there.
        with open(self.path("PELODRIN.DEF"), "rb") as piped:
            status, out = self.run_program("defcheck", args=["--fields", "--lang=ja", "-"], stdin=piped)
        self.assertEqual((status, out.split(b"\n")[:3]), (0, [
            "-:1:1: before: エントリ 1 の Text".encode(), b"-:2:1: before: Int1", "-:2:6: after: → -25536（$9C40）".encode()]))
        self.put("PELODRIN.CFG", entry(b"AB"))
        self.expect("defcheck", 0, b"PELODRIN.CFG: a CFG file has no value lines to name: --fields reads DEF files\n",
                    args=["--fields", "PELODRIN.CFG"], env={**os.environ, "LC_ALL": "C"})
        status, out = self.run_program("defcheck", args=["--fields", "missing.def"], stderr=subprocess.PIPE)[:2]
        self.assertEqual((status, out), (2, b""))

    def test_standard_input_as_a_file(self):
        data = definition(values(1), changed(2, 1, b"3O"))
        line = b'-:8:1: error: entry 2, Int1: "3O" is not an integer; the letter O is not a zero: write "30" [letter-o-for-zero]\n'
        self.put("piped.def", data)
        with open(self.path("piped.def"), "rb") as piped:
            self.assertEqual(self.run_program("defcheck", args=["-"], stdin=piped), (1, line + b"-: 2 entries, 1 error, 0 warnings; 1 can be mended with --fix\n"))
        done = subprocess.run([*WRAPPER, PROGRAMS["defcheck"], "--cfg", "-"], input=entry(b"AB"), stdout=subprocess.PIPE, timeout=120)
        self.assertEqual((done.returncode, done.stdout), (0, b"-: 1 entry, 0 errors, 0 warnings\n"))

    @posix_only("file modes and another user")
    def test_reads_only_and_writes_nothing(self):
        data = definition(values(1), changed(2, 2, b"X"))
        self.put("PELODRIN.DEF", data, mode=0o444)
        self.put("PELODRIN.CFG", entry(b"AB"), mode=0o444)
        os.chmod(self.dir, 0o555)
        try:
            status, out = self.run_program("defcheck", unprivileged=True, args=["PELODRIN.DEF", "PELODRIN.CFG"])
        finally:
            os.chmod(self.dir, 0o777)
        self.assertEqual(status, 1)
        self.assertEqual(self.files(), ["PELODRIN.CFG", "PELODRIN.DEF"])
        self.assertEqual((self.get("PELODRIN.DEF"), self.get("PELODRIN.CFG")), (data, entry(b"AB")))

    @posix_only("locales and iconv")
    def test_texts_shown_in_the_terminals_character_set(self):
        data = definition(changed(1, 1, SJIS + b"\xa6"))
        quoted = {"C.UTF-8": "音楽ｦ".encode(), "C": SJIS + b"\xa6"}
        for locale, shown in quoted.items():
            with self.subTest(locale):
                self.check("PELODRIN.DEF", data, 1, [
                    b'2:1: error: entry 1, Int1: "' + shown + b'" is not an integer (spaces, a + or -, then decimal digits or $ and hexadecimal digits) [malformed-integer]',
                ], b"1 entry, 1 error, 0 warnings", env={"LC_ALL": locale})

    def test_broken_standard_output_ends_the_run_quietly(self):
        self.put("PELODRIN.DEF", definition(changed(1, 2, b"X")) * 3000)
        read_end, write_end = os.pipe()
        os.close(read_end)
        status, _, err = self.run_program("defcheck", stdout=write_end, stderr=subprocess.PIPE)
        os.close(write_end)
        self.assertEqual((status, err), (2, b""))
        if not WINDOWS:
            with open("/dev/full", "wb") as full:
                self.assertEqual(self.run_program("defcheck", stdout=full, stderr=subprocess.PIPE)[::2], (2, b""))

    @posix_only("signals")
    def test_language_server_ends_on_ctrl_c_though_started_with_it_blocked(self):
        def block_ctrl_c():
            signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT})
        server = subprocess.Popen([*WRAPPER, PROGRAMS["defcheck"], "--lsp"], cwd=self.dir, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, preexec_fn=block_ctrl_c)
        try:
            body = b'{"jsonrpc":"2.0","id":1,"method":"initialize","params":{}}'
            server.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
            server.stdin.flush()
            self.assertTrue(server.stdout.readline().startswith(b"Content-Length: "))
            server.send_signal(signal.SIGINT)
            self.assertEqual(server.wait(timeout=60), 255)
        finally:
            server.kill()
            server.communicate()


if __name__ == "__main__":
    unittest.main()

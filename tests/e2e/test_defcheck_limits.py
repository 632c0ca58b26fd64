"""defcheck on long runs of lines with findings of their own, at the bound of
its look-ahead, past its report block and at the room of a quoted text."""
import os
import random
import subprocess
import unittest

from harness import PROGRAMS, WRAPPER, ProgramTest, def_lines
from test_defcheck import def2cfg_first_error, defcheck_first_error, definition, values

NAME = b"PELODRIN.DEF"
LONG_COMMENT = b"; " + b"c" * 90  # loses only comment bytes: no warning
LONG_BLANKS = b" " * 92
# The look-ahead keeps this many lines; the tests go about it.
KEPT_LINES = 128


def long_blanks_warning(line_no, length=92):
    return (b"%d:81: warning: the line is %d bytes long and def2cfg reads only its first 80: "
            b"the blanks after them are ignored; remove them to keep the line within 80 bytes [long-line-blanks]" % (line_no, length))


def output(lines, summary):
    return b"".join(NAME + b":" + line + b"\n" for line in lines) + NAME + b": " + summary + b"\n"


# Lines that have a warning of their own and no value: a long run of tabs or
# of spaces, a comment with a lone LF in it (one line to def2cfg).
def warned_line(rng):
    kind = rng.choice(["tabs", "tabs", "blanks", "lf"])
    if kind == "tabs":
        return b"\t" * rng.randint(81, 300), b"long-line-blanks"
    if kind == "blanks":
        return b" " * rng.randint(81, 200), b"long-line-blanks"
    return b"; " + b"a" * rng.randint(0, 40) + b"\n" + b"b" * rng.randint(0, 30), b"lf-line-end"


def first_lone_line_feed(data):
    return next(at for at in range(len(data)) if data[at] == 0x0A and (at == 0 or data[at - 1] != 0x0D))


class WarnedRunsTest(ProgramTest):
    def run_defcheck(self, data):
        self.put("PELODRIN.DEF", data)
        done = subprocess.run([*WRAPPER, PROGRAMS["defcheck"]], cwd=self.dir, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, timeout=60)
        return done.returncode, done.stdout

    def test_fault_inputs_byte_for_byte(self):
        # The first entry lacks its Int1 line. Comment lines that lose only
        # comment bytes have no findings, and the slip is told; lines that
        # lose blanks do, fill the look-ahead, which then cannot tell the
        # slip, and the check reads on to the next mismatch.
        first = b'2:1: error: entry 1, Int1: "TRUE" is not an integer; a flag where an integer belongs: is a line missing or one too many? [flag-for-integer]'
        cases = [
            ("128 comments", definition([b"T1", b"TRUE", b"FALSE"], [LONG_COMMENT] * 128, [b"4", b"5"], values(2), values(3), values(4)), [
                first,
                b'134:1: note: entry 1 seems to have 5 value lines instead of 6 (one is missing: Int1): the later entries are shifted; the check goes on with entry 2 starting here [entries-shifted]',
             ], b"4 entries, 1 error, 0 warnings"),
            ("122 comments and an extra line", definition([b"T1", b"TRUE", b"FALSE"], [LONG_COMMENT] * 122, [b"4", b"5", b"X"], values(2), values(3), values(4)), [
                first,
                b'126:1: error: entry 1, Bool2: "4" is not a flag (TRUE or FALSE); an integer where a flag belongs: is a line missing or one too many? [integer-for-flag]',
                b'128:1: error: entry 1, Int3: "X" is not an integer (spaces, a + or -, then decimal digits or $ and hexadecimal digits) [malformed-integer]',
             ], b"4 entries, 3 errors, 0 warnings"),
            ("128 lines of blanks", definition([b"T1", b"TRUE", b"FALSE"], [LONG_BLANKS] * 128, [b"4", b"5"], values(2), values(3), values(4)), [
                first,
                *[long_blanks_warning(line_no) for line_no in range(4, 132)],
                b'132:1: error: entry 1, Bool2: "4" is not a flag (TRUE or FALSE); an integer where a flag belongs: is a line missing or one too many? [integer-for-flag]',
                b'134:1: note: entry 1 seems to have 5 value lines instead of 6 (one is missing: Bool2): the later entries are shifted; the check goes on with entry 2 starting here [entries-shifted]',
             ], b"4 entries, 2 errors, 128 warnings"),
            ("122 lines of blanks and an extra line", definition([b"T1", b"TRUE", b"FALSE"], [LONG_BLANKS] * 122, [b"4", b"5", b"X"], values(2), values(3), values(4)), [
                first,
                *[long_blanks_warning(line_no) for line_no in range(4, 126)],
                b'126:1: error: entry 1, Bool2: "4" is not a flag (TRUE or FALSE); an integer where a flag belongs: is a line missing or one too many? [integer-for-flag]',
                b'128:1: error: entry 1, Int3: "X" is not an integer (spaces, a + or -, then decimal digits or $ and hexadecimal digits) [malformed-integer]',
             ], b"4 entries, 3 errors, 122 warnings"),
        ]
        for name, data, lines, summary in cases:
            with self.subTest(name):
                self.assertEqual(self.run_defcheck(data), (1, output(lines, summary)))
                _, converted = self.run_program("def2cfg")
                self.assertEqual(def2cfg_first_error(converted), 2)

    def test_generated_runs_after_a_slip(self):
        """Every warned line told once, in order, and the first error where def2cfg fails."""
        rng = random.Random(20261221)
        malformed = [b"3O", b"x", b"YES", b" TRUE", b"\t1", b"-", b"$"]
        for trial in range(20 if WRAPPER else 120):
            entries = rng.randint(1, 5)
            lines = [line for i in range(1, entries + 1) for line in values(i)]
            at = rng.randrange(len(lines))
            slip = rng.choice(["missing", "malformed", "extra"])
            if slip == "missing":
                del lines[at]
            elif slip == "malformed":
                at = rng.choice([i for i in range(len(lines)) if i % 6])
                lines[at] = rng.choice(malformed)
                at += 1
            else:
                lines.insert(at, rng.choice([b"7", b"TRUE", lines[min(at, len(lines) - 1)]]))
                at += 1
            # The run of warned lines right after the slip, or a few values later.
            at = min(at + rng.choice([0, 0, 1, 2, 5]), len(lines))
            run = [warned_line(rng) for _ in range(rng.randint(120, 1000))]
            lines[at:at] = [line for line, _ in run]
            warned = [(at + 1 + i, code) for i, (_, code) in enumerate(run)]
            data = def_lines(*lines)
            # LF line ends seen in the first block are told once for the whole file, on the first of them.
            lone = [line_no for line_no, code in warned if code == b"lf-line-end"]
            if lone and first_lone_line_feed(data) < 64 * 1024:
                warned = sorted([(lone[0], b"mixed-line-ends")] + [item for item in warned if item[1] != b"lf-line-end"],
                                key=lambda item: item[0])
            with self.subTest(trial=trial, slip=slip, entries=entries, at=at, run=len(run)):
                status, checked = self.run_defcheck(data)
                _, converted = self.run_program("def2cfg")
                failed_at = def2cfg_first_error(converted)
                self.assertIsNotNone(failed_at)
                self.assertEqual(status, 1)
                self.assertEqual(defcheck_first_error(checked), failed_at)
                told = []
                for line in checked.split(b"\n"):
                    parts = line.split(b":", 3)
                    if len(parts) == 4 and parts[3].startswith(b" warning:"):
                        told.append((int(parts[1]), parts[3][parts[3].rindex(b"[") + 1:-1]))
                self.assertEqual(told, warned)
                self.assertRegex(checked, rb", %d warnings(; \d+ can be mended with --fix)?\n$" % len(warned))


class BoundsTest(ProgramTest):
    def check(self, data, status, lines, summary):
        self.put("PELODRIN.DEF", data)
        self.expect("defcheck", status, output(lines, summary), env={**os.environ, "LC_ALL": "C"})

    def test_look_ahead_about_its_bound(self):
        # A malformed Int1 in entry 2 with the lines of blanks right after it:
        # the look-ahead holds all of them, just all, or not all.
        for count in [KEPT_LINES - 2, KEPT_LINES - 1, KEPT_LINES, KEPT_LINES + 1, KEPT_LINES + 2]:
            with self.subTest(count=count):
                data = definition(values(1), [b"Entry 2", b"x"], [LONG_BLANKS] * count,
                                  [b"TRUE", b"FALSE", b"-1", b"300"], values(3), values(4))
                self.check(data, 1, [
                    b'8:1: error: entry 2, Int1: "x" is not an integer (spaces, a + or -, then decimal digits or $ and hexadecimal digits) [malformed-integer]',
                    *[long_blanks_warning(line_no) for line_no in range(9, 9 + count)],
                ], b"4 entries, 1 error, %d warnings" % count)

    def test_slip_about_the_look_ahead_bound(self):
        # A missing Int1 in entry 2, the lines of blanks after the next value:
        # the slip is told while the look-ahead reaches the next entry's
        # text, four values past them; past that the check reads on
        # to the next mismatch, and every warning is still told once.
        first = b'8:1: error: entry 2, Int1: "TRUE" is not an integer; a flag where an integer belongs: is a line missing or one too many? [flag-for-integer]'
        for count in [KEPT_LINES - 5, KEPT_LINES - 4, KEPT_LINES - 3, KEPT_LINES, KEPT_LINES + 1]:
            with self.subTest(count=count):
                data = definition(values(1), [b"Entry 2", b"TRUE", b"FALSE"], [LONG_BLANKS] * count,
                                  [b"-1", b"300"], values(3), values(4))
                warnings = [long_blanks_warning(line_no) for line_no in range(10, 10 + count)]
                resumes = 12 + count
                if count <= KEPT_LINES - 4:
                    self.check(data, 1, [
                        first,
                        b'%d:1: note: entry 2 seems to have 5 value lines instead of 6 (one is missing: Int1): the later entries are shifted; the check goes on with entry 3 starting here [entries-shifted]' % resumes,
                        *warnings,
                    ], b"4 entries, 1 error, %d warnings" % count)
                else:
                    self.check(data, 1, [
                        first,
                        *warnings,
                        b'%d:1: error: entry 2, Bool2: "-1" is not a flag (TRUE or FALSE); an integer where a flag belongs: is a line missing or one too many? [integer-for-flag]' % (10 + count),
                        b'%d:1: note: entry 2 seems to have 5 value lines instead of 6 (one is missing: Bool2): the later entries are shifted; the check goes on with entry 3 starting here [entries-shifted]' % resumes,
                    ], b"4 entries, 2 errors, %d warnings" % count)

    def test_report_longer_than_its_block(self):
        count = 2000
        data = b"".join(definition(values(i)[:2] + [b"X"] + values(i)[3:]) for i in range(1, count + 1))
        lines = [b'%d:1: error: entry %d, Bool1: "X" is not a flag: write TRUE or FALSE [malformed-flag]' % (6 * i - 3, i)
                 for i in range(1, count + 1)]
        expected = output(lines, b"%d entries, %d errors, 0 warnings" % (count, count))
        self.assertGreater(len(expected), 2 * 64 * 1024)
        self.put("PELODRIN.DEF", data)
        self.expect("defcheck", 1, expected)

    def test_quoted_texts_at_their_room(self):
        # Bytes that are each shown as four: the quoted value takes up to
        # 80 of them, the line's 81st is cut off by the reader.
        def escaped(size, byte):
            return b"".join(b"\\x%02x" % byte for _ in range(size))
        for size in [79, 80, 81]:
            kept = min(size, 80)
            with self.subTest(size=size):
                long_line = [b'2:81: warning: the line is 81 bytes long and def2cfg reads only its first 80: its value is cut to "' + escaped(80, 1) + b'"; shorten the line [long-line-value-cut]'] if size > 80 else []
                # The findings of a line come in column order.
                self.check(definition(values(1)[:1] + [b"\x01" * size] + values(1)[2:]), 1, [
                    b'2:1: error: entry 1, Int1: "' + escaped(kept, 1) + b'" is not an integer (spaces, a + or -, then decimal digits or $ and hexadecimal digits) [malformed-integer]',
                    *long_line,
                ], b"1 entry, 1 error, %d warning%s" % (len(long_line), b"" if long_line else b"s"))
                texts = [b'1:41: warning: entry 1, Text: "' + escaped(kept, 0x80) + b'" is %d bytes long, and only its first 40 are stored: "' % kept + escaped(40, 0x80) + b'"; shorten the text to 40 bytes [text-cut]']
                long_line = [b'1:81: warning: the line is 81 bytes long and def2cfg reads only its first 80: its value is cut to "' + escaped(80, 0x80) + b'"; shorten the line [long-line-value-cut]'] if size > 80 else []
                self.check(definition(values(1, b"\x80" * size)), 0, [*texts, *long_line],
                           b"1 entry, 0 errors, %d warning%s" % (len(long_line) + 1, b"s" if long_line else b""))


if __name__ == "__main__":
    unittest.main()

"""The Japanese manual pages as man shows them on a terminal, at 60, 80 and
120 columns: no space after 、。）(roff puts one where a macro line or a
line break follows them in the source), no space between two Japanese
words (a placeholder set off by spaces), no （ at the end of a line, and
"1 つ" as the other texts write it."""
import os
import re
import subprocess
import unittest

MAN = os.environ.get("MAN", "")
PAGE_DIR = os.environ.get("PAGE_DIR", "")
PAGES = sorted(os.path.join(PAGE_DIR, name) for name in os.listdir(PAGE_DIR) if name.endswith(".1")) if PAGE_DIR else []

JAPANESE = r"[\u3000-\u30ff\u4e00-\u9fff\uff01-\uff60\uffe0-\uffe6]"
RULES = [
    # The space before a finding's code in the examples is defcheck's own.
    ("a space after 、。）", re.compile(r"[、。）] (?!\[)")),
    ("a space between two Japanese words", re.compile(JAPANESE + r" +" + JAPANESE)),
    ("（ at the end of a line", re.compile(r"（$")),
    # A count is written "1 つ", as the rest of the Japanese texts write it.
    ("a number against つ", re.compile(r"[0-9]つ")),
]
# A list item's mark stands apart from its text.
ITEM_MARK = re.compile(r"^\s*・ ")


def faults(text):
    """(line number, rule, line) of every line that breaks a rule."""
    found = []
    for number, line in enumerate(text.split("\n"), 1):
        line = ITEM_MARK.sub("", line.rstrip())
        for name, rule in RULES:
            if rule.search(line):
                found.append((number, name, line.strip()))
    return found


@unittest.skipUnless(MAN and PAGES, "needs MAN and PAGE_DIR")
class JapanesePagesTest(unittest.TestCase):
    def test_the_rules_catch_what_they_are_for(self):
        self.assertEqual([rule for _, rule, _ in faults("ファイルの操作が失敗しました。 NNN は\nそれぞれの ファイル を\n（\n1つ\n")],
                         ["a space after 、。）", "a space between two Japanese words", "（ at the end of a line",
                          "a number against つ"])
        self.assertEqual(faults("  と書いてください。 [c-hex-prefix]\n・ ロケール\nCR LF で終わる\n"), [])

    def test_no_stray_space_and_no_bracket_at_a_line_end(self):
        self.assertEqual(len(PAGES), 3)
        for page in PAGES:
            for width in (60, 80, 120):
                with self.subTest(page=os.path.basename(page), width=width):
                    shown = subprocess.run([MAN, "-l", page], capture_output=True, timeout=60, check=True,
                                           env=dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH=str(width), MANPAGER="cat"))
                    self.assertEqual(faults(shown.stdout.decode("utf-8")), [])


if __name__ == "__main__":
    unittest.main()

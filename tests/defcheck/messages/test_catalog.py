"""The message catalog: every message of defcheck.pot has a Japanese text in
ja.po that the build takes, with the same placeholders, the same line end
and characters that Shift-JIS has."""
import importlib.util
import os
import re
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")
CATALOG = os.path.join(ROOT, "defcheck", "messages", "po")

found = importlib.util.spec_from_file_location("messages", os.path.join(ROOT, "cmake", "messages.py"))
messages = importlib.util.module_from_spec(found)
found.loader.exec_module(messages)

PLACEHOLDER = re.compile(r"\{([^{}]*)\}")
# A name, then ":hex" or "|one|many" for a number; the build holds each
# suffix to the forms that take it.
FORM = re.compile(r"([a-z]+(?:-[a-z]+)*)(?::hex|\|[^|]+\|[^|]+)?")
# The names the renderer knows: the rows of its table of placeholders.
with open(os.path.join(ROOT, "defcheck", "messages", "messages.cpp"), encoding="utf-8") as source:
    NAMES = set(re.findall(r'^\s*\{"([a-z-]+)", Shown::', source.read(), re.MULTILINE))


def known(placeholder):
    form = FORM.fullmatch(placeholder)
    return bool(form) and form.group(1) in NAMES


def placeholders(text):
    """The placeholders as sets of what they show: {bytes|byte|bytes} shows the number {bytes}."""
    return {name.split("|")[0] for name in PLACEHOLDER.findall(text)}


def unescaped(text):
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), text)


class CatalogTest(unittest.TestCase):
    def setUp(self):
        self.english = messages.read_catalog(os.path.join(CATALOG, "defcheck.pot"))
        self.japanese = messages.read_catalog(os.path.join(CATALOG, "ja.po"))

    def test_every_message_has_a_japanese_text_the_build_takes(self):
        for key, (_, msgid, _, _) in self.english.items():
            with self.subTest(key):
                self.assertTrue(key in self.japanese, "no Japanese message")
                _, copied, msgstr, fuzzy = self.japanese[key]
                self.assertEqual(copied, msgid, "msgid differs from the template's: the build ignores it")
                self.assertFalse(fuzzy, "fuzzy: the build ignores it")
                self.assertTrue(msgstr, "empty msgstr")
        self.assertEqual(set(self.japanese) - set(self.english), set(), "messages the template no longer has")

    def test_both_languages_carry_the_same_placeholders(self):
        for key, (_, msgid, _, _) in self.english.items():
            msgstr = self.japanese.get(key, (None, None, "", None))[2]
            with self.subTest(key):
                for text in (msgid, msgstr):
                    self.assertEqual([n for n in PLACEHOLDER.findall(text) if not known(n)], [], "unknown placeholder")
                    self.assertNotRegex(PLACEHOLDER.sub("", text), r"[{}]", "a brace outside a placeholder")
                self.assertEqual(placeholders(msgstr), placeholders(msgid))

    def test_texts_end_as_the_english_do_and_fit_shift_jis(self):
        for key, (_, msgid, _, _) in self.english.items():
            msgstr = unescaped(self.japanese.get(key, (None, None, "", None))[2])
            with self.subTest(key):
                self.assertEqual(msgstr.endswith("\n"), unescaped(msgid).endswith("\n"))
                try:
                    msgstr.encode("cp932")  # shown so on a Shift-JIS terminal
                except UnicodeEncodeError as error:
                    self.fail(f"no Shift-JIS form: {error}")

    def test_header(self):
        header = open(os.path.join(CATALOG, "ja.po"), encoding="utf-8").read().split("\n\n", 1)[0]
        for field in (r'"Language: ja\n"', r'"Content-Type: text/plain; charset=UTF-8\n"'):
            self.assertIn(field, header)


if __name__ == "__main__":
    unittest.main()

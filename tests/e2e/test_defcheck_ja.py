"""defcheck in Japanese: which settings choose it, what it writes, and in
which character set."""
import os
import subprocess
import unittest

from harness import WINDOWS, posix_only, ProgramTest, def_lines, entry

LOCALE_VARIABLES = ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANG")

# Two entries: the letter O for a zero in the first; the second has an
# LF-ended Text line, which swallows the next, and ends two lines short.
LETTER_O = def_lines(b"Entry 1", b"3O", b"TRUE", b"FALSE", b"-1", b"300")
SHORT = b"Entry 2\n" + def_lines(b"2", b"TRUE", b"FALSE", b"7")

LETTER_O_LINE = ('PELODRIN.DEF:2:1: error: エントリ 1 の Int1: "3O" は整数ではありません。英字の O はゼロではありません。'
                 '"30" と書いてください。 [letter-o-for-zero]')
JAPANESE = "\n".join([LETTER_O_LINE, "PELODRIN.DEF: エントリ 1 件、エラー 1 件、警告 0 件（うち 1 件は --fix で直せます）", ""]).encode()
ENGLISH = (b'PELODRIN.DEF:2:1: error: entry 1, Int1: "3O" is not an integer; the letter O is not a zero: write "30"'
           b" [letter-o-for-zero]\nPELODRIN.DEF: 1 entry, 1 error, 0 warnings; 1 can be mended with --fix\n")

SHORT_JAPANESE = "\n".join([
    LETTER_O_LINE,
    "PELODRIN.DEF:7:8: warning: CR LF で終わる行と LF だけで終わる行が混在しています（この行は LF だけです）。"
    "def2cfg は LF だけの改行を行の一部として読むため、7 行目以降、ここに示す行番号（def2cfg の数え方）は"
    "エディターの行番号より小さくなります。"
    "defcheck --fix PELODRIN.DEF で直してください。 [mixed-line-ends]",
    'PELODRIN.DEF:8:1: error: エントリ 2 の Int1: "TRUE" は整数ではありません。整数の位置にフラグがあります。'
    "行が抜けているか、1 行余分ではありませんか？ [flag-for-integer]",
    "PELODRIN.DEF:8:1: note: 7 行目に CR の付かない LF があり、def2cfg はそれを行の一部として読みます。"
    "エディターで 2 行に見えるものがここでは 1 行になり、その後の値がずれています。defcheck --fix PELODRIN.DEF で、先に改行を CR LF にしてください。 [merged-lines]",
    "PELODRIN.DEF:10:1: error: エントリ 2 の Bool2: \"7\" はフラグ（TRUE または FALSE）ではありません。"
    "フラグの位置に整数があります。行が抜けているか、1 行余分ではありませんか？ [integer-for-flag]",
    "PELODRIN.DEF:10:1: note: エントリ 2 は値の行が 6 行ではなく 4 行のようです（Bool2 と Int2 の行が抜けています）。"
    "このエントリでファイルが終わります。 [entries-shifted]",
    "PELODRIN.DEF: エントリ 2 件、エラー 3 件、警告 1 件（うち 2 件は --fix で直せます）", ""]).encode()

# 59 bytes: one entry and ten more.
CFG_JAPANESE = "\n".join([
    "PELODRIN.CFG:2:49: error: ファイルは 59 バイトで、49 バイトのエントリの整数倍ではありません。"
    "cfg2def はエントリを 1 件書き出した後、最後の 10 バイトでエラー 100 を出して失敗します。ファイルが途中で切れているか壊れています。元の PELODRIN.DEF から def2cfg で作り直してください。 [cfg-partial-entry]",
    "PELODRIN.CFG: エントリ 1 件、エラー 1 件、警告 0 件", ""]).encode()

# Japanese input as typed: the kinds of full-width characters listed in Japanese.
WIDE_JAPANESE = "\n".join([
    'WIDE.DEF:2:1: error: エントリ 1 の Int1: "８０　　；全角" は整数ではありません。'
    '数字、スペースとセミコロンが全角で入力されていて、def2cfg には読めません。"80    ;全角" と書いてください。 [full-width-input]',
    'WIDE.DEF:3:1: error: エントリ 1 の Bool1: "ＴＲＵＥ　；x" はフラグではありません。'
    '英字、スペースとセミコロンが全角で入力されていて、def2cfg には読めません。"TRUE  ;x" と書いてください。 [full-width-input]',
    "WIDE.DEF: エントリ 1 件、エラー 2 件、警告 0 件（うち 2 件は --fix で直せます）", ""]).encode()

HELP_START = {"en": b"Usage: defcheck [OPTION]... [FILE]...\n", "ja": "使い方: defcheck [オプション]... [ファイル]...\n".encode()}
HELP_LANG = {"en": b"      --lang=LANG            write the messages in LANG: ja (Japanese) or en\n",
             "ja": "      --lang=言語            メッセージの言語を ja（日本語）か en（英語）で\n".encode()}


def environment(**variables):
    """The test's own environment without the locale's variables, and then these."""
    env = {name: value for name, value in os.environ.items() if name not in LOCALE_VARIABLES}
    env.update(variables)
    return env


class JapaneseTest(ProgramTest):
    def defcheck(self, env, args=(), stderr=False):
        kwargs = {"stderr": subprocess.PIPE} if stderr else {}
        return self.run_program("defcheck", args=args, env=env, **kwargs)

    @posix_only("the locale's variables")
    def test_the_language_as_the_locale_asks(self):
        self.put("PELODRIN.DEF", LETTER_O)
        cases = [
            ("LANGUAGE first", {"LANGUAGE": "ja:en", "LC_ALL": "en_US.UTF-8"}, JAPANESE),
            ("LANGUAGE's first entry", {"LANGUAGE": "en:ja", "LANG": "ja_JP.UTF-8"}, ENGLISH),
            ("LANGUAGE ignored in the C locale", {"LANGUAGE": "ja", "LC_ALL": "C"}, ENGLISH),
            ("LANGUAGE ignored without a locale", {"LANGUAGE": "ja"}, ENGLISH),
            ("LC_ALL", {"LC_ALL": "ja_JP.UTF-8", "LC_MESSAGES": "C", "LANG": "C"}, JAPANESE),
            ("LC_ALL before LANG", {"LC_ALL": "en_US.UTF-8", "LANG": "ja_JP.UTF-8"}, ENGLISH),
            ("LC_MESSAGES", {"LC_MESSAGES": "ja_JP.UTF-8", "LANG": "C.UTF-8"}, JAPANESE),
            ("an empty LC_ALL", {"LC_ALL": "", "LC_MESSAGES": "ja", "LANG": "C.UTF-8"}, JAPANESE),
            ("LANG", {"LANG": "ja_JP.UTF-8"}, JAPANESE),
            ("LANG=C.UTF-8", {"LANG": "C.UTF-8"}, ENGLISH),
            ("no locale", {}, ENGLISH),
            ("a name only starting with ja", {"LANG": "jam"}, ENGLISH),
            ("--lang=ja", {"LANG": "C.UTF-8"}, JAPANESE, "--lang=ja"),
            ("--lang ja", {"LANG": "C.UTF-8"}, JAPANESE, "--lang", "ja"),
            ("--lang=en", {"LANG": "ja_JP.UTF-8"}, ENGLISH, "--lang=en"),
            ("the last --lang", {}, JAPANESE, "--lang=en", "--lang=ja", "--"),
        ]
        for name, variables, stdout, *args in cases:
            with self.subTest(name):
                self.assertEqual(self.defcheck(environment(**variables), args), (1, stdout))

    def test_options_end_at_the_first_file(self):
        # --lang after a file name, or after -, is a file name too.
        self.put("PELODRIN.DEF", LETTER_O)
        missing = (b"defcheck: --lang=ja: " + (b"File not found" if WINDOWS else b"No such file or directory") + b"\n"
                   b"defcheck: check the name, or run defcheck in the folder that holds the file\n")
        cases = [
            (["PELODRIN.DEF", "--lang=ja"], ENGLISH),
            (["-", "--lang=ja"], ENGLISH.replace(b"PELODRIN.DEF", b"-")),
        ]
        for args, stdout in cases:
            with self.subTest(args=args):
                with open(self.path("PELODRIN.DEF"), "rb") as definition:
                    got = self.run_program("defcheck", args=args, env=environment(), stdin=definition, stderr=subprocess.PIPE)
                self.assertEqual(got, (2, stdout, missing))

    def test_every_kind_of_line_in_japanese(self):
        self.put("PELODRIN.DEF", LETTER_O + SHORT)
        self.put("PELODRIN.CFG", entry(b"AB") + b"\x01" * 10)
        for name, stdout in [("PELODRIN.DEF", SHORT_JAPANESE), ("PELODRIN.CFG", CFG_JAPANESE)]:
            with self.subTest(name):
                self.assertEqual(self.defcheck(environment(), ["--lang=ja", name]), (1, stdout))

    @posix_only("the locale's character set")
    def test_one_character_set_for_the_words_and_the_texts(self):
        sjis = "音楽ｦ".encode("cp932")
        self.put("PELODRIN.DEF", def_lines(b"Entry 1", sjis, b"TRUE", b"FALSE", b"-1", b"300"))
        line = ('PELODRIN.DEF:2:1: error: エントリ 1 の Int1: "音楽ｦ" は整数ではありません'
                "（整数は、省略できる先頭の空白、省略できる + か -、続いて 10 進の数字か、$ と 16 進の数字で書きます）。 [malformed-integer]\n"
                "PELODRIN.DEF: エントリ 1 件、エラー 1 件、警告 0 件\n")
        english = (b'PELODRIN.DEF:2:1: error: entry 1, Int1: "' + sjis + b'" is not an integer (spaces, a + or -,'
                   b" then decimal digits or $ and hexadecimal digits) [malformed-integer]\n"
                   b"PELODRIN.DEF: 1 entry, 1 error, 0 warnings\n")
        cases = [
            ("UTF-8", {"LANG": "ja_JP.UTF-8"}, line.encode()),
            ("Shift-JIS, the texts as they are", {"LC_ALL": "ja_JP.SJIS"}, line.encode("cp932")),
            ("CP932 by LC_CTYPE", {"LC_CTYPE": "ja_JP.CP932", "LC_MESSAGES": "ja_JP.UTF-8"}, line.encode("cp932")),
            ("C locale: UTF-8", {}, line.encode(), "--lang=ja"),
            ("another character set: UTF-8", {"LANG": "ja_JP.eucJP"}, line.encode()),
            ("English on Shift-JIS", {"LC_ALL": "ja_JP.SJIS"}, english, "--lang=en"),
        ]
        for name, variables, stdout, *args in cases:
            with self.subTest(name):
                self.assertEqual(self.defcheck(environment(**variables), args), (1, stdout))

    @posix_only("the locale's character set")
    def test_the_kinds_of_full_width_characters_in_japanese(self):
        self.put("WIDE.DEF", def_lines(b"Entry 1", "８０　　；全角".encode("cp932"), "ＴＲＵＥ　；x".encode("cp932"), b"FALSE", b"-1", b"300"))
        self.assertEqual(self.defcheck(environment(LANG="ja_JP.UTF-8"), ["WIDE.DEF"]), (1, WIDE_JAPANESE))

    def test_help_and_command_line_errors(self):
        for lang in ("en", "ja"):
            with self.subTest(lang):
                status, out = self.defcheck(environment(), ["--lang=" + lang, "--help"])
                self.assertEqual(status, 0)
                self.assertTrue(out.startswith(HELP_START[lang]), out)
                self.assertIn(HELP_LANG[lang], out)
        status, out = self.defcheck(environment(), ["--lang=ja", "--version"])
        self.assertEqual((status, out), (0, "defcheck (pelodrin-tools) 1.0.0\n"
                                            "Copyright (c) pelodrin-tools 作者一同。ライセンス: MIT。\n".encode()))
        try_help = {"en": b"Try 'defcheck --help' for more information.\n",
                    "ja": "詳しくは 'defcheck --help' を実行してください。\n".encode()}
        cases = [
            (["--lang=ja", "--frobnicate"], "defcheck: '--frobnicate' は認識できないオプションです。\n", "ja"),
            (["-x", "--lang", "ja"], "defcheck: 無効なオプションです -- 'x'\n", "ja"),
            (["--lang=fr"], "defcheck: invalid argument 'fr' for '--lang'; use ja or en\n", "en"),
            (["--lang=ja", "--lang="], "defcheck: '--lang' の引数 '' は無効です。ja か en を指定してください。\n", "ja"),
            (["--lang"], "defcheck: option '--lang' requires an argument\n", "en"),
        ]
        for args, message, lang in cases:
            with self.subTest(args=args):
                self.assertEqual(self.defcheck(environment(), args, stderr=True),
                                 (2, b"", message.encode() + try_help[lang]))

    @posix_only("the locale's character set")
    def test_the_missing_fields_as_a_japanese_list(self):
        self.put("PELODRIN.DEF", def_lines(b"Entry 1", b"2"))
        line = ("PELODRIN.DEF:2:1: error: ファイルがエントリ 1 の途中、Int1 の値の後で終わっています。def2cfg はここで"
                "失敗します。足りない値の行（Bool1、Bool2、Int2、Int3）を追加してください。 [ends-inside-entry]\n"
                "PELODRIN.DEF: エントリ 0 件、エラー 1 件、警告 0 件\n")
        for name, variables, stdout in [("UTF-8", {"LANG": "ja_JP.UTF-8"}, line.encode()),
                                        ("Shift-JIS", {"LC_ALL": "ja_JP.SJIS"}, line.encode("cp932"))]:
            with self.subTest(name):
                self.assertEqual(self.defcheck(environment(**variables)), (1, stdout))
        self.assertIn(b"(Bool1, Bool2, Int2, Int3)", self.defcheck(environment(), ["--lang=en"])[1])

    @posix_only("the locale's character set")
    def test_help_in_shift_jis(self):
        _, utf8 = self.defcheck(environment(LANG="ja_JP.UTF-8"), ["--help"])
        self.assertEqual(self.defcheck(environment(LANG="ja_JP.SJIS"), ["--help"]), (0, utf8.decode().encode("cp932")))


if __name__ == "__main__":
    unittest.main()

"""The Vim runtime files, in a real headless Vim: detection, encoding and line
ends kept on save, highlighting, and defcheck's findings in the quickfix list."""
import os
import shutil
import subprocess
import tempfile
import unittest

VIM = os.environ.get("VIM_PROGRAM", "")
RUNTIME = os.environ.get("VIM_RUNTIME_FILES", "")
DEFCHECK = os.environ.get("DEFCHECK", "")

SJIS = "音楽の設定".encode("cp932")


def lines(*values, end=b"\r\n"):
    return b"".join(value + end for value in values)


ENTRY = [SJIS + b"   ; the text", b"64", b"true", b"FALSE", b"$1E", b"-300"]

# A text of 42 bytes: two half-width katakana (a byte each), then double-byte
# characters; the 41st byte starts the last one, which the cut drops.
LONG_TEXT = "ｶﾅ" + "設定" * 9 + "の音"
# Lines of 85 bytes with a Japanese comment: in the first a double-byte
# character takes bytes 79 and 80 and the next starts at 81; in the second
# one takes bytes 80 and 81.
COMMENT_TO_80 = b"12" + b" " * 56 + b"; " + ("設定" * 5 + "音").encode("cp932") + b"xyz"
# A value of the same shape, whose cut at 80 bytes def2cfg reads.
VALUE_TO_80 = b"12" + b" " * 58 + ("設定" * 5 + "音").encode("cp932") + b"xyz"
COMMENT_ACROSS_80 = b"12" + b" " * 57 + b"; " + ("設定" * 5).encode("cp932") + b"xyzw"


def buffer_column(line, byte):
    """The column Vim gives the character that starts at the byte (from 1) of
    a Shift-JIS line: Vim holds the buffer as UTF-8."""
    return len(line[:byte - 1].decode("cp932").encode("utf-8")) + 1


@unittest.skipUnless(VIM and RUNTIME, "needs VIM_PROGRAM and VIM_RUNTIME_FILES")
class VimTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="pelodrin-vim-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def put(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def get(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def vim(self, name, commands):
        """Edits name, runs the Ex commands, and returns what they wrote with Say()."""
        script = ["filetype plugin on", "syntax on", "let g:said = []",
                  "function! Say(...)", "  call extend(g:said, map(copy(a:000), 'string(v:val)'))", "endfunction",
                  "edit " + name, *commands, "call writefile(g:said, 'said.out')", "qall!"]
        with open(self.path("script.vim"), "w") as f:
            f.write("\n".join(script) + "\n")
        env = dict(os.environ, PATH=os.path.dirname(DEFCHECK) + os.pathsep + os.environ.get("PATH", ""), LC_ALL="C.UTF-8")
        subprocess.run([VIM, "-Nu", "NONE", "-i", "NONE", "-es", "--cmd", "set rtp^=" + RUNTIME, "-S", "script.vim"],
                       cwd=self.dir, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)
        with open(self.path("said.out"), encoding="utf-8") as f:
            return [eval(line) for line in f.read().splitlines()]

    def test_opens_with_its_settings_and_saves_the_same_bytes(self):
        cases = [
            ("PELODRIN.DEF", lines(b"; entries " + SJIS, *ENTRY), "dos"),
            ("pelodrin.def", lines(*ENTRY)[:-2], "dos"),            # no line end after the last line
            ("PELODRIN.DEF", lines(*ENTRY) + b"\x1a", "dos"),       # a Ctrl-Z as the last byte
            ("Pelodrin.Def", lines(*ENTRY).replace(b"\r\n", b"\r"), "mac"),  # CR alone
            ("menu.def", lines(b"; ours by its shape", *ENTRY), "dos"),
        ]
        for name, data, fileformat in cases:
            with self.subTest(name=name, data=data):
                self.put(name, data)
                said = self.vim(name, ["call Say(&filetype, &fileencoding, &fileformat, &fixendofline)", "write"])
                self.assertEqual(said, ["pelodrindef", "cp932", fileformat, 0])
                self.assertEqual(self.get(name), data)

    def test_other_def_files_are_left_alone(self):
        self.put("module.def", b"DEFINITION MODULE Stack;\r\nPROCEDURE Push(x: INTEGER);\r\nEND Stack.\r\n")
        said = self.vim("module.def", ["call Say(&filetype, &fileformats)"])
        self.assertNotEqual(said[0], "pelodrindef")
        self.assertEqual(said[1], "unix,dos")

    def test_lf_line_ends_are_written_as_cr_lf(self):
        cases = [
            ("all LF", lines(*ENTRY, end=b"\n")),
            ("one LF among CR LF", lines(*ENTRY)[:-2] + b"\n"),
        ]
        for name, data in cases:
            with self.subTest(name):
                self.put("PELODRIN.DEF", data)
                said = self.vim("PELODRIN.DEF", ["call Say(&fileformat)", "write",
                                                 "call Say(filter(split(execute('messages'), '\\n'), 'v:val =~ \"CR LF\"'))"])
                self.assertEqual(said, ["unix", ["PELODRIN.DEF: LF line ends written as CR LF, which def2cfg needs"]])
                self.assertEqual(self.get("PELODRIN.DEF"), lines(*ENTRY))

    @unittest.skipUnless(DEFCHECK, "needs DEFCHECK")
    def test_make_lists_what_defcheck_finds(self):
        self.put("PELODRIN.DEF", lines(*ENTRY[:2], b" TRUE", *ENTRY[3:], *ENTRY[:4], b"40000", b"1") + b"\r\n")
        said = self.vim("PELODRIN.DEF", ["silent make", "call Say(map(getqflist(), 'printf(\"%d:%d:%s\", v:val.lnum, v:val.col, v:val.type)'))"])
        self.assertEqual(said, [["3:1:e", "11:1:w", "13:1:e"]])

    @unittest.skipUnless(DEFCHECK, "needs DEFCHECK")
    def test_make_puts_the_cursor_on_the_character_defcheck_names(self):
        # defcheck counts Shift-JIS bytes: the cut at 40 bytes and the one at
        # 80 fall inside the line's Japanese (the second after the error at
        # the start of its line).
        self.put("PELODRIN.DEF", lines(LONG_TEXT.encode("cp932"), *ENTRY[1:5], VALUE_TO_80))
        said = self.vim("PELODRIN.DEF", ["silent make"] + [
            "cc %d | call Say([line('.'), strcharpart(getline('.'), charcol('.') - 1, 1)])" % number
            for number in (1, 3)])
        self.assertEqual(said, [[1, "音"], [6, "音"]])

    def screen(self, name, commands, rows):
        """Edits name in a Vim of 80 columns on no terminal, runs the Ex
        commands, and returns the first rows of the screen as drawn."""
        script = ["filetype plugin on", "edit " + name, *commands, "redraw!",
                  "call writefile(map(range(1, %d), 'join(map(range(1, &columns), \"screenstring(" % rows
                  + "\" . v:val . \", v:val)\"), \"\")'), 'screen.out')", "qall!"]
        with open(self.path("script.vim"), "w") as f:
            f.write("\n".join(script) + "\n")
        env = dict(os.environ, PATH=os.path.dirname(DEFCHECK) + os.pathsep + os.environ.get("PATH", ""), LC_ALL="C.UTF-8")
        subprocess.run([VIM, "-Nu", "NONE", "-i", "NONE", "--not-a-term", "--cmd", "set rtp^=" + RUNTIME,
                        "--cmd", "set encoding=utf-8", "-S", "script.vim"],
                       cwd=self.dir, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)
        with open(self.path("screen.out"), encoding="utf-8") as f:
            return [row.rstrip() for row in f.read().splitlines()]

    @unittest.skipUnless(DEFCHECK, "needs DEFCHECK")
    def test_fields_shown_beside_the_values_as_defcheck_names_them(self):
        # After Japanese text the marks stand at the right characters; entry 2
        # has lost its Int1, and its Bool1 is where def2cfg fails.
        self.put("PELODRIN.DEF", lines(b"; " + SJIS, ("設" * 21).encode("cp932") + b" ; long", b"40000", b"true", b"FALSE",
                                       b"$1E", b"-300", SJIS, b"TRUE", b"FALSE", b"1", b"2"))
        # A label past the screen's 80 columns goes on in the row below.
        self.assertEqual(self.screen("PELODRIN.DEF", [], 13), [
            "; 音楽の設定",
            "設" * 21 + " ; long  entry 1, Text  42 bytes, def2", "cfg keeps 40",
            "40000  Int1  → -25536 ($9C40)", "true  Bool1", "FALSE  Bool2", "$1E  Int2  → 30", "-300  Int3",
            "音楽の設定  entry 2, Text", "TRUE  Bool1  Int1: def2cfg fails here", "FALSE  Bool2", "1  Int2", "2  Int3",
        ])
        # Gone with their lines, and none where they are turned off; the
        # columns :make lists stay on their characters.
        self.assertEqual(self.screen("PELODRIN.DEF", ["3delete", "doautocmd TextChanged"], 4),
                         ["; 音楽の設定", "設" * 21 + " ; long  entry 1, Text  42 bytes, def2", "cfg keeps 40",
                          "true  Bool2  Int1: def2cfg fails here"])
        self.assertEqual(self.screen("PELODRIN.DEF", ["let g:pelodrin_fields = 0", "doautocmd TextChanged"], 3),
                         ["; 音楽の設定", "設" * 21 + " ; long", "40000"])

    def test_make_reads_findings_with_and_without_a_code(self):
        self.put("PELODRIN.DEF", lines(*ENTRY))
        self.put("findings.txt", b"\n".join([
            b'PELODRIN.DEF:32:1: error: entry 3, Int2: "3O" is not an integer; the letter O is not a zero: write "30" [letter-o-for-zero]',
            b"PELODRIN.DEF:12:7: note: entry 2 seems to have 5 value lines instead of 6 [entry-shifted]",
            b'PELODRIN.DEF:21:1: warning: entry 4, Int2: "40000" is outside -32768..32767 and is stored as -25536',
            b"PELODRIN.DEF: 5 entries, 1 error, 1 warning", b""]))
        said = self.vim("PELODRIN.DEF", ["let &l:makeprg = 'cat findings.txt'", "silent make",
                                         "call Say(map(getqflist(), '[v:val.lnum, v:val.col, v:val.type, v:val.text]'))"])
        self.assertEqual(said, [[
            [32, 1, "e", 'entry 3, Int2: "3O" is not an integer; the letter O is not a zero: write "30" [letter-o-for-zero]'],
            [12, 7, "n", "entry 2 seems to have 5 value lines instead of 6 [entry-shifted]"],
            [21, 1, "w", 'entry 4, Int2: "40000" is outside -32768..32767 and is stored as -25536']]])

    def test_highlighting(self):
        self.put("PELODRIN.DEF", lines(b"; a comment", SJIS + b" ; text", b"12", b" TRUE", b"false", b"3O", b"$7f",
                                       b"x" * 85, COMMENT_TO_80, COMMENT_ACROSS_80))
        # Columns are bytes of the buffer, which holds the text as UTF-8: the ";" of line 2 is at 17.
        # Past the 80th Shift-JIS byte is ignored, a character cut there with it.
        probes = [(1, 3, "pelodrindefComment"), (2, 1, "pelodrindefText"), (2, 17, "pelodrindefComment"),
                  (3, 1, "pelodrindefNumber"), (4, 2, "pelodrindefError"), (5, 1, "pelodrindefFlag"),
                  (6, 1, "pelodrindefError"), (7, 2, "pelodrindefNumber"), (8, 80, "pelodrindefText"),
                  (8, 81, "pelodrindefIgnored"),
                  (9, buffer_column(COMMENT_TO_80, 79), "pelodrindefComment"),
                  (9, buffer_column(COMMENT_TO_80, 81), "pelodrindefIgnored"),
                  (10, buffer_column(COMMENT_ACROSS_80, 78), "pelodrindefComment"),
                  (10, buffer_column(COMMENT_ACROSS_80, 80), "pelodrindefIgnored")]
        said = self.vim("PELODRIN.DEF", ["call Say(synIDattr(synID(%d, %d, 1), 'name'))" % (line, column)
                                         for line, column, _ in probes])
        self.assertEqual(said, [group for _, _, group in probes])

    def test_texts_numbers_flags_and_comments_differ_in_colour(self):
        # In colour schemes that ship with Vim, in a terminal of 256 colours and
        # in the GUI, and of 16 colours where the scheme has enough of them
        # (elflord gives PreProc the colour of Constant there).
        self.put("PELODRIN.DEF", lines(*ENTRY))
        schemes = [("default", "light", 16), ("default", "dark", 16), ("desert", "dark", 16), ("evening", "dark", 16),
                   ("elflord", "dark", 256), ("koehler", "dark", 16), ("morning", "light", 16), ("blue", "dark", 16),
                   ("torte", "dark", 16), ("slate", "dark", 16), ("zellner", "light", 16), ("peachpuff", "light", 16)]
        groups = ["pelodrindefText", "pelodrindefNumber", "pelodrindefFlag", "pelodrindefComment"]
        colour_of = "map(%r, 'synIDattr(synIDtrans(hlID(v:val)), \"fg#\", \"%s\")')"
        commands = []
        for scheme, background, fewest_colours in schemes:
            for colours in sorted({fewest_colours, 256}):
                commands += ["set t_Co=%d" % colours, "colorscheme " + scheme, "set background=" + background,
                             "call Say(['%s', &background, %d], %s, %s)"
                             % (scheme, colours, colour_of % (groups, "cterm"), colour_of % (groups, "gui"))]
        said = self.vim("PELODRIN.DEF", commands)
        self.assertEqual(len(said), 3 * len(commands) // 4)
        for scheme, terminal, gui in zip(said[::3], said[1::3], said[2::3]):
            for colours in (terminal, gui):
                with self.subTest(scheme=scheme, colours=colours):
                    self.assertNotIn("", colours)
                    self.assertEqual(len(set(colours)), len(groups))


if __name__ == "__main__":
    unittest.main()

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

    def test_highlighting(self):
        self.put("PELODRIN.DEF", lines(b"; a comment", SJIS + b" ; text", b"12", b" TRUE", b"false", b"3O", b"$7f",
                                       b"x" * 85))
        # Columns are bytes of the buffer, which holds the text as UTF-8: the ";" of line 2 is at 17.
        probes = [(1, 3, "pelodrindefComment"), (2, 1, "pelodrindefText"), (2, 17, "pelodrindefComment"),
                  (3, 1, "pelodrindefNumber"), (4, 2, "pelodrindefError"), (5, 1, "pelodrindefFlag"),
                  (6, 1, "pelodrindefError"), (7, 2, "pelodrindefNumber"), (8, 80, "pelodrindefText"),
                  (8, 81, "pelodrindefIgnored")]
        said = self.vim("PELODRIN.DEF", ["call Say(synIDattr(synID(%d, %d, 1), 'name'))" % (line, column)
                                         for line, column, _ in probes])
        self.assertEqual(said, [group for _, _, group in probes])


if __name__ == "__main__":
    unittest.main()

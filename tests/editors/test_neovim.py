"""The language server in a real headless Neovim, started by the lines the
README gives, with the Vim files where the Debian package puts them: a
Shift-JIS file with CR LF line ends gets defcheck's findings at the right
columns, a quick fix is applied, and the file is saved as it was read, less
that fix; the findings in Japanese where the user's language is; a file with
LF line ends saved as CR LF loses the findings about its line ends at once."""
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

NVIM = os.environ.get("NVIM_PROGRAM", "")
RUNTIME = os.environ.get("VIM_RUNTIME_FILES", "")
DEFCHECK = os.environ.get("DEFCHECK", "")
README = os.path.join(os.path.dirname(__file__), "..", "..", "docs", "editors.md")
# Where the README's lines look for the Vim files: the test's stand in.
DEBIAN_VIM_FILES = "/usr/share/vim/vimfiles"

# Waits for the findings, asks for the actions of line 2, applies them, waits
# for the findings left, saves, and writes what it saw to said.json.
CHECK = r"""
local function wait_for(count)
  return vim.wait(20000, function() return #vim.diagnostic.get(0) == count end, 50)
end
local function findings()
  local seen = {}
  for _, d in ipairs(vim.diagnostic.get(0)) do
    table.insert(seen, { d.lnum, d.col, d.end_lnum, d.end_col, d.severity, d.user_data.lsp.code, d.message })
  end
  return seen
end
local said = { fileencoding = vim.bo.fileencoding, fileformat = vim.bo.fileformat, actions = {} }
said.first = wait_for(2)
said.findings = findings()
local params = vim.lsp.util.make_range_params()
params.range = { start = { line = 1, character = 0 }, ['end'] = { line = 1, character = 2 } }
params.context = { diagnostics = {} }
for _, answer in pairs(vim.lsp.buf_request_sync(0, 'textDocument/codeAction', params, 10000) or {}) do
  for _, action in ipairs(answer.result or {}) do
    table.insert(said.actions, action.title)
    vim.lsp.util.apply_workspace_edit(action.edit, 'utf-16')
  end
end
said.fixed = wait_for(1)
said.left = findings()
vim.cmd('write')
vim.fn.writefile({ vim.fn.json_encode(said) }, 'said.json')
vim.cmd('qall!')
"""


def readme_neovim_lines():
    """The indented Lua lines that follow the README's words on Neovim."""
    with open(README, encoding="utf-8") as f:
        text = f.read()
    block = re.search(r"In Neovim 0\.7[^\n]*\n(?:[^\n]*\n)*?\n((?: {4}[^\n]*\n)+)", text)
    return "".join(line[4:] + "\n" for line in block.group(1).splitlines())


# Saves the file with LF line ends, which the Vim files write as CR LF, and
# writes what the didSave carried and the findings right after to said.json.
SAVE = r"""
local function codes()
  local seen = {}
  for _, d in ipairs(vim.diagnostic.get(0)) do table.insert(seen, d.user_data.lsp.code) end
  table.sort(seen)
  return seen
end
local said = { fileformat = vim.bo.fileformat }
said.opened = vim.wait(20000, function() return #vim.diagnostic.get(0) > 0 end, 10)
said.before = codes()
local client = vim.lsp.get_client_by_id(_G.defcheck_client)
local notify = client.notify
client.notify = function(method, params)
  if method == 'textDocument/didSave' then said.saved = params.text end
  return notify(method, params)
end
vim.cmd('write')
said.cleared = vim.wait(5000, function() return #vim.diagnostic.get(0) == 0 end, 10)
said.after = codes()
said.saved_as = vim.bo.fileformat
vim.fn.writefile({ vim.fn.json_encode(said) }, 'said.json')
vim.cmd('qall!')
"""

# Writes the fields the Vim files mark past each line's end to said.json,
# with the line's text as the buffer holds it.
FIELDS = r"""
local namespace = vim.api.nvim_create_namespace('pelodrin_fields')
local said = {}
for _, mark in ipairs(vim.api.nvim_buf_get_extmarks(0, namespace, 0, -1, { details = true })) do
  local details = mark[4]
  table.insert(said, { mark[2] + 1, vim.fn.getline(mark[2] + 1), details.virt_text[1][1], details.virt_text_pos })
end
vim.fn.writefile({ vim.fn.json_encode(said) }, 'said.json')
vim.cmd('qall!')
"""


@unittest.skipUnless(NVIM and RUNTIME and DEFCHECK, "needs NVIM_PROGRAM, VIM_RUNTIME_FILES and DEFCHECK")
class NeovimTest(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="pelodrin-nvim-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def run_neovim(self, contents, check, language):
        """Neovim on a PELODRIN.DEF of the contents, with the README's lines
        and the check; what the check said."""
        with open(os.path.join(self.dir, "PELODRIN.DEF"), "wb") as f:
            f.write(contents)
        lines = readme_neovim_lines()
        self.assertIn(DEBIAN_VIM_FILES, lines)
        with open(os.path.join(self.dir, "init.lua"), "w", encoding="utf-8") as f:
            f.write(lines.replace(DEBIAN_VIM_FILES, RUNTIME))
        with open(os.path.join(self.dir, "check.lua"), "w", encoding="utf-8") as f:
            f.write(check)
        env = {name: value for name, value in os.environ.items()
               if name not in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG")}
        env.update(language, PATH=os.path.dirname(DEFCHECK) + os.pathsep + os.environ.get("PATH", ""),
                   XDG_STATE_HOME=self.dir, XDG_CACHE_HOME=self.dir, XDG_DATA_HOME=self.dir)
        subprocess.run([NVIM, "--headless", "-u", "init.lua", "-i", "NONE", "-c", "luafile check.lua", "PELODRIN.DEF"],
                       cwd=self.dir, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60, check=True)
        with open(os.path.join(self.dir, "said.json"), encoding="utf-8") as f:
            return json.load(f)

    def test_findings_and_a_quick_fix_in_a_shift_jis_file(self):
        def entry(int1):
            return ("あ" * 25 + "\r\n" + int1 + "\r\nTRUE\r\nFALSE\r\n1\r\n2\r\n").encode("cp932")
        path = os.path.join(self.dir, "PELODRIN.DEF")
        said = self.run_neovim(entry("1O"), CHECK, {"LC_ALL": "C.UTF-8"})
        text_cut = [0, 60, 0, 75, 2, "text-cut",
                    'entry 1, Text: "' + "あ" * 25 + '" is 50 bytes long, and only its first 40 are stored: "'
                    + "あ" * 20 + '"; shorten the text to 40 bytes']
        self.assertEqual(said, {
            "fileencoding": "cp932", "fileformat": "dos", "first": True, "fixed": True,
            "findings": [text_cut, [1, 0, 1, 2, 1, "letter-o-for-zero",
                                    'entry 1, Int1: "1O" is not an integer; the letter O is not a zero: write "10"']],
            "actions": ['Replace with "10"'],
            "left": [text_cut],
        })
        with open(path, "rb") as f:
            self.assertEqual(f.read(), entry("10"))


    def test_findings_in_japanese_where_the_users_language_is(self):
        entry = ("あ" * 25 + "\r\n1O\r\nTRUE\r\nFALSE\r\n1\r\n2\r\n").encode("cp932")
        said = self.run_neovim(entry, CHECK, {"LANG": "ja_JP.UTF-8"})
        self.assertEqual(said["findings"], [
            [0, 60, 0, 75, 2, "text-cut",
             "エントリ 1 の Text: \"" + "あ" * 25 + "\" は 50 バイトあり、格納されるのは先頭の 40 バイト \"" + "あ" * 20 + "\" だけです。テキストを 40 バイト以内に短くしてください。"],
            [1, 0, 1, 2, 1, "letter-o-for-zero",
             'エントリ 1 の Int1: "1O" は整数ではありません。英字の O はゼロではありません。"10" と書いてください。'],
        ])
        self.assertEqual(said["actions"], ['"10" に置き換え'])

    # Neovim sends on didSave the buffer's text joined by the line ends it
    # was just written with: the server checks that text.
    def test_a_save_that_writes_lf_line_ends_as_cr_lf_clears_their_findings_at_once(self):
        said = self.run_neovim(b"a\n1\nTRUE\nFALSE\n1\n2\n", SAVE, {"LC_ALL": "C.UTF-8"})
        self.assertEqual(said, {
            "fileformat": "unix", "opened": True, "before": ["ends-inside-entry", "lf-line-ends"],
            "saved": "a\r\n1\r\nTRUE\r\nFALSE\r\n1\r\n2\r\n", "cleared": True, "after": [], "saved_as": "dos",
        })
        with open(os.path.join(self.dir, "PELODRIN.DEF"), "rb") as f:
            self.assertEqual(f.read(), b"a\r\n1\r\nTRUE\r\nFALSE\r\n1\r\n2\r\n")

    # Neovim 0.7 has no inlay hints: the Vim files show the fields defcheck
    # names past the end of each line of a Japanese file, in the user's
    # language.
    def test_the_fields_past_each_lines_end_in_a_japanese_file(self):
        text = "あ" * 25
        contents = (text + "\r\n$10\r\nTRUE\r\nFALSE\r\n1\r\n2\r\n二\r\nTRUE\r\nFALSE\r\n1\r\n2\r\n").encode("cp932")
        said = self.run_neovim(contents, FIELDS, {"LANG": "ja_JP.UTF-8"})
        self.assertEqual([mark[:3] for mark in said], [
            [1, text, "  エントリ 1 の Text  50 バイト、def2cfg は 40 バイトまで格納"], [2, "$10", "  Int1  → 16"],
            [3, "TRUE", "  Bool1"], [4, "FALSE", "  Bool2"], [5, "1", "  Int2"], [6, "2", "  Int3"],
            [7, "二", "  エントリ 2 の Text"], [8, "TRUE", "  Bool1  Int1: def2cfg はここで失敗します"],
            [9, "FALSE", "  Bool2"], [10, "1", "  Int2"], [11, "2", "  Int3"],
        ])
        self.assertEqual({mark[3] for mark in said}, {"eol"})


if __name__ == "__main__":
    unittest.main()

"""The language server in a real Emacs (batch mode) with eglot, set up by the
lines the README gives: a Shift-JIS file with CR LF line ends gets defcheck's
findings through flymake at the right lines and columns, a line typed with
RET ends in CR LF, the findings follow the edit, and the file is saved as it
was read, plus that line."""
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

EMACS = os.environ.get("EMACS_PROGRAM", "")
PACKAGES = os.environ.get("EMACS_PACKAGES", "")
DEFCHECK = os.environ.get("DEFCHECK", "")
README = os.path.join(os.path.dirname(__file__), "..", "..", "docs", "editors.md")

# -Q leaves out the packages the system installs (Debian's elpa-eglot): the
# folder that holds them is named here, then the README's lines and the check.
SETUP = r"""
(require 'package)
(setq package-directory-list (list (getenv "EMACS_PACKAGES")))
(package-initialize)
(load (expand-file-name "readme.el") nil t)
(load (expand-file-name "check.el") nil t)
"""

# Opens the file, runs the event loop until flymake holds the server's
# findings, types a comment line at the top, waits for the findings that
# follow, saves, and writes what it saw to said.json. A wait ends after a
# minute at the most, with what there is by then. In batch mode Emacs reads
# no commands and never goes idle: the wait runs what follows a command and
# what a pause in typing starts (eglot sends its changes then, and flymake
# asks for the findings).
CHECK = r"""
(require 'json)
(defun pelodrin-wait-for (test)
  (let ((until (+ (float-time) 60)) (held nil))
    (while (and (not (setq held (funcall test))) (< (float-time) until))
      (run-hooks 'post-command-hook)
      (mapc #'timer-event-handler (copy-sequence timer-idle-list))
      (accept-process-output nil 0.05))
    held))
(defun pelodrin-place (position)
  (save-excursion
    (goto-char position)
    (vector (line-number-at-pos) (- position (line-beginning-position)))))
(defun pelodrin-findings (diagnostics)
  (vconcat
   (mapcar (lambda (d)
             (vector (pelodrin-place (flymake-diagnostic-beg d)) (pelodrin-place (flymake-diagnostic-end d))
                     (symbol-name (flymake-diagnostic-type d)) (flymake-diagnostic-text d)))
           (sort (copy-sequence diagnostics) (lambda (a b) (< (flymake-diagnostic-beg a) (flymake-diagnostic-beg b)))))))
(find-file "PELODRIN.DEF")
(let* ((said (list (cons "mode" (symbol-name major-mode)) (cons "coding" (symbol-name buffer-file-coding-system))))
       (first (pelodrin-wait-for #'flymake-diagnostics)))
  (push (cons "managed" (and (eglot-current-server) t)) said)
  (push (cons "first" (pelodrin-findings first)) said)
  (goto-char (point-min))
  (insert ";")
  (call-interactively (key-binding (kbd "RET")))
  ;; A report of the server's makes new diagnostics; the old ones keep the
  ;; places they had before the edit.
  (let ((next (pelodrin-wait-for (lambda () (let ((now (flymake-diagnostics)))
                                              (and (cl-notany (lambda (d) (memq d first)) now) now))))))
    (push (cons "typed" (pelodrin-findings next)) said))
  (save-buffer)
  (with-temp-file "said.json" (insert (json-encode (nreverse said)))))
(kill-emacs 0)
"""


def readme_emacs_lines():
    """The indented Emacs Lisp lines that follow the README's words on Emacs."""
    with open(README, encoding="utf-8") as f:
        text = f.read()
    block = re.search(r"In Emacs 28[^\n]*\n(?:[^\n]*\n)*?\n((?: {4}[^\n]*\n)+)", text)
    return "".join(line[4:] + "\n" for line in block.group(1).splitlines())


def entry(text, int1):
    return text + "\r\n" + int1 + "\r\nTRUE\r\nFALSE\r\n1\r\n2\r\n"


@unittest.skipUnless(EMACS and PACKAGES and DEFCHECK, "needs EMACS_PROGRAM, EMACS_PACKAGES and DEFCHECK")
class EmacsTest(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="pelodrin-emacs-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def run_emacs(self, original, language):
        """Emacs on a PELODRIN.DEF of those bytes with the README's lines and
        the check, in the user's language given; what the check said."""
        path = os.path.join(self.dir, "PELODRIN.DEF")
        with open(path, "wb") as f:
            f.write(original)
        for name, text in [("setup.el", SETUP), ("readme.el", readme_emacs_lines()), ("check.el", CHECK)]:
            with open(os.path.join(self.dir, name), "w", encoding="utf-8") as f:
                f.write(text)
        env = {name: value for name, value in os.environ.items()
               if name not in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG")}
        env.update(language, PATH=os.path.dirname(DEFCHECK) + os.pathsep + os.environ.get("PATH", ""),
                   HOME=self.dir, EMACS_PACKAGES=PACKAGES)
        run = subprocess.run([EMACS, "--batch", "-Q", "-l", "setup.el"], cwd=self.dir, env=env,
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
        self.assertEqual(run.returncode, 0, run.stderr.decode(errors="replace"))
        with open(os.path.join(self.dir, "said.json"), encoding="utf-8") as f:
            return json.load(f)

    def test_findings_in_a_shift_jis_file_and_a_typed_line(self):
        original = (entry("あ" * 25, "12") + entry("日本語の設定", "1O")).encode("cp932")
        path = os.path.join(self.dir, "PELODRIN.DEF")
        said = self.run_emacs(original, {"LC_ALL": "C.UTF-8"})
        text_cut = ("eglot-warning", 'defcheck [text-cut]: entry 1, Text: "' + "あ" * 25
                    + '" is 50 bytes long, and only its first 40 are stored: "' + "あ" * 20 + '"; shorten the text to 40 bytes')
        letter_o = ("eglot-error", 'defcheck [letter-o-for-zero]: entry 2, Int1: "1O" is not an integer; '
                    'the letter O is not a zero: write "10"')

        def finding(start, end, kind):
            return [list(start), list(end), *kind]
        self.assertEqual(said, {
            "mode": "pelodrindef-mode", "coding": "japanese-cp932-unix", "managed": True,
            # Lines from 1, columns in characters from 0: the 21st character of line 1.
            "first": [finding((1, 20), (1, 25), text_cut), finding((8, 0), (8, 2), letter_o)],
            "typed": [finding((2, 20), (2, 25), text_cut), finding((9, 0), (9, 2), letter_o)],
        })
        with open(path, "rb") as f:
            self.assertEqual(f.read(), b";\r\n" + original)

    # eglot names no locale: the server's messages follow the user's language.
    def test_findings_in_japanese_where_the_users_language_is(self):
        said = self.run_emacs(entry("日本語の設定", "1O").encode("cp932"), {"LANG": "ja_JP.UTF-8"})
        self.assertEqual(said["first"], [[[2, 0], [2, 2], "eglot-error",
                                          'defcheck [letter-o-for-zero]: エントリ 1 の Int1: "1O" は整数ではありません。'
                                          '英字の O はゼロではありません。"10" と書いてください。']])


if __name__ == "__main__":
    unittest.main()

"""defcheck where a team keeps the files in git: --textconv (a CFG file as
the listing cfg2def writes, a DEF file in the terminal's character set),
the git diff and git log -p it gives with the README's .gitattributes and
git config lines, the pre-commit hooks of .pre-commit-hooks.yaml with the
real pre-commit on a scratch repository, and the GitHub Actions workflow
of docs/ci."""
import json
import os
import re
import shutil
import subprocess
import unittest

from harness import PROGRAMS, WINDOWS, ProgramTest, def_lines, entry

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
EMULATED = os.environ.get("TARGET_OS", "").startswith("linux-emulated") or WINDOWS
WORKFLOW = os.path.join(ROOT, "docs", "ci", "defcheck-github-actions.yml")
VALIDATOR = os.path.join(ROOT, "tests", "formats")

MUSIC = "音楽の設定".encode("cp932")
# Three entries; the second's Text is Shift-JIS.
CFG = entry(b"Start", int1=80, bool1=1) + entry(MUSIC, int1=64, bool1=1, bool2=1, int2=30) + entry(b"Quit", int1=-1)
CFG_LISTING = def_lines(b"Start", b"80", b"TRUE", b"FALSE", b"0", b"0",
                        MUSIC, b"64", b"TRUE", b"TRUE", b"30", b"0",
                        b"Quit", b"-1", b"FALSE", b"FALSE", b"0", b"0")
# The second entry's Bool1 made FALSE: its byte is 49 + 43.
CFG_FLAG_CHANGED = CFG[:92] + b"\x00" + CFG[93:]

# As the README gives them.
ATTRIBUTES = ["PELODRIN.CFG diff=pelodrin-cfg", "PELODRIN.DEF diff=pelodrin-def"]
CONFIG = [["diff.pelodrin-cfg.textconv", "defcheck --textconv --cfg"],
          ["diff.pelodrin-def.textconv", "defcheck --textconv --def"]]

with open(os.path.join(ROOT, "docs", "team.md"), encoding="utf-8") as readme:
    README = readme.read()

LETTER_O = def_lines(b"Entry 1", b"1", b"TRUE", b"FALSE", b"-1", b"300",
                     b"Entry 2", b"3O", b"TRUE", b"FALSE", b"-1", b"300")


def changed_lines(diff):
    """The lines a diff takes out and puts in, without the file headers."""
    return [line for line in diff.split(b"\n")
            if line[:1] in (b"-", b"+") and not line.startswith((b"---", b"+++"))]


class TextconvTest(ProgramTest):
    def textconv(self, args, locale="C"):
        env = {**os.environ, "LC_ALL": locale}
        return self.run_program("defcheck", args=["--textconv", *args], env=env, stderr=subprocess.PIPE)

    def test_a_cfg_file_as_cfg2def_lists_it(self):
        """Here and under Wine alike: cfg2def's own listing, byte for byte."""
        self.put("PELODRIN.CFG", CFG)
        self.assertEqual(self.textconv(["PELODRIN.CFG"]), (0, CFG_LISTING, b""))
        self.assertEqual(self.run_program("cfg2def")[0], 0)
        self.assertEqual(self.get("PELODRIN.DEF"), CFG_LISTING)
        self.put("other.bin", CFG)
        self.assertEqual(self.textconv(["--cfg", "other.bin"]), (0, CFG_LISTING, b""))
        self.assertEqual(self.files(), ["PELODRIN.CFG", "PELODRIN.DEF", "other.bin"])

    def test_what_no_whole_entry_holds_is_a_comment_line(self):
        self.put("PELODRIN.CFG", CFG[:49 + 10])
        self.assertEqual(self.textconv(["PELODRIN.CFG"]),
                         (0, CFG_LISTING[:CFG_LISTING.index(MUSIC)]
                          + b"; the last 10 bytes of the file make no whole entry: cfg2def stops here with error 100\r\n", b""))
        self.put("PELODRIN.CFG", b"")
        self.assertEqual(self.textconv(["PELODRIN.CFG"]), (0, b"", b""))

    def test_a_def_file_as_it_is_where_the_terminal_is_not_utf8(self):
        data = CFG_LISTING + b"; \x82\xa0 \x82"
        self.put("PELODRIN.DEF", data)
        self.assertEqual(self.textconv(["PELODRIN.DEF"]), (0, data, b""))

    def test_a_file_that_cannot_be_read(self):
        status, out, err = self.textconv(["missing.cfg"])
        self.assertEqual((status, out), (2, b""))
        self.assertTrue(err.startswith(b"defcheck: missing.cfg: "), err)

    @unittest.skipIf(WINDOWS, "the locale is a POSIX matter")
    def test_shift_jis_in_utf8_on_a_utf8_terminal(self):
        self.put("PELODRIN.CFG", CFG)
        listing = CFG_LISTING.decode("cp932").encode("utf-8")
        self.assertEqual(self.textconv(["PELODRIN.CFG"], "C.UTF-8"), (0, listing, b""))
        # A lead byte at the end and one before a byte no character has there stay as they are.
        self.put("PELODRIN.DEF", CFG_LISTING + b"; \x82\x20\x82")
        self.assertEqual(self.textconv(["PELODRIN.DEF"], "C.UTF-8"), (0, listing + b"; \x82\x20\x82", b""))
        # A character across the 64 KiB blocks the file is read in.
        padding = b";" + b"x" * (65536 - 1 - 3) + b"\r\n"
        self.put("PELODRIN.DEF", padding + MUSIC)
        self.assertEqual(self.textconv(["PELODRIN.DEF"], "C.UTF-8")[1], padding + "音楽の設定".encode("utf-8"))
        # A DEF file in UTF-8 already is shown as it is.
        utf8 = CFG_LISTING.decode("cp932").encode("utf-8")
        self.put("PELODRIN.DEF", utf8)
        self.assertEqual(self.textconv(["PELODRIN.DEF"], "C.UTF-8"), (0, utf8, b""))


class GitRepository(ProgramTest):
    """A scratch repository, and git run in it with its own settings only."""

    def setUp(self):
        super().setUp()
        self.home = self.path("home")
        os.mkdir(self.home)
        self.repo = self.path("repo")
        os.mkdir(self.repo)
        programs = os.path.dirname(os.path.abspath(PROGRAMS["defcheck"]))
        self.env = {**os.environ, "HOME": self.home, "GIT_CONFIG_NOSYSTEM": "1", "LC_ALL": "C.UTF-8",
                    "PATH": programs + os.pathsep + os.environ["PATH"], "PRE_COMMIT_HOME": self.path("cache"),
                    "GIT_AUTHOR_NAME": "A", "GIT_AUTHOR_EMAIL": "a@example.invalid",
                    "GIT_COMMITTER_NAME": "A", "GIT_COMMITTER_EMAIL": "a@example.invalid"}
        self.git("init", "-q", "-b", "main")

    def git(self, *args, cwd=None, check=True):
        done = subprocess.run(["git", *args], cwd=cwd or self.repo, env=self.env, capture_output=True, timeout=120)
        if check:
            self.assertEqual(done.returncode, 0, done.stderr)
        return done

    def write(self, name, data, folder=None):
        with open(os.path.join(folder or self.repo, name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(os.path.join(self.repo, name), "rb") as f:
            return f.read()


@unittest.skipIf(EMULATED or not shutil.which("git"), "git runs the host's programs")
class GitTest(GitRepository):
    def test_the_readme_gives_these_lines(self):
        for line in ATTRIBUTES:
            self.assertIn("    " + line + "\n", README)
        for key, value in CONFIG:
            self.assertIn(f'    git config {key} "{value}"\n', README)

    def test_git_diff_of_a_cfg_shows_the_flag_that_changed(self):
        self.write(".gitattributes", "".join(line + "\n" for line in ATTRIBUTES).encode())
        for key, value in CONFIG:
            self.git("config", key, value)
        self.write("PELODRIN.CFG", CFG)
        self.git("add", ".")
        self.git("commit", "-q", "-m", "three entries")
        self.write("PELODRIN.CFG", CFG_FLAG_CHANGED)
        # The working tree against the index, then the commits.
        diff = self.git("diff", "--", "PELODRIN.CFG").stdout
        self.assertEqual(changed_lines(diff), [b"-TRUE\r", b"+FALSE\r"], diff)
        self.git("commit", "-q", "-a", "-m", "entry 2 not shown")
        self.assertEqual(changed_lines(self.git("diff", "HEAD~1", "HEAD").stdout), [b"-TRUE\r", b"+FALSE\r"])
        log = self.git("log", "-p", "-1", "--format=%s").stdout
        self.assertEqual(changed_lines(log), [b"-TRUE\r", b"+FALSE\r"], log)
        # Without the attributes, git has only the bytes.
        os.remove(os.path.join(self.repo, ".gitattributes"))
        self.assertIn(b"Binary files", self.git("diff", "HEAD~1", "HEAD", "--", "PELODRIN.CFG").stdout)

    def test_git_diff_of_a_def_shows_its_texts_in_utf8(self):
        self.write(".gitattributes", "".join(line + "\n" for line in ATTRIBUTES).encode())
        for key, value in CONFIG:
            self.git("config", key, value)
        self.write("PELODRIN.DEF", CFG_LISTING)
        self.git("add", ".")
        self.git("commit", "-q", "-m", "three entries")
        self.write("PELODRIN.DEF", CFG_LISTING.replace(MUSIC, "音楽の設定（MIDI）".encode("cp932")))
        diff = self.git("diff").stdout
        self.assertEqual(changed_lines(diff), ["-音楽の設定\r".encode(), "+音楽の設定（MIDI）\r".encode()], diff)


@unittest.skipIf(EMULATED or not shutil.which("pre-commit") or not shutil.which("git"),
                 "the real pre-commit and git run the host's defcheck")
class PreCommitTest(GitRepository):
    def hook_repository(self):
        """A repository of the hooks as .pre-commit-hooks.yaml gives them, and its commit."""
        hooks = self.path("hooks")
        os.mkdir(hooks)
        shutil.copy(os.path.join(ROOT, ".pre-commit-hooks.yaml"), hooks)
        self.git("init", "-q", "-b", "main", cwd=hooks)
        self.git("add", ".", cwd=hooks)
        self.git("commit", "-q", "-m", "hooks", cwd=hooks)
        return hooks, self.git("rev-parse", "HEAD", cwd=hooks).stdout.decode().strip()

    def configure(self, hooks, rev, ids):
        lines = ["repos:", f"- repo: {hooks}", f"  rev: {rev}", "  hooks:"] + [f"  - id: {hook}" for hook in ids]
        self.write(".pre-commit-config.yaml", ("\n".join(lines) + "\n").encode())
        self.git("add", ".pre-commit-config.yaml")

    def commit(self):
        """The exit status and what git and the hooks said (git gives a hook's output to standard error)."""
        done = self.git("commit", "-m", "entries", check=False)
        return done.returncode, done.stdout + done.stderr

    def test_a_commit_refused_then_mended_then_passed(self):
        hooks, rev = self.hook_repository()
        self.configure(hooks, rev, ["defcheck"])
        done = subprocess.run(["pre-commit", "install"], cwd=self.repo, env=self.env, capture_output=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        os.makedirs(os.path.join(self.repo, "config"))
        self.write("config/pelodrin.def", LETTER_O)
        self.write("notes.txt", b"3O\n")
        self.git("add", ".")
        status, refused = self.commit()
        self.assertEqual(status, 1, refused)
        self.assertIn(b'config/pelodrin.def:8:1: error: entry 2, Int1: "3O" is not an integer; the letter O is not a zero:'
                      b' write "30" [letter-o-for-zero]', refused)
        self.assertNotIn(b"notes.txt", refused)
        self.assertEqual(self.git("rev-list", "--all", check=False).stdout, b"")
        # The mending hook first: it mends, and the commit is refused as the file changed.
        self.configure(hooks, rev, ["defcheck-fix", "defcheck"])
        status, mended = self.commit()
        self.assertEqual(status, 1, mended)
        self.assertIn(b"config/pelodrin.def:8:1: fixed:", mended)
        self.assertIn(b"files were modified by this hook", mended)
        self.assertEqual(self.read("config/pelodrin.def"), LETTER_O.replace(b"3O", b"30"))
        self.assertEqual(self.read("config/pelodrin.def.bak"), LETTER_O)
        self.git("add", "config/pelodrin.def")
        status, passed = self.commit()
        self.assertEqual(status, 0, passed)
        self.assertRegex(passed, rb"defcheck\.+Passed")
        self.assertEqual(self.git("show", "HEAD:config/pelodrin.def").stdout, LETTER_O.replace(b"3O", b"30"))


class WorkflowTest(ProgramTest):
    """The workflow parses, the README shows it whole, and what its steps
    run prints what GitHub reads: workflow commands, a SARIF log."""

    def workflow(self):
        import yaml
        with open(WORKFLOW, encoding="utf-8") as f:
            return f.read(), yaml.safe_load(f.seek(0) or f)

    def steps(self, document, job):
        return document["jobs"][job]["steps"]

    def test_the_readme_shows_the_workflow(self):
        text, _ = self.workflow()
        block = "".join("    " + line if line.strip() else line for line in text.splitlines(True))
        self.assertIn(block, README)

    def test_the_workflow_parses_as_github_reads_it(self):
        _, document = self.workflow()
        # YAML 1.1 reads the key "on" as true; GitHub reads it as "on".
        self.assertEqual(document.get("on", document.get(True)), ["push", "pull_request"])
        runs = [step.get("run", "") for job in document["jobs"] for step in self.steps(document, job)]
        self.assertIn("defcheck --format=github PELODRIN.DEF PELODRIN.CFG", runs)
        upload = next(step for step in self.steps(document, "code-scanning") if "uses" in step
                      and step["uses"].startswith("github/codeql-action/upload-sarif@"))
        sarif = next(run for run in runs if "--format=sarif" in run)
        self.assertTrue(sarif.split("||")[0].strip().endswith("> " + upload["with"]["sarif_file"]), sarif)
        self.assertEqual(document["jobs"]["code-scanning"]["permissions"]["security-events"], "write")

    @unittest.skipIf(EMULATED, "the steps run in bash with the host's defcheck")
    def test_the_steps_print_what_github_reads(self):
        _, document = self.workflow()
        self.put("PELODRIN.DEF", LETTER_O)
        self.put("PELODRIN.CFG", CFG[:60])
        env = {**os.environ, "LC_ALL": "C.UTF-8",
               "PATH": os.path.dirname(os.path.abspath(PROGRAMS["defcheck"])) + os.pathsep + os.environ["PATH"]}
        for job in document["jobs"]:
            for step in self.steps(document, job):
                run = step.get("run", "")
                if not run.startswith("defcheck"):
                    continue
                done = subprocess.run(["bash", "-e", "-c", run], cwd=self.dir, env=env, capture_output=True, timeout=60)
                if "--format=github" in run:
                    self.assertEqual(done.returncode, 1)
                    lines = done.stdout.decode().splitlines()
                    commands = [line for line in lines if line.startswith("::")]
                    self.assertEqual(commands, [
                        '::error file=PELODRIN.DEF,line=8,col=1,title=letter-o-for-zero::entry 2, Int1: "3O" is not an'
                        ' integer; the letter O is not a zero: write "30"',
                        "::error file=PELODRIN.CFG,line=2,col=49,title=cfg-partial-entry::" + commands[1].split("::", 2)[2]])
                    for line in commands:
                        self.assertRegex(line, r"^::(error|warning|notice) file=[^,:]+(,(line|col|title)=[^,:]*)*::[^\r\n]*$")
                    self.assertEqual([line for line in lines if not line.startswith("::")], [
                        "PELODRIN.DEF: 2 entries, 1 error, 0 warnings; 1 can be mended with --fix",
                        "PELODRIN.CFG: 1 entry, 1 error, 0 warnings"])
                else:
                    self.assertEqual(done.returncode, 0, done.stderr)
                    with open(self.path("defcheck.sarif"), encoding="utf-8") as f:
                        log = json.load(f)
                    self.assertEqual([r["ruleId"] for r in log["runs"][0]["results"]], ["letter-o-for-zero", "cfg-partial-entry"])
                    if os.path.isdir(os.path.join(VALIDATOR, "node_modules", "ajv")):
                        checked = subprocess.run(["node", os.path.join(VALIDATOR, "validate.mjs"),
                                                  os.path.join(VALIDATOR, "sarif-schema-2.1.0.json"), self.path("defcheck.sarif")],
                                                 capture_output=True, text=True, timeout=60)
                        self.assertEqual(checked.returncode, 0, checked.stderr)


if __name__ == "__main__":
    unittest.main()

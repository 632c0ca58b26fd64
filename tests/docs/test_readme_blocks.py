"""Every shell block of a README, pasted alone into bash where the user's files
already are, keeps them: run in a folder that holds a commented PELODRIN.DEF
(with the CFG made from it, and files of the names the blocks use), with a
home that already has ~/pelodrin-try, each block leaves every one of those
files byte for byte as it was. PELODRIN.CFG alone may be replaced: making it
from the DEF is what def2cfg is for. The blocks also do their job where
nothing is in the way."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

README = os.environ.get("README", "")
PROGRAMS = os.environ.get("PROGRAM_DIR", "")
EXAMPLES = os.environ.get("EXAMPLES", "")

# The first words of the READMEs' shell lines; a block that starts otherwise is
# output, a DEF, an editor's settings or another shell's transcript.
SHELL_WORDS = {"cmake", "mkdir", "cd", "cp", "def2cfg", "cfg2def", "defcheck", "npm", "code", "dpkg", "(cd",
               "python3", "sed", "export", "editors/vscode/scripts/package.sh"}
USERS_COMMENT = b"; my own notes: the second entry is the one the menu shows first\r\n"
OTHER_FILES = {"message.txt": b"my message\n", "before.cfg": b"my copy\n"}


def blocks(readme):
    """The text of every indented block, as it would be pasted."""
    found = []
    for block in re.findall(r"(?:^|\n)\n((?:    .*\n|\n(?=    ))+)", readme):
        found.append("\n".join(line[4:] for line in block.rstrip("\n").split("\n")))
    return found


def with_documents(path):
    """The README's text followed by that of every document of its language
    under docs/ that it links to, where the rest of its blocks are."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    language = re.search(r"(\.\w+)?\.md$", os.path.basename(path)).group(1) or ""
    linked = re.findall(r"\]\((docs/[\w-]+" + re.escape(language) + r"\.md)[#)]", text)
    for name in dict.fromkeys(linked):
        with open(os.path.join(os.path.dirname(path), name), encoding="utf-8") as f:
            text += "\n" + f.read()
    return text


def shell_script(block):
    """What pasting the block runs in bash, or None for a block of no shell."""
    lines = block.split("\n")
    if lines[0].startswith("$ "):
        return "\n".join(line[2:] for line in lines if line.startswith("$ ")) + "\n"
    if lines[0].split(" ")[0] in SHELL_WORDS:
        return block + "\n"
    return None


def snapshot(top):
    """Every file under top but a CFG, with its bytes."""
    files = {}
    for folder, _, names in os.walk(top):
        for name in names:
            path = os.path.join(folder, name)
            if name.upper() != "PELODRIN.CFG" and not os.path.islink(path) and os.path.isfile(path):
                with open(path, "rb") as f:
                    files[path] = f.read()
    return files


@unittest.skipUnless(README and PROGRAMS and EXAMPLES, "needs README, PROGRAM_DIR and EXAMPLES")
class ReadmeBlocksTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="pelodrin-blocks-")
        # The programs as installed, with the example where the install puts it.
        self.prefix = os.path.join(self.dir, "prefix")
        os.makedirs(os.path.join(self.prefix, "bin"))
        for program in ("def2cfg", "cfg2def", "defcheck"):
            os.symlink(os.path.join(PROGRAMS, program), os.path.join(self.prefix, "bin", program))
        shutil.copytree(EXAMPLES, os.path.join(self.prefix, "share", "doc", "pelodrin-tools", "examples"))
        with open(os.path.join(EXAMPLES, "PELODRIN.DEF"), "rb") as f:
            self.users_def = USERS_COMMENT + f.read()
        self.scripts = [s for s in map(shell_script, blocks(with_documents(README))) if s]
        self.assertGreater(len(self.scripts), 10)
        self.runs = 0

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def fresh(self):
        """A new folder of the user's and a new home, each with their files."""
        self.runs += 1
        run = os.path.join(self.dir, "run%d" % self.runs)
        for folder in ("user", "home", "tmp"):
            os.makedirs(os.path.join(run, folder))
        return run

    def put_users_files(self, folder, def_name="PELODRIN.DEF"):
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, def_name), "wb") as f:
            f.write(self.users_def)
        for name, data in OTHER_FILES.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        subprocess.run([os.path.join(PROGRAMS, "def2cfg")], cwd=folder, stdout=subprocess.DEVNULL, check=True)

    def paste(self, script, run):
        env = {"PATH": os.path.join(self.prefix, "bin") + ":/usr/bin:/bin", "HOME": os.path.join(run, "home"),
               "TMPDIR": os.path.join(run, "tmp"), "EDITOR": "true", "LC_ALL": "C.UTF-8",
               "NPM_CONFIG_UPDATE_NOTIFIER": "false", "NPM_CONFIG_OFFLINE": "true"}
        return subprocess.run(["bash", "--noprofile", "--norc"], input=script.encode(), cwd=os.path.join(run, "user"),
                              env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)

    def test_every_block_keeps_the_users_files(self):
        # The user's folder plain, as a checkout's top (so that the steps that
        # need one run on), and with the DEF file's name in lower case.
        for kind in ("folder", "checkout", "lower-case name"):
            for script in self.scripts:
                with self.subTest(kind=kind, block=script):
                    run = self.fresh()
                    user = os.path.join(run, "user")
                    self.put_users_files(user, "pelodrin.def" if kind == "lower-case name" else "PELODRIN.DEF")
                    self.put_users_files(os.path.join(run, "home", "pelodrin-try"))
                    if kind == "checkout":
                        os.makedirs(os.path.join(user, "build"))
                        os.symlink(PROGRAMS, os.path.join(user, "build", "default"))
                        shutil.copytree(EXAMPLES, os.path.join(user, "examples"))
                    before = snapshot(run)
                    output = self.paste(script, run).stdout.decode("utf-8", "replace")
                    after = snapshot(run)
                    for path, data in before.items():
                        self.assertEqual(after.get(path), data, "%s changed; the block printed:\n%s" % (path, output))

    def test_the_try_out_makes_its_folder(self):
        (script,) = [s for s in self.scripts if "~/pelodrin-try" in s]
        run = self.fresh()
        self.paste(script, run)
        folder = os.path.join(run, "home", "pelodrin-try")
        self.assertEqual(sorted(os.listdir(folder)), ["PELODRIN.CFG", "PELODRIN.DEF"])

    def test_the_checked_listing_lists_a_cfg_where_no_def_is(self):
        (script,) = [s for s in self.scripts if "cfg2def" in s and "grep" in s]
        run = self.fresh()
        user = os.path.join(run, "user")
        self.put_users_files(user)
        os.remove(os.path.join(user, "PELODRIN.DEF"))
        self.paste(script, run)
        self.assertTrue(os.path.isfile(os.path.join(user, "PELODRIN.DEF")))


def anchor(heading):
    """The link a heading gets: lower case, no punctuation but hyphens, a hyphen for each space."""
    return re.sub(r"[^\w\- ]", "", heading.lower()).replace(" ", "-")


@unittest.skipUnless(README, "needs README")
class ContentsTest(unittest.TestCase):
    def test_the_contents_link_every_section_in_order(self):
        with open(README, encoding="utf-8") as f:
            text = f.read()
        if "\n## Contents\n" not in text:
            self.skipTest("this README has no contents")
        listed, rest = text.split("\n## Contents\n", 1)[1].split("\n## ", 1)
        links = re.findall(r"^ *- \[(.*)\]\(#(.*)\)$", listed, re.MULTILINE)
        headings = re.findall(r"^##(#?) (.*)$", "## " + rest, re.MULTILINE)
        self.assertEqual(links, [(title, anchor(title)) for _, title in headings])


if __name__ == "__main__":
    unittest.main()

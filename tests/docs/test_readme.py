"""The README's walk-through, run as written: every block after a line
<!-- walk-through --> is a transcript of `$ ` commands, each followed by the
lines it prints. The blocks run in order in one bash, starting in a folder
that holds the checkout's examples and, as build/default, the built
programs; each command must print exactly the lines shown."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

README = os.environ.get("README", "")
PROGRAMS = os.environ.get("PROGRAM_DIR", "")
EXAMPLES = os.environ.get("EXAMPLES", "")

MARK = re.compile(r"^<!-- walk-through -->$", re.MULTILINE)
STEP = "--- next step of the walk-through ---"


def steps(readme):
    """The (command, output lines) of every marked block, in order."""
    found = []
    for block in MARK.split(readme)[1:]:
        body = re.match(r"\n\n((?:    .*\n|\n)+)", block)
        for line in body.group(1).rstrip("\n").split("\n"):
            line = line[4:]
            if line.startswith("$ "):
                found.append((line[2:], []))
            else:
                found[-1][1].append(line)
    return found


@unittest.skipUnless(README and PROGRAMS and EXAMPLES, "needs README, PROGRAM_DIR and EXAMPLES")
class WalkThroughTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="pelodrin-readme-")
        self.start = os.path.join(self.dir, "checkout")
        os.makedirs(os.path.join(self.start, "build"))
        os.symlink(PROGRAMS, os.path.join(self.start, "build", "default"))
        shutil.copytree(EXAMPLES, os.path.join(self.start, "examples"))

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_every_step_prints_what_the_readme_shows(self):
        with open(README, encoding="utf-8") as f:
            walk = steps(f.read())
        self.assertGreater(len(walk), 10)
        # The mark between two steps keeps the exit status of the step before.
        script = "".join("status=$?; echo '%s'; (exit $status)\n%s\n" % (STEP, command) for command, _ in walk)
        env = dict(os.environ, LC_ALL="C.UTF-8", TMPDIR=self.dir)
        run = subprocess.run(["bash", "--noprofile", "--norc"], input=script.encode(), cwd=self.start, env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        # A terminal shows the CR of a CR LF line end as nothing.
        printed = run.stdout.replace(b"\r\n", b"\n").decode("utf-8", "replace").split(STEP + "\n")
        self.assertEqual(printed[0], "")
        self.assertEqual(len(printed) - 1, len(walk))
        for (command, shown), output in zip(walk, printed[1:]):
            with self.subTest(command=command):
                self.assertEqual(output.splitlines(), shown)


if __name__ == "__main__":
    unittest.main()

"""The presets' test runs fail when they find no test: every workflow preset
of CMakePresets.json, run on a project that defines none (the project's
toolchain files stand empty), must end in failure after its test step."""
import json
import os
import shutil
import subprocess
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")

NO_TESTS = """cmake_minimum_required(VERSION 3.25)
project(no_tests NONE)
include(CTest)
"""


class PresetsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="pelodrin-presets-")
        shutil.copy(os.path.join(ROOT, "CMakePresets.json"), self.dir)
        os.makedirs(os.path.join(self.dir, "cmake"))
        for name in os.listdir(os.path.join(ROOT, "cmake")):
            if name.endswith(".cmake"):
                open(os.path.join(self.dir, "cmake", name), "w").close()
        with open(os.path.join(self.dir, "CMakeLists.txt"), "w") as f:
            f.write(NO_TESTS)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_a_workflow_that_runs_no_test_fails(self):
        with open(os.path.join(self.dir, "CMakePresets.json")) as f:
            workflows = [preset["name"] for preset in json.load(f)["workflowPresets"]]
        self.assertIn("default", workflows)
        for name in workflows:
            with self.subTest(name):
                run = subprocess.run([CMAKE, "--workflow", "--preset", name], cwd=self.dir,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
                out = run.stdout.decode("utf-8", "replace")
                self.assertNotEqual(run.returncode, 0, out)
                self.assertIn("No tests were found", out)


if __name__ == "__main__":
    unittest.main()

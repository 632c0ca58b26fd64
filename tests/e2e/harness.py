"""Runs the built programs for real, each in a fresh temporary directory."""
import atexit
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

PROGRAMS = {"def2cfg": os.environ.get("DEF2CFG", ""), "cfg2def": os.environ.get("CFG2DEF", ""),
            "defcheck": os.environ.get("DEFCHECK", "")}
# A command the programs run under, such as valgrind.
WRAPPER = os.environ.get("PROGRAM_WRAPPER", "").split()

MISSING = b" \x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81\x49\r\n"
FAULTY = b") \x82\xc9\x8c\xeb\x82\xe8\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb7\x81\x42\r\n"
CFG_DONE = b"PELODRIN.CFG Completed.\r\n"
DEF_DONE = b"PELODRIN.DEF Completed.\r\n"
NOBODY = 65534


def bad_value(line_no, line):
    return b"PELODRIN.DEF (" + str(line_no).encode() + FAULTY + line + b"\r\n"


def runtime_error(number, place):
    return b"Runtime error %03d at %s.\r\n" % (number, place.encode())


def entry(text=b"", int1=0, bool1=0, bool2=0, int2=0, int3=0, length=None, fill=b"\0"):
    """The 49 stored bytes of one entry."""
    length = len(text) if length is None else length
    storage = (text + fill * 40)[:40]
    def i16(v):
        return (v & 0xFFFF).to_bytes(2, "little")
    return bytes([length]) + storage + i16(int1) + bytes([bool1, bool2]) + i16(int2) + i16(int3)


def def_lines(*lines):
    return b"".join(line + b"\r\n" for line in lines)


AS_ROOT = hasattr(os, "geteuid") and os.geteuid() == 0
# The Windows build runs under Wine: file modes, other users, FIFOs and
# signals are POSIX matters, and Windows finds names in any letter case.
WINDOWS = os.environ.get("TARGET_OS") == "windows"


def values(i, text=None):
    """The six value lines of a valid entry, its text "Entry I" unless given."""
    return [b"Entry %d" % i if text is None else text, b"%d" % i, b"TRUE", b"FALSE", b"-1", b"300"]


def changed(i, field, value):
    """A valid entry's value lines with one of them (0 to 5) replaced."""
    lines = values(i)
    lines[field] = value
    return lines


def definition(*entries):
    """A DEF file of the entries' value lines."""
    return def_lines(*[line for lines in entries for line in lines])


def posix_only(reason):
    return unittest.skipIf(WINDOWS, "POSIX only: " + reason)


_COPIES = {}


def copy_for_everyone(path):
    """A copy of the program that another user can run: the build tree may
    sit in a folder only its owner can enter (a checkout in mktemp -d)."""
    if path not in _COPIES:
        folder = tempfile.mkdtemp(prefix="pelodrin-programs-")
        atexit.register(shutil.rmtree, folder, True)
        os.chmod(folder, 0o755)
        _COPIES[path] = shutil.copy2(path, os.path.join(folder, os.path.basename(path)))
        os.chmod(_COPIES[path], 0o755)
    return _COPIES[path]


class ProgramTest(unittest.TestCase):
    maxDiff = None
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="pelodrin-e2e-")
        os.chmod(self.dir, 0o777)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def put(self, name, data, mode=None):
        with open(self.path(name), "wb") as f:
            f.write(data)
        if mode is not None:
            os.chmod(self.path(name), mode)

    def get(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def files(self):
        return sorted(os.listdir(self.dir))

    def run_program(self, program, unprivileged=False, args=(), **kwargs):
        """Returns (exit status, standard output); stderr=PIPE adds standard error."""
        path = PROGRAMS[program]
        if unprivileged and AS_ROOT:
            kwargs.update(user=NOBODY, group=NOBODY, extra_groups=[])
            path = copy_for_everyone(path)
        done = subprocess.run([*WRAPPER, path, *args], cwd=self.dir,
                              stdin=kwargs.pop("stdin", subprocess.DEVNULL),
                              stdout=kwargs.pop("stdout", subprocess.PIPE), timeout=120, **kwargs)
        if kwargs.get("stderr") == subprocess.PIPE:
            return done.returncode, done.stdout, done.stderr
        return done.returncode, done.stdout

    def expect(self, program, status, stdout, **kwargs):
        self.assertEqual(self.run_program(program, **kwargs), (status, stdout))

    def interrupt_mid_run(self, program, output):
        """Starts a long run, sends SIGINT once its output has grown; returns (status, stdout)."""
        proc = subprocess.Popen([*WRAPPER, PROGRAMS[program]], cwd=self.dir, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE)
        deadline = time.monotonic() + 60
        while proc.poll() is None and time.monotonic() < deadline:
            if os.path.exists(self.path(output)) and os.path.getsize(self.path(output)) > 0:
                break
            time.sleep(0.001)
        proc.send_signal(signal.SIGINT)
        out, _ = proc.communicate(timeout=60)
        return proc.returncode, out

    def wait_until_blocked(self, proc, done):
        """Waits until done() holds and the process sleeps in a call, twice in a row."""
        deadline = time.monotonic() + 60
        settled = 0
        while settled < 2 and time.monotonic() < deadline:
            time.sleep(0.05)
            with open(f"/proc/{proc.pid}/stat") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
            settled = settled + 1 if state == "S" and done() else 0
        self.assertEqual(settled, 2, "the program should be waiting")

    def interrupt_while_blocked(self, program):
        """Starts the program, lets it block, sends SIGINT; returns (status, stdout)."""
        settle = 3.0 if WRAPPER else 0.3
        proc = subprocess.Popen([*WRAPPER, PROGRAMS[program]], cwd=self.dir, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE)
        time.sleep(settle)
        self.assertIsNone(proc.poll(), "the program should still be waiting")
        proc.send_signal(signal.SIGINT)
        out, _ = proc.communicate(timeout=30)
        return proc.returncode, out

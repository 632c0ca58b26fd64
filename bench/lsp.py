#!/usr/bin/env python3
"""Times defcheck --lsp through its protocol, as an editor drives it.

A small client speaks the framing on the server's standard input and output:
it opens a document generated as bench/run.py generates DEF files, then
sends the whole text again as a didChange and waits for its
publishDiagnostics, run after run. That time is set beside defcheck
checking the same text as a file, paired run by run. Peak RSS is the
server's over the whole session (/usr/bin/time -f %M), beside the size of the
document. The 20-entry document shows the round trip a keystroke costs.
On the 200,000-entry document a didChange of 200 ranges spread over it (a
digit of a value line retyped in each) is set beside one of the whole text,
paired run by run: the ranges cost what they touch. On the 100,000-entry
document the inlay hints of the 60 lines an editor shows, in the middle of
the text, are asked after each didChange as an editor asks them: that
round trip is set beside the didChange alone, paired run by run.
Usage: bench/lsp.py [--runs N] [--build DIR]; bench/run.py prints the same rows.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from workload import generate, run

SIZES = [20, 100000]
RANGES_ENTRIES, RANGES = 200000, 200
HINT_LINES = 60
URI = "file:///bench/PELODRIN.DEF"


class Client:
    """A language client on a server process's pipes."""

    def __init__(self, argv, log):
        self.process = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log)
        self.next_id = 0

    @staticmethod
    def frame(message):
        body = json.dumps({"jsonrpc": "2.0", **message}, ensure_ascii=False, separators=(",", ":")).encode()
        return b"Content-Length: %d\r\n\r\n" % len(body) + body

    def send(self, message):
        self.send_frame(self.frame(message))

    def send_frame(self, frame):
        self.process.stdin.write(frame)
        self.process.stdin.flush()

    def receive(self):
        length = None
        while True:
            line = self.process.stdout.readline()
            if not line:
                sys.exit("defcheck --lsp ended in the middle of the session")
            if line in (b"\r\n", b"\n"):
                break
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-length":
                length = int(value)
        return json.loads(self.process.stdout.read(length))

    def request(self, method, params=None):
        self.next_id += 1
        self.send({"id": self.next_id, "method": method, "params": params or {}})
        while True:
            message = self.receive()
            if message.get("id") == self.next_id:
                return message

    def diagnostics(self, version):
        """Waits for the publishDiagnostics of that version of the document."""
        while True:
            message = self.receive()
            params = message.get("params", {})
            if message.get("method") == "textDocument/publishDiagnostics" and params.get("version") == version:
                return params["diagnostics"]

    def finish(self):
        self.request("shutdown")
        self.send({"method": "exit"})
        self.process.stdin.close()
        status = self.process.wait()
        if status != 0:
            sys.exit(f"defcheck --lsp ended with status {status}")


def measure(defcheck, count, runs):
    """Median seconds of the round trip and of defcheck on the file, the peak
    RSS in KiB of the server and of defcheck, and the DEF's size in bytes."""
    definition, _ = generate(count)
    text = definition.decode("cp932")
    work = tempfile.mkdtemp(prefix="pelodrin-bench-lsp-")
    with open(os.path.join(work, "PELODRIN.DEF"), "wb") as f:
        f.write(definition)
    report = os.path.join(work, "rss")
    with open(os.path.join(work, "log"), "wb") as log:
        client = Client(["/usr/bin/time", "-o", report, "-f", "%M", defcheck, "--lsp", "--stdio"], log)
        open_generated(client, text)
        round_trips, file_runs, file_peak = [], [], 0
        for version in range(2, runs + 2):
            # An editor has its message made before it sends it: the clock
            # runs from the first byte sent to the last received.
            frame = client.frame({"method": "textDocument/didChange", "params": {
                "textDocument": {"uri": URI, "version": version}, "contentChanges": [{"text": text}]}})
            start = time.perf_counter()
            client.send_frame(frame)
            client.diagnostics(version)
            round_trips.append(time.perf_counter() - start)
            seconds, kib = run([defcheck], work)
            file_runs.append(seconds)
            file_peak = max(file_peak, kib)
        client.finish()
    with open(report) as f:
        peak = int(f.read().split()[-1])
    shutil.rmtree(work)
    return statistics.median(round_trips), statistics.median(file_runs), peak, file_peak, len(definition)


def open_generated(client, text):
    client.request("initialize", {"processId": None, "rootUri": None, "capabilities": {}})
    client.send({"method": "initialized", "params": {}})
    client.send({"method": "textDocument/didOpen", "params": {"textDocument": {
        "uri": URI, "languageId": "pelodrindef", "version": 1, "text": text}}})
    if client.diagnostics(1):
        sys.exit("the generated document has findings")


def retyped_digits(text, count):
    """Ranges, first to last, each over the first digit of a value line
    spread evenly through the text, with that digit as their text."""
    lines = text.split("\r\n")
    numbers = [at for at, line in enumerate(lines) if line[:1].isdigit()]
    step = len(numbers) // count
    return [{"range": {"start": {"line": at, "character": 0}, "end": {"line": at, "character": 1}}, "text": lines[at][0]}
            for at in numbers[::step][:count]]


def measure_ranges(defcheck, runs):
    """Median seconds of a didChange of the whole text and of one of the
    ranges, on the document of RANGES_ENTRIES entries."""
    definition, _ = generate(RANGES_ENTRIES)
    text = definition.decode("cp932")
    changes = retyped_digits(text, RANGES)
    with open(os.devnull, "wb") as log:
        client = Client([defcheck, "--lsp", "--stdio"], log)
        open_generated(client, text)
        whole, ranged = [], []
        for run_no in range(runs):
            version = 2 + 2 * run_no
            for times, contents, at in ((whole, [{"text": text}], version), (ranged, changes, version + 1)):
                frame = client.frame({"method": "textDocument/didChange", "params": {
                    "textDocument": {"uri": URI, "version": at}, "contentChanges": contents}})
                start = time.perf_counter()
                client.send_frame(frame)
                if client.diagnostics(at):
                    sys.exit("the retyped digits made findings")
                times.append(time.perf_counter() - start)
        client.finish()
    return statistics.median(whole), statistics.median(ranged), len(definition)


def visible_range(line, count=HINT_LINES):
    return {"start": {"line": line, "character": 0}, "end": {"line": line + count, "character": 0}}


def measure_hints(defcheck, runs):
    """Median seconds of a didChange alone, of a didChange with the inlay
    hints of the visible lines asked after it, and of the hints alone."""
    definition, _ = generate(max(SIZES))
    text = definition.decode("cp932")
    middle = text.count("\r\n") // 2
    with open(os.devnull, "wb") as log:
        client = Client([defcheck, "--lsp", "--stdio"], log)
        open_generated(client, text)
        alone, with_hints, hints = [], [], []
        for run_no in range(runs):
            for times, asks, version in ((alone, False, 2 + 2 * run_no), (with_hints, True, 3 + 2 * run_no)):
                frame = client.frame({"method": "textDocument/didChange", "params": {
                    "textDocument": {"uri": URI, "version": version}, "contentChanges": [{"text": text}]}})
                start = time.perf_counter()
                client.send_frame(frame)
                client.diagnostics(version)
                if asks:
                    asked = time.perf_counter()
                    answer = client.request("textDocument/inlayHint", {"textDocument": {"uri": URI}, "range": visible_range(middle)})
                    hints.append(time.perf_counter() - asked)
                    if len(answer.get("result", [])) < HINT_LINES // 2:
                        sys.exit("the visible lines have no hints")
                times.append(time.perf_counter() - start)
        client.finish()
    return statistics.median(alone), statistics.median(with_hints), statistics.median(hints), len(definition)


def rows(build, runs):
    """The table's rows and the targets' lines."""
    defcheck = os.path.abspath(os.path.join(build, "defcheck"))
    lines, targets = [], []
    for count in SIZES:
        trip, file_time, peak, file_peak, size = measure(defcheck, count, runs)
        lines.append("| %d | %.1f | | defcheck (the same DEF as a file) | %.2f | %d | |" % (
            count, size / 1e6, file_time * 1000, file_peak))
        ratio = "%.2f x defcheck" % (trip / file_time)
        if count == max(SIZES):
            ratio += ", peak RSS %.1f x the DEF" % (peak * 1024 / size)
        lines.append("| %d | %.1f | | defcheck --lsp (didChange to diagnostics) | %.2f | %d | %s |" % (
            count, size / 1e6, trip * 1000, peak, ratio))
        if count == max(SIZES):
            targets.append((f"defcheck --lsp <= 2 x defcheck (at {count} entries)", trip <= 2 * file_time))
            targets.append((f"defcheck --lsp peak RSS <= 4 x the DEF (at {count} entries)", peak * 1024 <= 4 * size))
        if count == min(SIZES):
            targets.append((f"defcheck --lsp round trip < 16 ms (at {count} entries)", trip < 0.016))
    whole, ranged, size = measure_ranges(defcheck, runs)
    lines.append("| %d | %.1f | | defcheck --lsp (didChange of the whole text) | %.2f | | |" % (
        RANGES_ENTRIES, size / 1e6, whole * 1000))
    lines.append("| %d | %.1f | | defcheck --lsp (didChange of %d ranges) | %.2f | | %.2f x the whole text |" % (
        RANGES_ENTRIES, size / 1e6, RANGES, ranged * 1000, ranged / whole))
    targets.append((f"defcheck --lsp {RANGES} ranges <= 1 x the whole text (at {RANGES_ENTRIES} entries)", ranged <= whole))
    alone, with_hints, hints, size = measure_hints(defcheck, runs)
    count = max(SIZES)
    lines.append("| %d | %.1f | | defcheck --lsp (inlayHint of %d visible lines) | %.2f | | |" % (
        count, size / 1e6, HINT_LINES, hints * 1000))
    lines.append("| %d | %.1f | | defcheck --lsp (didChange, then inlayHint of %d visible lines) | %.2f | | %.2f x didChange alone |" % (
        count, size / 1e6, HINT_LINES, with_hints * 1000, with_hints / alone))
    targets.append((f"defcheck --lsp inlay hints of {HINT_LINES} lines <= 1 ms, 1.05 x didChange alone (at {count} entries)",
                    hints <= 0.001 and with_hints <= 1.05 * alone))
    return lines, targets


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(here, "..", "build", "default"))
    parser.add_argument("--runs", type=int, default=11)
    args = parser.parse_args()
    lines, targets = rows(args.build, args.runs)
    print("| entries | DEF MB | CFG MB | program | median ms | peak RSS KiB | ratios |")
    print("|---:|---:|---:|---|---:|---:|---|")
    print("\n".join(lines))
    for name, met in targets:
        print(f"{'met' if met else 'MISSED'}: {name}")


if __name__ == "__main__":
    main()

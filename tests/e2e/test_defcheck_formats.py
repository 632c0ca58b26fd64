"""defcheck --format=json|sarif|github: a table of files through each format,
each compared field by field with the GNU lines of the same run (the same
findings in the same order, places, severities, messages, codes and
summaries, in both languages), the same exit status; the JSON output held to
the schema in docs/ and the SARIF output to SARIF 2.1.0's, where the
validator's npm packages are installed (npm ci --prefix tests/formats)."""
import json
import os
import re
import subprocess
import tempfile
import unittest
from urllib.parse import unquote

from harness import WINDOWS, ProgramTest, changed, def_lines, definition, entry, values

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
VALIDATOR = os.path.join(ROOT, "tests", "formats")
FINDINGS_SCHEMA = os.path.join(ROOT, "docs", "defcheck-findings.schema.json")
SARIF_SCHEMA = os.path.join(ROOT, "tests", "formats", "sarif-schema-2.1.0.json")
NODE = os.environ.get("NODE", "node")

SJIS = "音楽の設定".encode("cp932")


# name: (file name, bytes, extra arguments)
FIXTURES = {
    # Three findings: a warning and two errors with a fix each.
    "three findings": ("PELODRIN.DEF", definition(values(1), changed(2, 1, b"40000"), changed(3, 2, b" TRUE"),
                                                  changed(4, 4, b"3O")), []),
    # A missing line: an error with a note, and the shift it tells of.
    "a missing line": ("PELODRIN.DEF", definition(values(1), values(2)[:3] + values(2)[4:], values(3), values(4)), []),
    # Shift-JIS texts quoted: a text over 40 bytes cut inside a character.
    "japanese text": ("PELODRIN.DEF", definition(values(1, b"A" * 39 + SJIS), changed(2, 1, b"\xff\x90")), []),
    # What the whole file shows: LF line ends, mended with no fix of its own.
    "lf line ends": ("pelodrin.def", definition(values(1), values(2)).replace(b"\r\n", b"\n"), []),
    # Lines after the last entry: the fix deletes bytes the finding does not quote.
    "after the last entry": ("PELODRIN.DEF", definition(values(1)) + b"; one\r\n\r\n", []),
    "clean": ("PELODRIN.DEF", definition(values(1), values(2)), []),
    # A CFG file: places as entry and byte offset.
    "cfg": ("PELODRIN.CFG", entry(b"A" * 40, length=41) + entry(b"B", bool1=2) + entry(b"", int1=1) + b"\x01\x02", []),
    "cfg named as def": ("other.bin", entry(b"Menu", int1=3), ["--cfg"]),
    "warnings as errors": ("PELODRIN.DEF", definition(changed(1, 4, b"40000")), ["-W"]),
}

GNU_LINE = re.compile(r"(-?\d+):(-?\d+): (error|warning|note): (.*) \[([a-z0-9-]+)\]")
# What GitHub reads as a workflow command: "::NAME PROPERTIES::MESSAGE", the
# properties KEY=VALUE split at ",", values and message %-escaped.
ANNOTATION = re.compile(r"::(error|warning|notice) ((?:[A-Za-z]+=[^,:]*)(?:,[A-Za-z]+=[^,:]*)*)::(.*)")
GITHUB_KEYS = {"file", "line", "col", "endLine", "endColumn", "title"}


def gnu_findings(text, names):
    """[(file, a, b, severity, message, code)] and [summary] of GNU lines."""
    findings, summaries = [], []
    for line in text.splitlines():
        name = next((n for n in names if line.startswith(n + ":")), None)
        assert name is not None, line
        rest = line[len(name) + 1:]
        found = GNU_LINE.fullmatch(rest)
        if found:
            a, b, severity, message, code = found.groups()
            findings.append((name, int(a), int(b), severity, message, code))
        else:
            summaries.append(line)
    return findings, summaries


def json_findings(document):
    findings, summaries = [], []
    for file in document["files"]:
        name = file["file"]
        for finding in file["findings"]:
            for item in [finding] + finding["notes"]:
                start = item["range"]["start"]
                a, b = (start["entry"], start["offset"]) if file["form"] == "cfg" else (start["line"], start["column"])
                findings.append((name, a, b, item["severity"], item["message"], item["code"]))
        summaries.append(file["summary"]["text"])
    return findings, summaries


def sarif_findings(document, forms):
    run, = document["runs"]
    rules = run["tool"]["driver"]["rules"]
    findings = []
    for result in run["results"]:
        assert rules[result["ruleIndex"]]["id"] == result["ruleId"]
        location, = result["locations"]
        items = [(location, result["level"], result["message"]["text"], result["ruleId"])]
        items += [(related, related["properties"]["level"], related["message"]["text"], related["properties"]["code"])
                  for related in result.get("relatedLocations", [])]
        for place, level, message, code in items:
            physical = place["physicalLocation"]
            name = unquote(physical["artifactLocation"]["uri"])
            region = physical["region"]
            second = region["byteOffset"] if forms[name] == "cfg" else region.get("startColumn", 1)
            findings.append((name, region.get("startLine", 0), second, level, message, code))
    summaries = [file["text"] for file in run["properties"]["files"]]
    return findings, summaries


def unescape(value):
    return value.replace("%0D", "\r").replace("%0A", "\n").replace("%3A", ":").replace("%2C", ",").replace("%25", "%")


def github_findings(text):
    findings, summaries = [], []
    for line in text.splitlines():
        found = ANNOTATION.fullmatch(line)
        if not found:
            assert not line.startswith("::"), line
            summaries.append(line)
            continue
        command, properties, message = found.groups()
        fields = dict(item.split("=", 1) for item in properties.split(","))
        assert set(fields) <= GITHUB_KEYS, fields
        fields = {key: unescape(value) for key, value in fields.items()}
        severity = {"notice": "note"}.get(command, command)
        findings.append((fields["file"], int(fields.get("line", 0)), int(fields.get("col", 0)), severity,
                         unescape(message), fields["title"]))
    return findings, summaries


def decoded(output):
    """The output as text. The machine formats are UTF-8 everywhere; the GNU
    lines show the file's Shift-JIS as it is where the terminal is not
    UTF-8, as on Windows on a pipe."""
    try:
        return output.decode("utf-8")
    except UnicodeDecodeError:
        return output.decode("cp932")


def readme(name):
    with open(os.path.join(ROOT, name), encoding="utf-8") as f:
        return f.read()


def readme_block(text, mark):
    """The lines of the indented block after the line <!-- mark -->."""
    block = re.search(r"^<!-- " + mark + r" -->\n\n((?:    .*\n)+)", text, re.MULTILINE).group(1)
    return [line[4:] for line in block.splitlines()]


def validator_installed():
    return os.path.isdir(os.path.join(VALIDATOR, "node_modules", "ajv"))


class FormatTest(ProgramTest):
    def run_format(self, args, fmt, lang, locale="C.UTF-8"):
        env = {**os.environ, "LC_ALL": locale, "LANGUAGE": ""}
        done = self.run_program("defcheck", args=[f"--format={fmt}", f"--lang={lang}", *args], env=env,
                                stderr=subprocess.PIPE)
        return done[0], decoded(done[1]) if fmt == "gnu" else done[1].decode("utf-8"), done[2]

    def outputs(self, args, lang):
        """{format: (status, text)} for one run of each format, the GNU one in a UTF-8 locale."""
        return {fmt: self.run_format(args, fmt, lang) for fmt in ("gnu", "json", "sarif", "github")}

    def compare(self, label, args, names, lang, forms):
        runs = self.outputs(args, lang)
        status, gnu, _ = runs["gnu"]
        expected = gnu_findings(gnu, names)
        for fmt, (other_status, text, err) in runs.items():
            with self.subTest(label, format=fmt, lang=lang):
                self.assertEqual(other_status, status)
                self.assertEqual(err, runs["gnu"][2])
                if fmt == "json":
                    got = json_findings(json.loads(text))
                elif fmt == "sarif":
                    got = sarif_findings(json.loads(text), forms)
                elif fmt == "github":
                    got = github_findings(text)
                else:
                    continue
                self.assertEqual(got, expected)
        return runs

    def test_each_fixture_through_each_format(self):
        for label, (name, data, extra) in FIXTURES.items():
            self.put(name, data)
            form = "cfg" if name.upper().endswith(".CFG") or "--cfg" in extra else "def"
            for lang in ("en", "ja"):
                runs = self.compare(label, [*extra, name], [name], lang, {name: form})
                self.assertTrue(gnu_findings(runs["gnu"][1], [name])[1], label)
            os.remove(self.path(name))

    def test_several_files_and_one_that_cannot_be_read(self):
        self.put("PELODRIN.DEF", FIXTURES["three findings"][1])
        self.put("PELODRIN.CFG", FIXTURES["cfg"][1])
        names = ["PELODRIN.DEF", "missing.def", "PELODRIN.CFG"]
        runs = self.compare("several", names, ["PELODRIN.DEF", "PELODRIN.CFG"], "en",
                            {"PELODRIN.DEF": "def", "PELODRIN.CFG": "cfg"})
        self.assertEqual(runs["json"][0], 2)
        self.assertIn(b"missing.def", runs["json"][2])
        self.assertEqual([f["file"] for f in json.loads(runs["json"][1])["files"]], ["PELODRIN.DEF", "PELODRIN.CFG"])

    def test_the_three_findings_in_json(self):
        self.put("PELODRIN.DEF", FIXTURES["three findings"][1])
        status, text, _ = self.run_format(["PELODRIN.DEF"], "json", "en")
        self.assertEqual(status, 1)
        document = json.loads(text)
        self.assertEqual((document["version"], document["lang"]), (1, "en"))
        file, = document["files"]
        wraps, blank, letter_o = file["findings"]
        self.assertEqual((wraps["code"], wraps["entry"], wraps["field"], wraps["fixes"], wraps["mendable"]),
                         ("integer-wraps", 2, "Int1", [], False))
        self.assertEqual(wraps["range"], {"start": {"line": 8, "column": 1, "offset": 43},
                                          "end": {"line": 8, "column": 6, "offset": 48}})
        self.assertEqual(blank["fixes"], [{"title": 'Delete " "', "applicability": "safe", "start": 84, "end": 85,
                                           "bytes": "", "text": ""}])
        self.assertEqual(letter_o["fixes"], [{"title": 'Replace with "30"', "applicability": "safe", "start": 132,
                                              "end": 134, "bytes": "3330", "text": "30"}])
        self.assertEqual(file["summary"], {"entries": 4, "errors": 2, "warnings": 1, "mendable": 2,
                                           "text": "PELODRIN.DEF: 4 entries, 2 errors, 1 warning; 2 can be mended with --fix"})

    def test_a_fix_whose_bytes_the_finding_does_not_show_is_not_counted(self):
        self.put("PELODRIN.DEF", FIXTURES["after the last entry"][1])
        status, text, _ = self.run_format(["PELODRIN.DEF"], "json", "en")
        finding, = json.loads(text)["files"][0]["findings"]
        self.assertFalse(finding["mendable"])
        fix, = finding["fixes"]
        self.assertEqual((fix["applicability"], fix["title"], fix["start"], fix["end"]),
                         ("safe-by-text", "Delete 9 bytes", 34, 43))

    def test_the_readmes_show_what_the_program_prints(self):
        self.put("PELODRIN.DEF", FIXTURES["three findings"][1])
        command, *shown = readme_block(readme("docs/team.md"), "formats")
        self.assertEqual(command, "$ defcheck --format=github PELODRIN.DEF")
        self.assertEqual(self.run_format(["PELODRIN.DEF"], "github", "en")[1].splitlines(), shown)
        json_line = next(line[4:] for line in readme("docs/team.md").splitlines() if line.startswith('    {"code":"letter-o'))
        self.assertIn(json_line, self.run_format(["PELODRIN.DEF"], "json", "en")[1].splitlines())
        ja = readme("README.ja.md")
        ja_shown = re.search(r"^    \$ defcheck --format=github --lang=ja PELODRIN.DEF\n((?:    .*\n)+)", ja, re.MULTILINE)
        for line in ja_shown.group(1).splitlines():
            self.assertIn(line[4:], self.run_format(["PELODRIN.DEF"], "github", "ja")[1].splitlines())

    @unittest.skipIf(WINDOWS, "the locale is a POSIX matter")
    def test_the_machine_formats_are_utf8_in_any_locale(self):
        self.put("PELODRIN.DEF", FIXTURES["japanese text"][1])
        for fmt in ("json", "sarif", "github"):
            for lang in ("en", "ja"):
                with self.subTest(format=fmt, lang=lang):
                    self.assertEqual(self.run_format(["PELODRIN.DEF"], fmt, lang, "C"),
                                     self.run_format(["PELODRIN.DEF"], fmt, lang, "C.UTF-8"))
        status, text, _ = self.run_format(["PELODRIN.DEF"], "json", "en", "C")
        self.assertIn('"' + "A" * 39 + "音楽の設定" + '"', json.loads(text)["files"][0]["findings"][0]["message"])

    def test_annotation_values_are_escaped_as_github_reads_them(self):
        name = "a,b:c%d.def"
        self.put(name, FIXTURES["three findings"][1])
        status, text, _ = self.run_format([name], "github", "en")
        first = text.splitlines()[0]
        self.assertTrue(first.startswith("::warning file=a%2Cb%3Ac%25d.def,line=8,col=1,title=integer-wraps::entry 2"), first)
        self.assertEqual(github_findings(text)[0][0][0], name)

    def test_a_format_the_program_does_not_know(self):
        for args, message in [(["--format=xml"], b"defcheck: invalid argument 'xml' for '--format'; use gnu, json, sarif or github\n"),
                              (["--format"], b"defcheck: option '--format' requires an argument\n"),
                              (["--format=json", "--fix"], b"defcheck: --format=json cannot be used with --fix or --diff, which write the GNU form; leave one out\n"),
                              (["--textconv", "--fix"], b"defcheck: --textconv cannot be used with --fix, --diff or --format: it only writes the file as git diff shows it\n"),
                              (["--format=sarif", "--textconv"], b"defcheck: --textconv cannot be used with --fix, --diff or --format: it only writes the file as git diff shows it\n")]:
            with self.subTest(args=args):
                self.put("PELODRIN.DEF", FIXTURES["three findings"][1])
                status, out, err = self.run_program("defcheck", args=args, env={**os.environ, "LC_ALL": "C"},
                                                    stderr=subprocess.PIPE)
                self.assertEqual((status, out, err), (2, b"", message + b"Try 'defcheck --help' for more information.\n"))
                self.assertEqual(self.get("PELODRIN.DEF"), FIXTURES["three findings"][1])

    @unittest.skipUnless(validator_installed(), "npm ci --prefix tests/formats installs the validator")
    def test_the_outputs_hold_to_their_schemas(self):
        documents = {"json": [], "sarif": []}
        folder = tempfile.mkdtemp(dir=self.dir)
        for label, (name, data, extra) in FIXTURES.items():
            self.put(name, data)
            for fmt in documents:
                for lang in ("en", "ja"):
                    status, text, _ = self.run_format([*extra, name], fmt, lang)
                    path = os.path.join(folder, f"{len(documents[fmt])}.{fmt}")
                    with open(path, "w", encoding="utf-8") as out:
                        out.write(text)
                    documents[fmt].append(path)
            os.remove(self.path(name))
        for fmt, schema in (("json", FINDINGS_SCHEMA), ("sarif", SARIF_SCHEMA)):
            with self.subTest(format=fmt):
                done = subprocess.run([NODE, os.path.join(VALIDATOR, "validate.mjs"), schema, *documents[fmt]],
                                      capture_output=True, text=True, timeout=120)
                self.assertEqual(done.returncode, 0, done.stderr)
        # The schema holds: a document with a field broken fails.
        with open(documents["json"][0], encoding="utf-8") as first:
            broken = json.load(first)
        broken["files"][0]["findings"][0]["range"]["start"]["line"] = "8"
        path = os.path.join(folder, "broken.json")
        with open(path, "w", encoding="utf-8") as out:
            json.dump(broken, out)
        done = subprocess.run([NODE, os.path.join(VALIDATOR, "validate.mjs"), FINDINGS_SCHEMA, path],
                              capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, 1)


if __name__ == "__main__":
    unittest.main()

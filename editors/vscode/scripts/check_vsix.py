#!/usr/bin/env python3
"""Lists each .vsix and checks it holds what one install needs: its platform's
defcheck (an x86-64 ELF program, executable, stripped and statically
linked, or an x86-64 Windows program), the grammar, the language settings,
the English and Japanese texts and READMEs, and the bundled client, which
must load with nothing but the vscode module and Node's own.

    scripts/check_vsix.py pelodrin-defcheck-linux-x64-1.0.0.vsix pelodrin-defcheck-win32-x64-1.0.0.vsix
"""
import json
import os
import re
import struct
import subprocess
import sys
import tempfile
import zipfile

COMMON = ["extension/package.json", "extension/LICENSE.txt", "extension/readme.md",
          "extension/language-configuration.json", "extension/syntaxes/pelodrindef.tmLanguage.json",
          "extension/dist/extension.js", "extension/dist/table_module.js",
          "extension/dist/table_view.js", "extension/dist/table_view.css", "extension/package.nls.json", "extension/package.nls.ja.json",
          "extension/l10n/bundle.l10n.ja.json", "extension/README.ja.md",
          "extension/images/inlay-hints.png", "extension/images/shifted-entry.png", "extension/images/fold.png",
          "extension/images/cfg-table.png"]

# Loads the bundle with a stand-in for the vscode module; any other module it
# asks for must be Node's own.
LOAD = r"""
const Module = require('module');
const load = Module._load;
const stub = new Proxy({}, { get: () => class {} });
const bundle = require('path').resolve(process.argv[1]);
Module._load = function (request, parent, ...rest) {
  if (request === 'vscode') return stub;
  if (parent && parent.filename === bundle && !Module.isBuiltin(request)) {
    throw new Error('the bundle needs ' + request);
  }
  return load.call(this, request, parent, ...rest);
};
const extension = require(bundle);
if (typeof extension.activate !== 'function') throw new Error('no activate');
"""

# The table editor's module, started as the extension starts it, makes the
# 49 bytes of one entry.
TABLE = r"""
const page = require(require('path').resolve(process.argv[1]))({ language: 'en' });
page.buildSjisTables();
page.startModule(page.PAGE_WASM).then(() => {
  const def = Buffer.from('one\r\n1\r\nTRUE\r\nFALSE\r\n2\r\n3\r\n');
  console.log(page.checkDefBytes(def).cfg.length);
});
"""


def IsLinuxProgram(data, mode):
    # ELF, 64-bit, little-endian, machine x86-64 (62), executable by its owner.
    return data[:4] == b"\x7fELF" and data[4] == 2 and data[5] == 1 and \
        struct.unpack_from("<H", data, 18)[0] == 62 and mode & 0o100


def IsStatic(data):
    # No program header of type 3 (PT_INTERP): no dynamic loader, no shared
    # libraries of the machine it runs on.
    offset, = struct.unpack_from("<Q", data, 0x20)
    size, count = struct.unpack_from("<HH", data, 0x36)
    return all(struct.unpack_from("<I", data, offset + index * size)[0] != 3 for index in range(count))


def IsStripped(data):
    # No symbol table (section type 2) and no .debug sections, read from the
    # 64-bit little-endian section headers.
    offset, = struct.unpack_from("<Q", data, 0x28)
    size, count, names = struct.unpack_from("<HHH", data, 0x3A)
    headers = [struct.unpack_from("<IIQQQQ", data, offset + index * size) for index in range(count)]
    table = headers[names][4]
    for name, kind, *_ in headers:
        title = data[table + name:data.index(b"\0", table + name)]
        if kind == 2 or title.startswith(b".debug"):
            return False
    return True


def IsWindowsProgram(data, mode):
    # MZ, then the PE header the MZ header points to, machine x86-64.
    if data[:2] != b"MZ" or len(data) < 64:
        return False
    pe = struct.unpack_from("<I", data, 60)[0]
    return data[pe:pe + 4] == b"PE\0\0" and struct.unpack_from("<H", data, pe + 4)[0] == 0x8664


def IsStrippedWindowsProgram(data):
    # No COFF symbol table and no .debug sections (names longer than eight
    # bytes stand in the symbol table, so a stripped file has none of them).
    pe = struct.unpack_from("<I", data, 60)[0]
    sections, = struct.unpack_from("<H", data, pe + 6)
    symbols, count = struct.unpack_from("<II", data, pe + 12)
    optional, = struct.unpack_from("<H", data, pe + 20)
    first = pe + 24 + optional
    names = [data[first + index * 40:first + index * 40 + 8].rstrip(b"\0") for index in range(sections)]
    return symbols == 0 and count == 0 and not any(name.startswith((b".debug", b"/")) for name in names)


def Check(path):
    problems = []
    name = os.path.basename(path)
    found = re.fullmatch(r"pelodrin-defcheck-(linux-x64|win32-x64)-(\d+\.\d+\.\d+)\.vsix", name)
    if not found:
        return [f"{name}: not named pelodrin-defcheck-PLATFORM-VERSION.vsix"]
    target, version = found.groups()
    archive = zipfile.ZipFile(path)
    entries = {info.filename: info for info in archive.infolist()}
    print(f"{name}:")
    for info in archive.infolist():
        print(f"  {info.file_size:>9}  {oct(info.external_attr >> 16)[-3:]}  {info.filename}")

    program = "extension/bin/defcheck" if target == "linux-x64" else "extension/bin/defcheck.exe"
    for entry in COMMON + [program]:
        if entry not in entries:
            problems.append(f"{name}: no {entry}")
    others = [entry for entry in entries if entry.startswith("extension/bin/") and entry != program]
    if others:
        problems.append(f"{name}: another platform's program: {', '.join(others)}")
    if problems:
        return problems

    data, mode = archive.read(program), entries[program].external_attr >> 16
    if not (IsLinuxProgram if target == "linux-x64" else IsWindowsProgram)(data, mode):
        problems.append(f"{name}: {program} is no {target} program")
    elif target == "linux-x64" and not IsStripped(data):
        problems.append(f"{name}: {program} is not stripped")
    elif target == "win32-x64" and not IsStrippedWindowsProgram(data):
        problems.append(f"{name}: {program} is not stripped")
    elif target == "linux-x64" and not IsStatic(data):
        problems.append(f"{name}: {program} is not statically linked")
    manifest = archive.read("extension.vsixmanifest").decode()
    if f'TargetPlatform="{target}"' not in manifest or f'Version="{version}"' not in manifest:
        problems.append(f"{name}: the manifest names another platform or version")
    package = json.loads(archive.read("extension/package.json"))
    grammar = json.loads(archive.read("extension/syntaxes/pelodrindef.tmLanguage.json"))
    if grammar["scopeName"] != package["contributes"]["grammars"][0]["scopeName"]:
        problems.append(f"{name}: the grammar is not the one package.json names")
    with tempfile.TemporaryDirectory() as folder:
        for member in ["extension/dist/extension.js", "extension/dist/table_module.js"]:
            archive.extract(member, folder)
        run = subprocess.run(["node", "-e", LOAD, os.path.join(folder, "extension", "dist", "extension.js")],
                             capture_output=True, text=True)
        if run.returncode != 0:
            error = next((line for line in run.stderr.splitlines() if line.startswith("Error")), run.stderr[-300:])
            problems.append(f"{name}: the bundled client does not load: {error}")
        run = subprocess.run(["node", "-e", TABLE, os.path.join(folder, "extension", "dist", "table_module.js")],
                             capture_output=True, text=True)
        if run.returncode != 0 or run.stdout != "49\n":
            problems.append(f"{name}: the table's module does not read a DEF: {run.stdout}{run.stderr[-300:]}")
    return problems


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    problems = [problem for path in sys.argv[1:] for problem in Check(path)]
    for problem in problems:
        print(problem, file=sys.stderr)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()

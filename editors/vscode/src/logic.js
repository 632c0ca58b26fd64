// What the extension decides without asking VS Code: which defcheck to run,
// which files are PELODRIN.DEF files, which editor a command works on. The
// vscode module is not loaded here, so tests run this under plain Node.
'use strict';

const path = require('path');

// The defcheck that serves the language: the one the setting names, whether
// it is there or not (its start then says why not), else the one packed into
// the extension, else the first on PATH. It must take --lsp. Returns
// undefined where none is found.
function FindServer({ extensionDir, setting, pathVariable, platform, isFile }) {
  if (setting) {
    return setting;
  }
  const paths = platform === 'win32' ? path.win32 : path.posix;
  const name = platform === 'win32' ? 'defcheck.exe' : 'defcheck';
  const candidates = [paths.join(extensionDir, 'bin', name)];
  for (const folder of (pathVariable || '').split(platform === 'win32' ? ';' : ':')) {
    if (folder) {
      candidates.push(paths.join(folder, name));
    }
  }
  return candidates.find(isFile);
}

function IsPelodrinName(fileName) {
  return /(^|[/\\])pelodrin\.def$/i.test(fileName);
}

// Another .def file is a PELODRIN.DEF file where the first six values of its
// first lines have the shape of an entry: a text, an integer, two flags, two
// integers.
function LooksLikeEntries(lines) {
  const values = [];
  for (const line of lines) {
    const value = line.replace(/[ \t]*(;.*)?$/s, '');
    if (value !== '') {
      values.push(value);
    }
    if (values.length === 6) {
      break;
    }
  }
  const integer = /^ *[+-]?([0-9]+|\$[0-9A-Fa-f]+)$/;
  const flag = /^(true|false)$/i;
  return values.length === 6 && integer.test(values[1]) && flag.test(values[2]) &&
    flag.test(values[3]) && integer.test(values[4]) && integer.test(values[5]);
}

// Whether a document that VS Code gave another language is ours all the same,
// judged by its name or by its first 60 lines.
function ShouldClaim(fileName, languageId, readLines) {
  if (languageId === 'pelodrindef' || !/\.def$/i.test(fileName)) {
    return false;
  }
  return IsPelodrinName(fileName) || LooksLikeEntries(readLines(60));
}

// The editor a command given a document's URI works on: a visible one showing
// that document, or else the active one when no URI is given.
function PickEditor(uriString, visibleEditors, activeEditor) {
  if (!uriString) {
    return activeEditor;
  }
  return visibleEditors.find(editor => editor.document.uri.toString() === uriString);
}

// Gives the whole document CR LF line ends, as one undoable edit.
function ConvertToCrLf(editor, crLf) {
  return editor.edit(builder => builder.setEndOfLine(crLf));
}

module.exports = { FindServer, IsPelodrinName, LooksLikeEntries, ShouldClaim, PickEditor, ConvertToCrLf };

// The extension's own decisions under plain Node (no VS Code): which defcheck
// it runs, which files it claims, the CR LF edit, and the problem matcher
// on defcheck's real output.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const extensionDir = path.join(__dirname, '..', '..', '..', 'editors', 'vscode');
const { FindServer, ShouldClaim, PickEditor, ConvertToCrLf } = require(path.join(extensionDir, 'src', 'logic.js'));
const manifest = JSON.parse(fs.readFileSync(path.join(extensionDir, 'package.json'), 'utf8'));

test('the server is the one the setting names, then the bundled defcheck, then the first on PATH', () => {
  const cases = [
    ['linux', ['/ext/bin/defcheck', '/opt/defcheck', '/usr/bin/defcheck'], '/opt/defcheck', '/opt/defcheck'],
    ['linux', ['/ext/bin/defcheck', '/usr/bin/defcheck'], '/opt/defcheck', '/opt/defcheck'],  // its start says it is not there
    ['linux', ['/ext/bin/defcheck', '/usr/bin/defcheck'], '', '/ext/bin/defcheck'],
    ['linux', ['/usr/bin/defcheck', '/bin/defcheck'], '', '/usr/bin/defcheck'],
    ['win32', ['C:\\ext\\bin\\defcheck.exe'], 'D:\\tools\\defcheck.exe', 'D:\\tools\\defcheck.exe'],
    ['linux', [], '', undefined],
    ['win32', ['C:\\ext\\bin\\defcheck.exe', 'C:\\tools\\defcheck.exe'], '', 'C:\\ext\\bin\\defcheck.exe'],
    ['win32', ['C:\\tools\\defcheck.exe', 'C:\\tools\\defcheck'], '', 'C:\\tools\\defcheck.exe'],
  ];
  for (const [platform, files, setting, expected] of cases) {
    const pathVariable = platform === 'win32' ? 'C:\\missing;;C:\\tools' : '/missing::/usr/bin:/bin';
    const extensionDir = platform === 'win32' ? 'C:\\ext' : '/ext';
    const found = FindServer({ extensionDir, setting, pathVariable, platform, isFile: file => files.includes(file) });
    assert.equal(found, expected, `${platform} with ${files.join(', ') || 'nothing'}`);
  }
});

test('a .def file is claimed by its name in any letter case or by the shape of its first entry', () => {
  const entry = ['音楽の設定   ; the text', '64', 'true', 'FALSE', '$1E', '-300'];
  const cases = [
    ['/games/Pelodrin.Def', [], true],
    ['C:\\games\\PELODRIN.DEF', [], true],
    ['/games/menu.def', ['; ours by its shape', '', ...entry], true],
    ['/games/menu.DEF', ['音楽', '  +12 ; spaces before', 'TRUE\t', 'false', '  $ff', '0'], true],
    ['/src/module.def', ['DEFINITION MODULE Stack;', 'PROCEDURE Push(x: INTEGER);', 'END Stack.'], false],
    ['/games/menu.def', entry.slice(0, 5), false],                          // five values only
    ['/games/menu.def', ['x', '64', ' TRUE', 'FALSE', '1', '2'], false],    // a blank before a flag
    ['/games/menu.def', ['x', '\t64', 'TRUE', 'FALSE', '1', '2'], false],   // a tab before an integer
    ['/games/menu.def', [...Array(60).fill(';'), ...entry], false],         // past the first 60 lines
    ['/games/entries.txt', entry, false],
    ['/games/pelodrin.def.bak', entry, false],
  ];
  for (const [fileName, lines, expected] of cases) {
    assert.equal(ShouldClaim(fileName, 'plaintext', count => lines.slice(0, count)), expected, `${fileName}: ${lines[0]}`);
  }
  assert.equal(ShouldClaim('/games/PELODRIN.DEF', 'pelodrindef', () => entry), false);
});

test('the CR LF command edits the editor of the document it is given, and only its line ends', async () => {
  const calls = [];
  const EditorOf = uri => ({
    document: { uri: { toString: () => uri } },
    edit: async change => {
      change(new Proxy({}, { get: (_, name) => (...args) => calls.push([uri, name, ...args]) }));
      return true;
    },
  });
  const editors = [EditorOf('file:///a/menu.def'), EditorOf('file:///a/PELODRIN.DEF')];
  assert.equal(PickEditor('file:///a/PELODRIN.DEF', editors, editors[0]), editors[1]);
  assert.equal(PickEditor('file:///elsewhere.def', editors, editors[0]), undefined);
  assert.equal(PickEditor(undefined, editors, editors[0]), editors[0]);
  const CRLF = 2;
  assert.equal(await ConvertToCrLf(editors[1], CRLF), true);
  assert.deepEqual(calls, [['file:///a/PELODRIN.DEF', 'setEndOfLine', CRLF]]);
});

const matcher = manifest.contributes.problemMatchers.find(m => m.name === 'defcheck');

function Match(line) {
  const found = new RegExp(matcher.pattern.regexp).exec(line);
  if (!found) {
    return null;
  }
  const { file, line: lineGroup, column, severity, message, code } = matcher.pattern;
  return [found[file], Number(found[lineGroup]), Number(found[column]), found[severity], found[message], found[code]];
}

test('the problem matcher takes file, place, kind, message and the code in brackets', () => {
  const cases = [
    ['PELODRIN.DEF:12:41: warning: entry 5, Text: "ab[c]" is 58 bytes long, and only its first 40 are stored [text-cut]',
      ['PELODRIN.DEF', 12, 41, 'warning', 'entry 5, Text: "ab[c]" is 58 bytes long, and only its first 40 are stored', 'text-cut']],
    ['C:\\games\\PELODRIN.DEF:3:1: error: entry 1, Bool1: " TRUE" is not a flag [flag-blank]',
      ['C:\\games\\PELODRIN.DEF', 3, 1, 'error', 'entry 1, Bool1: " TRUE" is not a flag', 'flag-blank']],
    ['PELODRIN.DEF:12:1: note: entry 2 seems to have 5 value lines instead of 6',
      ['PELODRIN.DEF', 12, 1, 'note', 'entry 2 seems to have 5 value lines instead of 6', undefined]],
    ['PELODRIN.CFG:2:49: warning: entry 2, a flag byte of 2 [cfg-flag/byte]',
      ['PELODRIN.CFG', 2, 49, 'warning', 'entry 2, a flag byte of 2', 'cfg-flag/byte']],
    ['PELODRIN.DEF: 5 entries, 1 error, 1 warning', null],
    ['defcheck: PELODRIN.DEF: No such file or directory', null],
  ];
  for (const [line, expected] of cases) {
    assert.deepEqual(Match(line), expected, line);
  }
});

test('the problem matcher reads what defcheck prints', { skip: !process.env.DEFCHECK && 'needs DEFCHECK' }, () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pelodrin-vscode-'));
  try {
    const entry = ['x', '64', 'true', 'FALSE', '$1E', '-300'];
    const lines = [...entry.slice(0, 2), ' TRUE', ...entry.slice(3), ...entry.slice(0, 4), '40000', '1', ''];
    fs.writeFileSync(path.join(dir, 'PELODRIN.DEF'), lines.map(line => line + '\r\n').join(''));
    const run = childProcess.spawnSync(process.env.DEFCHECK, ['PELODRIN.DEF'], { cwd: dir, encoding: 'utf8' });
    assert.equal(run.status, 1, run.stderr);
    const output = run.stdout.trimEnd().split('\n');
    assert.equal(Match(output.at(-1)), null, 'the count line is no finding');
    const found = output.slice(0, -1).map(line => {
      const match = Match(line);
      assert.ok(match, line);
      return match.slice(0, 4).join(':');
    });
    assert.deepEqual(found, ['PELODRIN.DEF:3:1:error', 'PELODRIN.DEF:11:1:warning', 'PELODRIN.DEF:13:1:error']);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// VS Code writes a Shift-JIS file through iconv-lite's 'shiftjis' encoding;
// the language server converts the editor's text through the OS's code page
// 932 (glibc's iconv CP932 here). For every character either one can write,
// the two forms are compared, and the characters where they differ are
// pinned, so that a change in either shows.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const childProcess = require('node:child_process');
const path = require('node:path');

const extensionDir = path.join(__dirname, '..', '..', '..', 'editors', 'vscode');
const iconv = require(path.join(extensionDir, 'node_modules', 'iconv-lite'));

function Hex(bytes) {
  return Buffer.from(bytes).toString('hex').toUpperCase();
}

// Code point (hex) to bytes (hex), for the characters the OS converts.
function OsTable() {
  const python = process.env.PYTHON || 'python3';
  const run = childProcess.spawnSync(python, [path.join(__dirname, 'os_cp932.py')], { encoding: 'utf8', maxBuffer: 1 << 24 });
  assert.equal(run.status, 0, run.stderr);
  return new Map(run.stdout.trim().split('\n').map(line => line.split(' ')));
}

// iconv-lite writes '?' for a character it has no form for.
function IconvLiteTable() {
  const table = new Map();
  for (let code = 0; code < 0x110000; code++) {
    if (code >= 0xd800 && code < 0xe000) continue;
    const bytes = iconv.encode(String.fromCodePoint(code), 'shiftjis');
    if (code !== 0x3f && bytes.length === 1 && bytes[0] === 0x3f) continue;
    table.set(code.toString(16).toUpperCase().padStart(4, '0'), Hex(bytes));
  }
  return table;
}

function Difference(code, osBytes, iconvLiteBytes) {
  const character = String.fromCodePoint(parseInt(code, 16));
  return `U+${code} ${character}: OS ${osBytes || 'none'}, iconv-lite ${iconvLiteBytes || 'none'}`;
}

// The 1880 user-defined characters, U+E000 to U+E757 as F040 to F9FC: 188
// codes a lead byte, trail bytes 40 to 7E and 80 to FC.
function UserDefinedArea() {
  const found = [];
  for (let index = 0; index < 1880; index++) {
    const lead = 0xf0 + Math.floor(index / 188);
    const place = index % 188;
    const trail = place < 63 ? 0x40 + place : 0x80 + place - 63;
    found.push(Difference((0xe000 + index).toString(16).toUpperCase(), Hex([lead, trail]), ''));
  }
  return found;
}

test('the OS and iconv-lite write the same Shift-JIS bytes but for these characters', () => {
  const osTable = OsTable();
  const iconvLiteTable = IconvLiteTable();
  const codes = [...new Set([...osTable.keys(), ...iconvLiteTable.keys()])].sort((a, b) => parseInt(a, 16) - parseInt(b, 16));
  const differences = codes
    .filter(code => osTable.get(code) !== iconvLiteTable.get(code))
    .map(code => Difference(code, osTable.get(code), iconvLiteTable.get(code)));
  assert.deepEqual(differences, [
    Difference('0080', '', '80'),        // a C1 control: byte 80 to iconv-lite, nothing to the OS
    Difference('00A2', '8191', ''),      // CENT SIGN, the OS's one-way look-alike of U+FFE0
    Difference('00A3', '8192', ''),      // POUND SIGN, of U+FFE1
    Difference('00AC', '81CA', ''),      // NOT SIGN, of U+FFE2
    Difference('2014', '815C', ''),      // EM DASH, of U+2015
    Difference('2016', '8161', ''),      // DOUBLE VERTICAL LINE, of U+2225
    Difference('2212', '817C', ''),      // MINUS SIGN, of U+FF0D
    Difference('301C', '8160', ''),      // WAVE DASH, of U+FF5E
    ...UserDefinedArea(),
  ]);
  // Both sides hold the whole of code page 932 besides: of the NEC and IBM
  // characters that have two codes each writes the same one, and both write
  // YEN SIGN and OVERLINE as the ASCII bytes 5C and 7E.
  for (const [code, bytes] of [['2252', '81E0'], ['2235', '81E6'], ['2160', '8754'], ['2170', 'FA40'],
                               ['FFE2', '81CA'], ['7E8A', 'FA5C'], ['FF5E', '8160'], ['00A5', '5C'], ['203E', '7E'], ['0100', '']]) {
    assert.equal(osTable.get(code) || '', bytes, `OS, U+${code}`);
    assert.equal(iconvLiteTable.get(code) || '', bytes, `iconv-lite, U+${code}`);
  }
});

// The extension tells the server that VS Code writes the file: then the
// characters the server finds unwritable are those iconv-lite has no form
// for, however many code page 932 has.
test('the server, told the file is written through iconv-lite, finds exactly what iconv-lite cannot write', { skip: !process.env.DEFCHECK && 'needs DEFCHECK' }, async () => {
  const rpc = require(path.join(extensionDir, 'node_modules', 'vscode-jsonrpc', 'node'));
  const child = childProcess.spawn(process.env.DEFCHECK, ['--lsp'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const connection = rpc.createMessageConnection(new rpc.StreamMessageReader(child.stdout), new rpc.StreamMessageWriter(child.stdin));
  const waiting = new Map();
  connection.onNotification('textDocument/publishDiagnostics', (params) => waiting.get(params.uri)(params.diagnostics));
  connection.listen();
  const closed = new Promise((resolve) => child.on('close', resolve));
  try {
    await connection.sendRequest('initialize', {
      processId: null, rootUri: null, capabilities: {}, initializationOptions: { shiftJisWriter: 'iconv-lite' },
    });
    connection.sendNotification('initialized', {});
    const osTable = OsTable();
    const iconvLiteTable = IconvLiteTable();
    const codes = [...new Set([...osTable.keys(), ...iconvLiteTable.keys()])]
      .map((code) => parseInt(code, 16)).filter((code) => code >= 0x80).sort((a, b) => a - b);
    const found = [];
    // A character a line, fewer than the 100 the server lists a document.
    for (let at = 0; at < codes.length; at += 90) {
      const chunk = codes.slice(at, at + 90);
      const uri = `file:///chunk/${at}/PELODRIN.DEF`;
      const text = chunk.map((code) => String.fromCodePoint(code)).join('\r\n');
      const diagnostics = await new Promise((resolve) => {
        waiting.set(uri, resolve);
        connection.sendNotification('textDocument/didOpen', { textDocument: { uri, languageId: 'pelodrindef', version: 1, text } });
      });
      for (const diagnostic of diagnostics.filter((d) => d.code === 'not-shift-jis')) found.push(chunk[diagnostic.range.start.line]);
      waiting.set(uri, () => {});
      connection.sendNotification('textDocument/didClose', { textDocument: { uri } });
    }
    const hex = (code) => code.toString(16).toUpperCase().padStart(4, '0');
    assert.deepEqual(found.map(hex), codes.filter((code) => !iconvLiteTable.has(hex(code))).map(hex));
    await connection.sendRequest('shutdown');
    connection.sendNotification('exit');
    await closed;
  } finally {
    // A failed check must not leave the server running.
    child.kill();
    connection.dispose();
  }
});

test('what VS Code reads from these bytes and writes back', () => {
  const cases = [
    ['80', ['0080'], '80'],              // byte 80 reads as U+0080 and stays
    ['F040', ['E000'], '3F'],            // a user-defined character reads as its private-use one, and is lost
    ['F940', ['E69C'], '3F'],
    ['F941', ['FFFD', '0041'], '3F41'],  // past F940 iconv-lite has none
    ['ED40', ['7E8A'], 'FA5C'],          // an NEC-selected IBM code comes back as the IBM one
    ['8160', ['FF5E'], '8160'],
  ];
  for (const [bytes, read, written] of cases) {
    const text = iconv.decode(Buffer.from(bytes, 'hex'), 'shiftjis');
    assert.deepEqual([...text].map(c => c.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')), read, bytes);
    assert.equal(Hex(iconv.encode(text, 'shiftjis')), written, bytes);
  }
});

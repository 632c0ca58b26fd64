// defcheck --lsp driven through a real JSON-RPC client, as an editor drives it.
import { after, test as nodeTest } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import * as rpc from 'vscode-jsonrpc/node.js';

const program = process.env.DEFCHECK;
assert.ok(program, 'DEFCHECK names the defcheck program');
// What the program runs under (wine, valgrind), if anything.
const wrapper = (process.env.PROGRAM_WRAPPER ?? '').split(' ').filter((word) => word);

// A test that fails must not hang: each has a time limit, with room for
// valgrind, and the servers still running when the tests end are stopped.
const running = new Set();
after(() => { for (const child of running) child.kill(); });
const test = (name, body) => nodeTest(name, { timeout: 120000 }, body);

const entry = (text, int1 = '1') => `${text}\r\n${int1}\r\nTRUE\r\nFALSE\r\n1\r\n2\r\n`;

// The user's language is left unset unless a test sets it.
const localeVariables = ['LANGUAGE', 'LC_ALL', 'LC_MESSAGES', 'LANG'];
function serverEnvironment(set = {}) {
  const env = { ...process.env };
  for (const name of localeVariables) delete env[name];
  return { ...env, ...set };
}

function startServer({ args = [], env = {} } = {}) {
  const command = [...wrapper, program, '--lsp', '--stdio', ...args];
  const child = spawn(command[0], command.slice(1), { stdio: ['pipe', 'pipe', 'pipe'], env: serverEnvironment(env) });
  const server = { child, stderr: '', logged: [], waiting: new Map(), unexpected: [] };
  child.stderr.on('data', (data) => { server.stderr += data; });
  running.add(child);
  // After 'close' all its output is in.
  server.exited = new Promise((resolve) => child.on('close', (code) => { running.delete(child); resolve(code); }));
  const logger = { error: (m) => server.logged.push(m), warn: (m) => server.logged.push(m), info() {}, log() {} };
  const connection = rpc.createMessageConnection(
    new rpc.StreamMessageReader(child.stdout), new rpc.StreamMessageWriter(child.stdin), logger);
  connection.onNotification('textDocument/publishDiagnostics', (params) => {
    const queue = server.waiting.get(params.uri) ?? [];
    if (queue.length > 0) queue.shift()(params);
    else server.unexpected.push(params);
  });
  connection.listen();
  server.connection = connection;
  server.published = (uri) => new Promise((resolve) => {
    if (!server.waiting.has(uri)) server.waiting.set(uri, []);
    server.waiting.get(uri).push(resolve);
  });
  server.request = (method, params) => connection.sendRequest(method, params);
  server.notify = (method, params) => connection.sendNotification(method, params);
  server.initialize = async (general = {}, more = {}) => {
    const result = await server.request('initialize', { processId: null, rootUri: null, capabilities: { general }, ...more });
    await server.notify('initialized', {});
    return result;
  };
  server.open = (uri, text, version = 1) => {
    const published = server.published(uri);
    server.notify('textDocument/didOpen', { textDocument: { uri, languageId: 'pelodrindef', version, text } });
    return published;
  };
  server.change = (uri, text, version) => {
    const published = server.published(uri);
    server.notify('textDocument/didChange', { textDocument: { uri, version }, contentChanges: [{ text }] });
    return published;
  };
  server.stop = async () => {
    assert.deepEqual(server.unexpected, [], 'no diagnostics but those waited for');
    await server.request('shutdown');
    await server.notify('exit');
    const status = await server.exited;
    connection.dispose();
    return status;
  };
  return server;
}

// The text with the edits made, positions in UTF-16 code units.
function applyEdits(text, edits) {
  const lineStarts = [0];
  for (const match of text.matchAll(/\r\n|\r|\n/g)) lineStarts.push(match.index + match[0].length);
  const offset = ({ line, character }) => lineStarts[line] + character;
  const sorted = [...edits].sort((a, b) => offset(b.range.start) - offset(a.range.start));
  for (const edit of sorted) {
    text = text.slice(0, offset(edit.range.start)) + edit.newText + text.slice(offset(edit.range.end));
  }
  return text;
}

const starts = (diagnostics) => diagnostics.map((d) => [d.code, d.range.start.line, d.range.start.character]);

// A text cut at 40 bytes and at 80; a comment cut at 80, which is no finding.
const longLines = `${'あ'.repeat(45)}\r\n1 ; ${'い'.repeat(40)}\r\nTRUE\r\nFALSE\r\n10\r\n2\r\n`;
const diagnosticCases = [
  {
    name: 'values after Japanese text, in UTF-16 code units',
    text: longLines,
    expect: [['text-cut', 0, 20], ['long-line-value-cut', 0, 40]],
  },
  {
    name: 'values after Japanese text, in UTF-8 bytes where the client offers them',
    encodings: ['utf-8', 'utf-16'],
    text: longLines,
    expect: [['text-cut', 0, 60], ['long-line-value-cut', 0, 120]],
  },
  { name: 'CR LF line ends, two entries', text: `; 設定\r\n${entry('名前')}${entry('second')}`, expect: [] },
  {
    name: 'LF line ends: def2cfg reads the file as one line',
    text: '名前\n1\nTRUE\nFALSE\n1\n2\n',
    expect: [['lf-line-ends', 0, 2], ['ends-inside-entry', 0, 0]],
  },
  { name: 'lone CR line ends, line numbers after them', text: `a\r1\rTRUE\rFALSE\r1\r1O\r`, expect: [['letter-o-for-zero', 5, 0]] },
  {
    name: 'a character Shift-JIS cannot hold is checked as "?"',
    text: entry('名前😀x', '1O'),
    expect: [['not-shift-jis', 0, 2], ['letter-o-for-zero', 1, 0]],
  },
  { name: 'a replacement character', text: entry('テ\uFFFDスト'), expect: [['replacement-character', 0, 1]] },
  {
    name: 'a text read in the wrong encoding: the first 100 characters listed',
    text: entry('\uFFFD'.repeat(20000)),
    expect: [...Array.from({ length: 100 }, (_, i) => ['replacement-character', 0, i]), ['lsp-more-characters', 0, 99],
      ['long-line-value-cut', 0, 80], ['text-cut', 0, 40]],
  },
];

for (const { name, text, expect, encodings } of diagnosticCases) {
  test(`diagnostics: ${name}`, async () => {
    const server = startServer();
    const result = await server.initialize(encodings ? { positionEncodings: encodings } : {});
    assert.equal(result.capabilities.positionEncoding, encodings ? 'utf-8' : 'utf-16');
    const published = await server.open('file:///work/PELODRIN.DEF', text, 7);
    assert.equal(published.version, 7);
    assert.deepEqual(starts(published.diagnostics).sort(), [...expect].sort());
    for (const diagnostic of published.diagnostics) {
      assert.equal(diagnostic.source, 'defcheck');
      const severity = diagnostic.code.startsWith('lsp-more-') ? 3 : diagnostic.code.match(/not-shift-jis|ends-inside|letter-o/) ? 1 : 2;
      assert.equal(diagnostic.severity, severity, diagnostic.code);
    }
    assert.equal(await server.stop(), 0);
  });
}

// A line of 79 half-width katakana and then 漢: def2cfg keeps the lead byte
// of 漢 and drops its second byte. Both ranges take in the whole 漢.
test('a double-byte character cut at byte 80: its ranges hold the whole character', async () => {
  const server = startServer();
  await server.initialize();
  const text = `${entry('名前')}${entry(`${'ｱ'.repeat(79)}漢`)}`;
  const { diagnostics } = await server.open('file:///work/PELODRIN.DEF', text);
  const ranges = Object.fromEntries(diagnostics.map((d) => [d.code, d.range]));
  assert.deepEqual(ranges['broken-shift-jis'], { start: { line: 6, character: 79 }, end: { line: 6, character: 80 } });
  assert.deepEqual(ranges['text-cut'].end, { line: 6, character: 80 });
  assert.equal(await server.stop(), 0);
});

// What a Ctrl-Z leaves unread is counted in the file's bytes: あい and
// CR LF are 6 in Shift-JIS (8 in UTF-8), after an entry or inside one;
// あい is a value line def2cfg drops.
test('a Ctrl-Z before the end: the bytes it leaves unread counted as the file holds them', async () => {
  const server = startServer();
  await server.initialize();
  const uri = 'file:///work/PELODRIN.DEF';
  const unread = 'a Ctrl-Z (1A) ends the text here, and def2cfg ignores the 6 bytes after it, which hold value lines: the CFG file would lack their entries; remove the Ctrl-Z if they belong to the file';
  const after = (await server.open(uri, `${entry('名前')}\x1aあい\r\n`)).diagnostics;
  assert.deepEqual(after.map((d) => [d.code, d.range.start, d.message]),
    [['ctrl-z-before-end', { line: 6, character: 0 }, unread]]);
  const inside = (await server.change(uri, '名前\x1aあい\r\n', 2)).diagnostics;
  assert.deepEqual(inside.map((d) => [d.code, d.range.start]),
    [['ends-inside-entry', { line: 0, character: 0 }], ['ctrl-z-before-end', { line: 0, character: 2 }]]);
  assert.equal(inside[1].message, unread);
  assert.equal(await server.stop(), 0);
});

test('the messages: English, Japanese texts quoted as UTF-8, the character that cannot be held named', async () => {
  const server = startServer();
  await server.initialize();
  const { diagnostics } = await server.open('file:///work/PELODRIN.DEF', longLines);
  const cut = diagnostics.find((d) => d.code === 'text-cut');
  // def2cfg reads the line's first 80 bytes.
  assert.match(cut.message, new RegExp(`^entry 1, Text: "${'あ'.repeat(40)}" is 80 bytes long`));
  assert.deepEqual(cut.range.end, { line: 0, character: 40 });
  const held = (await server.change('file:///work/PELODRIN.DEF', entry('😀'), 2)).diagnostics;
  assert.deepEqual(held.map((d) => [d.code, d.message, d.range]), [['not-shift-jis',
    '"😀" (U+1F600) has no Shift-JIS form: it would be written as ?; replace it with another character',
    { start: { line: 0, character: 0 }, end: { line: 0, character: 2 } }]]);
  const [ends] = (await server.change('file:///work/PELODRIN.DEF', `${entry('a')}b\r\n`, 4)).diagnostics;
  assert.equal(ends.code, 'ends-inside-entry');
  assert.deepEqual(ends.relatedInformation, [{
    location: { uri: 'file:///work/PELODRIN.DEF', range: { start: { line: 6, character: 0 }, end: { line: 6, character: 1 } } },
    message: 'or is this line one too many in entry 1? Then delete it',
  }]);
  const many = (await server.change('file:///work/PELODRIN.DEF', entry('😀'.repeat(150)), 3)).diagnostics;
  assert.equal(many.filter((d) => d.code === 'not-shift-jis').length, 100);
  // In the order of the places, the count right after the last character listed, at its place.
  const more = many.findIndex((d) => d.code === 'lsp-more-characters');
  assert.deepEqual([many[more].severity, many[more].message, many[more].range, many[more - 1].code],
    [3, '50 more characters that Shift-JIS cannot hold are not listed', many[more - 1].range, 'not-shift-jis']);
  const starts = many.map((d) => [d.range.start.line, d.range.start.character]);
  assert.deepEqual(starts, [...starts].sort((a, b) => a[0] - b[0] || a[1] - b[1]));
  assert.equal(await server.stop(), 0);
});

// VS Code saves through iconv-lite, which has no form for what code page 932
// writes as a look-alike (〜 as ～, ...) nor for user-defined characters, and
// writes U+0080 as the byte 80: its extension says so at initialize.
test('a client that writes through iconv-lite: its look-alikes with their fix, user-defined characters, U+0080', async () => {
  const uri = 'file:///work/PELODRIN.DEF';
  const text = entry('波〜線\u2212\uE000\u0080');
  const server = startServer();
  await server.initialize({}, { initializationOptions: { shiftJisWriter: 'iconv-lite' } });
  const { diagnostics } = await server.open(uri, text);
  assert.deepEqual(diagnostics.map((d) => [d.code, d.severity, d.range.start.character, d.message]), [
    ['not-shift-jis', 1, 1, '"〜" (U+301C) has no Shift-JIS form in this editor: it would be written as ?; write "～" (U+FF5E), which looks the same'],
    ['not-shift-jis', 1, 3, '"−" (U+2212) has no Shift-JIS form in this editor: it would be written as ?; write "－" (U+FF0D), which looks the same'],
    ['not-shift-jis', 1, 4, '"\uE000" (U+E000) is a user-defined character, which this editor writes as ?; replace it with another character, or edit the file in an editor that keeps it'],
  ]);
  let fixed = text;
  for (const diagnostic of diagnostics.slice(0, 2)) {
    const actions = await server.request('textDocument/codeAction', {
      textDocument: { uri }, range: diagnostic.range, context: { diagnostics: [diagnostic] },
    });
    const [fix] = actions.filter((action) => action.diagnostics[0].range.start.character === diagnostic.range.start.character);
    assert.equal(fix.isPreferred, true);
    fixed = applyEdits(fixed, fix.edit.changes[uri]);
  }
  assert.equal(fixed, entry('波～線－\uE000\u0080'));
  assert.deepEqual(starts((await server.change(uri, fixed, 2)).diagnostics), [['not-shift-jis', 0, 4]]);
  assert.equal(await server.stop(), 0);
});

test('a change that clears a finding, a quick fix applied, close', async () => {
  const server = startServer();
  await server.initialize();
  const uri = 'file:///c%3A/Games/PELODRIN.DEF';
  const text = entry('名前', '1O');
  const opened = await server.open(uri, text, 1);
  assert.equal(opened.uri, uri, 'the URI comes back as it was sent');
  assert.deepEqual(starts(opened.diagnostics), [['letter-o-for-zero', 1, 0]]);
  const actions = await server.request('textDocument/codeAction', {
    textDocument: { uri }, range: opened.diagnostics[0].range, context: { diagnostics: opened.diagnostics },
  });
  assert.equal(actions.length, 1);
  const [fix] = actions;
  assert.equal(fix.kind, 'quickfix');
  assert.equal(fix.isPreferred, true);
  assert.deepEqual(fix.diagnostics, opened.diagnostics);
  assert.deepEqual(Object.keys(fix.edit.changes), [uri]);
  const fixed = applyEdits(text, fix.edit.changes[uri]);
  assert.equal(fixed, entry('名前', '10'));
  const changed = await server.change(uri, fixed, 2);
  assert.deepEqual(changed, { uri, version: 2, diagnostics: [] });
  const saved = server.published(uri);
  server.notify('textDocument/didSave', { textDocument: { uri }, text });
  assert.deepEqual(starts((await saved).diagnostics), [['letter-o-for-zero', 1, 0]], 'the text saved is checked');
  // A client that sends a changed range, though the server asks for whole texts.
  const ranged = server.published(uri);
  server.notify('textDocument/didChange', { textDocument: { uri, version: 3 }, contentChanges: [
    { range: { start: { line: 1, character: 1 }, end: { line: 1, character: 2 } }, text: '0' }] });
  assert.deepEqual(await ranged, { uri, version: 3, diagnostics: [] });
  const reopenedWithFinding = await server.change(uri, text, 4);
  assert.equal(reopenedWithFinding.diagnostics.length, 1);
  const away = await server.request('textDocument/codeAction', {
    textDocument: { uri }, range: { start: { line: 4, character: 0 }, end: { line: 4, character: 1 } },
    context: { diagnostics: [] },
  });
  assert.deepEqual(away, [], 'no action away from the finding');
  const closed = server.published(uri);
  server.notify('textDocument/didClose', { textDocument: { uri } });
  assert.deepEqual(await closed, { uri, diagnostics: [] });
  assert.equal(await server.stop(), 0);
});

test('quick fixes: a title each, and once made they leave no finding', async () => {
  const server = startServer();
  await server.initialize();
  const uri = 'file:///work/PELODRIN.DEF';
  const text = '名前\r\n\t5\r\n TRUE\r\nFALSE\r\n1O\r\n2\r\n';
  const { diagnostics } = await server.open(uri, text);
  const actions = await server.request('textDocument/codeAction', {
    textDocument: { uri }, range: { start: { line: 0, character: 0 }, end: { line: 6, character: 0 } },
    context: { diagnostics },
  });
  assert.deepEqual(actions.map((a) => [a.title, a.diagnostics[0].code]), [
    ['Delete "\\t"', 'tab-before-integer'],
    ['Delete " "', 'blank-before-flag'],
    ['Replace with "10"', 'letter-o-for-zero'],
  ]);
  const fixed = applyEdits(text, actions.flatMap((a) => a.edit.changes[uri]));
  assert.equal(fixed, '名前\r\n5\r\nTRUE\r\nFALSE\r\n10\r\n2\r\n');
  assert.deepEqual((await server.change(uri, fixed, 2)).diagnostics, []);
  assert.equal(await server.stop(), 0);
});

// The conversion is a quick fix of the findings it mends: an edit of the
// whole text, or in VS Code (which writes through iconv-lite and keeps one
// kind of line end a document) its extension's command.
const lineEndCases = [
  { name: 'LF line ends', text: 'a\n1\nTRUE\nFALSE\n1\n2\n', codes: ['lf-line-ends'] },
  { name: 'LF among CR LF, and lone CRs kept', text: 'a\r\n1\nTRUE\rFALSE\r\n1\r\n2\n', codes: ['mixed-line-ends'] },
];
for (const { name, text, codes } of lineEndCases) {
  test(`${name}: the conversion a quick fix, an edit of the whole text or VS Code's command`, async () => {
    const uri = 'file:///work/PELODRIN.DEF';
    const server = startServer();
    await server.initialize();
    const { diagnostics } = await server.open(uri, text);
    const found = diagnostics.filter((d) => codes.includes(d.code));
    assert.deepEqual(found.map((d) => d.code), codes);
    const everywhere = { start: { line: 0, character: 0 }, end: { line: 9, character: 0 } };
    const actions = await server.request('textDocument/codeAction', { textDocument: { uri }, range: everywhere, context: { diagnostics } });
    const [convert] = actions.filter((a) => a.title === 'Convert line ends to CR LF');
    assert.equal(convert.kind, 'quickfix');
    assert.equal(convert.isPreferred, true);
    assert.deepEqual(convert.diagnostics, found);
    assert.equal(convert.command, undefined);
    const converted = applyEdits(text, convert.edit.changes[uri]);
    assert.equal(converted, text.replace(/\r?\n/g, '\r\n'));
    const after = (await server.change(uri, converted, 2)).diagnostics;
    assert.deepEqual(after.filter((d) => /line-end/.test(d.code)), []);
    assert.equal(await server.stop(), 0);

    const vscode = startServer();
    await vscode.initialize({}, { initializationOptions: { shiftJisWriter: 'iconv-lite' } });
    const opened = (await vscode.open(uri, text)).diagnostics;
    const [command] = (await vscode.request('textDocument/codeAction', { textDocument: { uri }, range: found[0].range, context: { diagnostics: opened } }))
      .filter((a) => a.title === 'Convert line ends to CR LF');
    assert.deepEqual(command, {
      title: 'Convert line ends to CR LF', kind: 'quickfix', isPreferred: true, diagnostics: found,
      command: { title: 'Convert line ends to CR LF', command: 'pelodrin.convertToCrLf', arguments: [uri] },
    });
    assert.equal(await vscode.stop(), 0);
  });
}

test('fix all: the edits defcheck --fix makes, asked for as a source action', async () => {
  const server = startServer();
  await server.initialize();
  const uri = 'file:///work/PELODRIN.DEF';
  const text = '名前\n\t5\n TRUE\nＦＡＬＳＥ\n1O\n2\n';
  await server.open(uri, text);
  const range = { start: { line: 0, character: 0 }, end: { line: 0, character: 0 } };
  const plain = await server.request('textDocument/codeAction', { textDocument: { uri }, range, context: { diagnostics: [] } });
  assert.deepEqual(plain.filter((a) => a.kind === 'source.fixAll'), [], 'only where source actions are asked for');
  const actions = await server.request('textDocument/codeAction', {
    textDocument: { uri }, range, context: { diagnostics: [], only: ['source.fixAll'] },
  });
  const [all] = actions.filter((a) => a.kind === 'source.fixAll');
  assert.equal(all.title, 'Mend all that defcheck --fix mends');
  const fixed = applyEdits(text, all.edit.changes[uri]);
  assert.equal(fixed, '名前\r\n5\r\nTRUE\r\nFALSE\r\n10\r\n2\r\n');
  // One edit, from the first change to the end of the last: a CR before the last LF, which it keeps.
  assert.deepEqual(all.edit.changes[uri].map((e) => e.range), [{ start: { line: 0, character: 2 }, end: { line: 5, character: 1 } }]);
  assert.deepEqual((await server.change(uri, fixed, 2)).diagnostics, []);
  const none = await server.request('textDocument/codeAction', {
    textDocument: { uri }, range, context: { diagnostics: [], only: ['source'] },
  });
  assert.deepEqual(none.filter((a) => a.kind === 'source.fixAll'), [], 'nothing left to mend');
  assert.equal(await server.stop(), 0);
});

test('document symbols: one an entry, named by its text', async () => {
  const server = startServer();
  await server.initialize();
  const uri = 'file:///work/PELODRIN.DEF';
  await server.open(uri, `; 設定\r\n${entry('名前')}; 二つ目\r\n${entry('second')}`);
  const symbols = await server.request('textDocument/documentSymbol', { textDocument: { uri } });
  assert.deepEqual(symbols.map((s) => [s.name, s.kind, s.range.start, s.range.end]), [
    ['名前', 23, { line: 1, character: 0 }, { line: 7, character: 0 }],
    ['second', 23, { line: 8, character: 0 }, { line: 14, character: 0 }],
  ]);
  assert.equal(await server.stop(), 0);
});

test('the lifecycle: errors before initialize and after shutdown, unknown methods, the exit status', async () => {
  const server = startServer();
  await assert.rejects(server.request('textDocument/documentSymbol', { textDocument: { uri: 'file:///x' } }),
    { code: -32002 });
  const { capabilities } = await server.initialize();
  assert.deepEqual(capabilities.textDocumentSync.change, 1);
  assert.equal(capabilities.documentSymbolProvider, true);
  assert.equal(capabilities.hoverProvider, true);
  await assert.rejects(server.request('initialize', { capabilities: {} }), { code: -32600 });
  await assert.rejects(server.request('textDocument/definition', {}), { code: -32601 });
  server.notify('$/unknownNotification', {});
  assert.equal(await server.request('shutdown'), null);
  await assert.rejects(server.request('textDocument/documentSymbol', { textDocument: { uri: 'file:///x' } }),
    { code: -32600 });
  server.notify('exit');
  assert.equal(await server.exited, 0);

  const unfinished = startServer();
  await unfinished.initialize();
  unfinished.notify('exit');
  assert.equal(await unfinished.exited, 1, 'exit without shutdown');
});

test('hover: the entry and field of a value line, and what def2cfg stores', async () => {
  const server = startServer();
  await server.initialize();
  const uri = 'file:///work/PELODRIN.DEF';
  await server.open(uri, `; 設定\r\n${entry('名前', ' $10 ; 十六')}; 二つ目\r\n${entry('second', '1O')}x\r\n`);
  const hover = (line, character) => server.request('textDocument/hover', { textDocument: { uri }, position: { line, character } });
  const cases = [
    [1, 1, 'entry 1, Text (text): def2cfg stores "名前"', [1, 0, 1, 2]],
    [2, 3, 'entry 1, Int1 (integer): def2cfg stores 16 ($0010)', [2, 0, 2, 4]],
    [2, 8, 'entry 1, Int1 (integer): def2cfg stores 16 ($0010)', [2, 0, 2, 4]],
    [4, 0, 'entry 1, Bool2 (flag): def2cfg stores FALSE', [4, 0, 4, 5]],
    [8, 5, 'entry 2, Text (text): def2cfg stores "second"', [8, 0, 8, 6]],
  ];
  for (const [line, character, value, [l1, c1, l2, c2]] of cases) {
    assert.deepEqual(await hover(line, character), {
      contents: { kind: 'plaintext', value },
      range: { start: { line: l1, character: c1 }, end: { line: l2, character: c2 } },
    }, `${line}:${character}`);
  }
  for (const [line, character] of [[0, 2], [7, 1], [14, 0], [99, 0]]) {
    assert.equal(await hover(line, character), null, `${line}:${character}`);
  }
  assert.equal(await server.stop(), 0);
});

// The inlay hints of lines from..to (end exclusive) as [line, character, label].
const inlayHints = async (server, uri, from, to, character = 0) => (await server.request('textDocument/inlayHint', {
  textDocument: { uri }, range: { start: { line: from, character: 0 }, end: { line: to, character } },
})).map((h) => [h.position.line, h.position.character, h.label]);

test('inlay hints: the field of each value line, what def2cfg stores where it differs, a text past 40 bytes', async () => {
  const server = startServer();
  const { capabilities } = await server.initialize();
  assert.equal(capabilities.inlayHintProvider, true);
  const uri = 'file:///work/PELODRIN.DEF';
  await server.open(uri, `; 設定\r\n名前 ; 名\r\n40000\r\ntrue\r\nFALSE\r\n$1E\r\n-1\r\n\r\n${'あ'.repeat(21)}\r\n+7\r\nTRUE\r\nTRUE\r\n$FFFF\r\n007\r\n`);
  assert.deepEqual(await inlayHints(server, uri, 0, 99), [
    [1, 0, 'entry 1, Text'], [2, 0, 'Int1'], [2, 5, '→ -25536 ($9C40)'], [3, 0, 'Bool1'], [4, 0, 'Bool2'],
    [5, 0, 'Int2'], [5, 3, '→ 30'], [6, 0, 'Int3'],
    [8, 0, 'entry 2, Text'], [8, 21, '42 bytes, def2cfg keeps 40'], [9, 0, 'Int1'], [9, 2, '→ 7'], [10, 0, 'Bool1'],
    [11, 0, 'Bool2'], [12, 0, 'Int2'], [12, 5, '→ -1'], [13, 0, 'Int3'], [13, 3, '→ 7'],
  ]);
  const [hint] = await server.request('textDocument/inlayHint', {
    textDocument: { uri }, range: { start: { line: 2, character: 0 }, end: { line: 2, character: 5 } } });
  assert.deepEqual(hint, { position: { line: 2, character: 0 }, label: 'Int1', kind: 2, paddingRight: true });
  // A range of one line; an empty range at a line's start; one that ends where a value does; a range past the end.
  assert.deepEqual(await inlayHints(server, uri, 5, 6), [[5, 0, 'Int2'], [5, 3, '→ 30']]);
  assert.deepEqual(await inlayHints(server, uri, 5, 5), [[5, 0, 'Int2']]);
  assert.deepEqual(await inlayHints(server, uri, 5, 5, 3), [[5, 0, 'Int2'], [5, 3, '→ 30']]);
  assert.deepEqual(await inlayHints(server, uri, 0, 1), []);
  assert.deepEqual(await inlayHints(server, uri, 14, 99), []);
  assert.deepEqual(await server.request('textDocument/inlayHint', {
    textDocument: { uri: 'file:///work/other.def' }, range: { start: { line: 0, character: 0 }, end: { line: 1, character: 0 } } }), []);
  assert.equal(await server.stop(), 0);
});

// Entry 2 has lost its Int1, entry 4 has a line too many, a line meant as
// a comment stands before entry 6, and entry 7 is cut short.
const shiftedEntries = `${entry('one')}two\r\nTRUE\r\nFALSE\r\n1\r\n2\r\n${entry('three')}four\r\n1\r\nTRUE\r\nTRUE\r\nFALSE\r\n3\r\n4\r\n` +
  `${entry('five')}# six\r\n${entry('six')}seven\r\n1\r\n`;
const shiftedHints = [
  [6, 0, 'entry 2, Text'], [7, 0, 'Bool1'], [7, 4, 'Int1: def2cfg fails here'], [8, 0, 'Bool2'], [9, 0, 'Int2'], [10, 0, 'Int3'],
  [17, 0, 'entry 4, Text'], [18, 0, 'Int1'], [19, 0, 'Bool1'], [20, 0, 'Bool2'], [21, 0, 'a line too many'],
  [21, 5, 'Int2: def2cfg fails here'], [22, 0, 'Int2'], [23, 0, 'Int3'],
];

test('inlay hints: a shifted entry as the check reads it, the shift told where def2cfg fails', async () => {
  const server = startServer();
  await server.initialize();
  const uri = 'file:///work/PELODRIN.DEF';
  const { diagnostics } = await server.open(uri, shiftedEntries);
  const all = await inlayHints(server, uri, 0, 99);
  for (const hint of shiftedHints) assert.ok(all.some((h) => JSON.stringify(h) === JSON.stringify(hint)), JSON.stringify(hint));
  assert.deepEqual(all.filter(([line]) => line >= 30), [
    [30, 0, 'a line too many'], [31, 0, 'entry 6, Text'], [31, 3, 'Int1: def2cfg fails here'],
    [32, 0, 'Int1'], [33, 0, 'Bool1'], [34, 0, 'Bool2'], [35, 0, 'Int2'], [36, 0, 'Int3'],
    [37, 0, 'entry 7, Text'], [38, 0, 'Int1'],
  ]);
  // The hints of each line alone are those of the whole text: the reading
  // of a range starts where the check's entries start.
  const lineByLine = [];
  for (let line = 0; line < 40; line++) lineByLine.push(...await inlayHints(server, uri, line, line + 1));
  assert.deepEqual(lineByLine, all);
  // The value def2cfg fails on carries the check's finding and its notes.
  const hints = await server.request('textDocument/inlayHint', {
    textDocument: { uri }, range: { start: { line: 7, character: 0 }, end: { line: 8, character: 0 } } });
  const told = diagnostics.find((d) => d.range.start.line === 7);
  assert.equal(hints[1].tooltip, `${told.message}\n\n${told.relatedInformation[0].message}`);
  assert.match(hints[1].tooltip, /entry 2 seems to have 5 value lines instead of 6 \(one is missing: Int1\)/);
  assert.equal(await server.stop(), 0);
});

test('inlay hints in Japanese, at UTF-16 columns after Japanese text', async () => {
  const server = startServer();
  await server.initialize({}, { locale: 'ja' });
  const uri = 'file:///work/PELODRIN.DEF';
  await server.open(uri, `${'名'.repeat(25)}\r\n$10\r\nTRUE\r\nFALSE\r\n1\r\n2\r\n二\r\nTRUE\r\nFALSE\r\n1\r\n2\r\n${entry('三')}`);
  assert.deepEqual(await inlayHints(server, uri, 0, 2), [
    [0, 0, 'エントリ 1 の Text'], [0, 25, '50 バイト、def2cfg は 40 バイトまで格納'], [1, 0, 'Int1'], [1, 3, '→ 16'],
  ]);
  const hints = await server.request('textDocument/inlayHint', {
    textDocument: { uri }, range: { start: { line: 7, character: 0 }, end: { line: 7, character: 4 } } });
  assert.deepEqual(hints.map((h) => h.label), ['Bool1', 'Int1: def2cfg はここで失敗します']);
  assert.match(hints[1].tooltip, /エントリ 2 は値の行が 6 行ではなく 5 行のようです/);
  assert.equal(await server.stop(), 0);
});

test('inlay hints of a visible range deep in a long document, numbered as the whole', async () => {
  const server = startServer();
  await server.initialize();
  const uri = 'file:///work/PELODRIN.DEF';
  // More findings than are listed, then entry 30000 with a line too many.
  const text = entry('a', '1O').repeat(1200) + entry('a').repeat(28799) + 'extra\r\n1\r\nTRUE\r\nTRUE\r\nFALSE\r\n3\r\n4\r\n' +
    entry('b', '$10').repeat(20000);
  await server.open(uri, text);
  const first = 6 * 29999;
  assert.deepEqual(await inlayHints(server, uri, first + 3, first + 6), [
    [first + 3, 0, 'Bool2'], [first + 4, 0, 'a line too many'], [first + 4, 5, 'Int2: def2cfg fails here'], [first + 5, 0, 'Int2'],
  ]);
  // Its finding is not among those listed: the tooltip numbers its lines and entries as the whole file.
  const hints = await server.request('textDocument/inlayHint', {
    textDocument: { uri }, range: { start: { line: first + 4, character: 0 }, end: { line: first + 4, character: 5 } } });
  assert.match(hints[1].tooltip, new RegExp(`^entry 30000, Int2: "FALSE" is not an integer;.*\\n\\nentry 30000 seems to have 7 value lines ` +
    `instead of 6 \\(one too many: line ${first + 5}\\): .* goes on with entry 30001 starting here$`, 's'));
  const later = first + 7 + 6 * 12345;
  assert.deepEqual(await inlayHints(server, uri, later, later + 2), [
    [later, 0, 'entry 42346, Text'], [later + 1, 0, 'Int1'], [later + 1, 3, '→ 16'],
  ]);
  assert.equal(await server.stop(), 0);
});

test('folding ranges: each entry with the comment lines right above it', async () => {
  const server = startServer();
  const { capabilities } = await server.initialize();
  assert.equal(capabilities.foldingRangeProvider, true);
  const uri = 'file:///work/PELODRIN.DEF';
  await server.open(uri, `; header\r\n\r\n; one\r\n  ; its note\r\n${entry('one')}; two\r\n${entry('two')}\r\n${entry('three')}x\r\n`);
  const folds = () => server.request('textDocument/foldingRange', { textDocument: { uri } });
  assert.deepEqual(await folds(), [{ startLine: 2, endLine: 9 }, { startLine: 10, endLine: 16 }, { startLine: 18, endLine: 23 }]);
  // An entry's fold stops at the one before it; the client's limit holds.
  await server.change(uri, `${entry('one')}; between\r\n${entry('two')}`, 2);
  assert.deepEqual(await folds(), [{ startLine: 0, endLine: 5 }, { startLine: 6, endLine: 12 }]);
  assert.equal(await server.stop(), 0);
  const limited = startServer();
  await limited.request('initialize', { processId: null, rootUri: null, capabilities: { textDocument: { foldingRange: { rangeLimit: 2 } } } });
  await limited.notify('initialized', {});
  await limited.open(uri, entry('a').repeat(5));
  assert.deepEqual(await limited.request('textDocument/foldingRange', { textDocument: { uri } }),
    [{ startLine: 0, endLine: 5 }, { startLine: 6, endLine: 11 }]);
  assert.equal(await limited.stop(), 0);
});

test('a document with a finding every entry: the first 1000 findings and 10000 symbols listed', async () => {
  const server = startServer();
  await server.initialize();
  const uri = 'file:///work/PELODRIN.DEF';
  const { diagnostics } = await server.open(uri, entry('a', '1O').repeat(10100));
  assert.equal(diagnostics.length, 1001);
  assert.match(diagnostics[999].message, /"10"$/);
  assert.deepEqual([diagnostics[1000].code, diagnostics[1000].severity, diagnostics[1000].message, diagnostics[1000].range],
    ['lsp-more-findings', 3, '9100 more findings are not listed; defcheck on the file lists them all', diagnostics[999].range]);
  const symbols = await server.request('textDocument/documentSymbol', { textDocument: { uri } });
  assert.equal(symbols.length, 10000);
  assert.equal(symbols[9999].detail, 'entry 10000');
  const hover = await server.request('textDocument/hover', { textDocument: { uri }, position: { line: 6 * 10099 + 1, character: 0 } });
  assert.equal(hover.contents.value, 'entry 10100, Int1 (integer): not an integer, def2cfg fails here');
  assert.equal(await server.stop(), 0);
  assert.match(server.stderr, /only the first 10000 entries are listed as symbols in file:\/\/\/work\/PELODRIN\.DEF/);
});

test('the listed findings, symbols and folds one below, at and one past their limits', async () => {
  const server = startServer();
  await server.initialize();
  const uri = 'file:///work/PELODRIN.DEF';
  await server.open(uri, '', 0);
  for (const [count, version] of [[999, 1], [1000, 2], [1001, 3]]) {
    const { diagnostics } = await server.change(uri, entry('a', '1O').repeat(count), version);
    assert.equal(diagnostics.filter((d) => d.code === 'letter-o-for-zero').length, Math.min(count, 1000), `${count} findings`);
    const more = diagnostics.filter((d) => d.code === 'lsp-more-findings').map((d) => d.message);
    assert.deepEqual(more, count > 1000 ? ['1 more finding is not listed; defcheck on the file lists them all'] : [], `${count} findings`);
  }
  for (const [count, version] of [[9999, 4], [10000, 5], [10001, 6]]) {
    await server.change(uri, entry('a').repeat(count), version);
    const symbols = await server.request('textDocument/documentSymbol', { textDocument: { uri } });
    assert.equal(symbols.length, Math.min(count, 10000), `${count} entries`);
    const folds = await server.request('textDocument/foldingRange', { textDocument: { uri } });
    assert.equal(folds.length, Math.min(count, 10000), `${count} entries folded`);
    assert.deepEqual(folds.at(-1), { startLine: 6 * (Math.min(count, 10000) - 1), endLine: 6 * Math.min(count, 10000) - 1 });
  }
  assert.equal(await server.stop(), 0);
});

const frame = (body) => Buffer.concat([Buffer.from(`Content-Length: ${Buffer.byteLength(body)}\r\n\r\n`), Buffer.from(body)]);

test('messages of the wrong form: an error answer, and the server goes on', async () => {
  const server = startServer();
  await server.initialize();
  const uri = 'file:///work/PELODRIN.DEF';
  server.child.stdin.write(frame('{"jsonrpc": "2.0", "id": 5, "method": '));
  server.child.stdin.write(frame(Buffer.concat([
    Buffer.from('{"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///bad","version":1,"text":"a'),
    Buffer.from([0xff]), Buffer.from('"}}}')])));
  server.child.stdin.write(frame('[1, 2]'));
  await assert.rejects(server.request('textDocument/codeAction', { textDocument: 5 }), { code: -32602 });
  const opened = server.open('file:///work/OTHER.DEF', entry('名前'));
  await opened;
  for (const position of [{ line: '1', character: 0 }, { line: 1.5, character: 0 }, { line: 1 }]) {
    await assert.rejects(server.request('textDocument/hover',
      { textDocument: { uri: 'file:///work/OTHER.DEF' }, position }), { code: -32602 }, JSON.stringify(position));
  }
  await server.notify('textDocument/didOpen', { textDocument: { uri, version: 1, text: 5 } });
  await server.notify('textDocument/didChange', { textDocument: { uri: 'file:///never/opened', version: 2 },
    contentChanges: [{ text: '' }] });
  const symbols = await server.request('textDocument/documentSymbol', { textDocument: { uri } });
  assert.deepEqual(symbols, []);
  const errors = server.logged.filter((m) => /without id/.test(m)).map((m) => JSON.parse(m.replace(/^[^\n]*\n/, '')).code);
  assert.deepEqual(errors, [-32700, -32700, -32600], server.logged.join('\n'));
  assert.equal(await server.stop(), 0);
  assert.match(server.stderr, /no open document file:\/\/\/never\/opened/);
});

const brokenStreams = [
  { name: 'a header without Content-Length', bytes: 'Content-Type: application/json\r\n\r\n{}', stderr: /without Content-Length/ },
  { name: 'a length over the limit', bytes: 'Content-Length: 67108865\r\n\r\n{}', stderr: /longer than 64 MiB/ },
  { name: 'a length past the end of the input', bytes: 'Content-Length: 100\r\n\r\n{}', stderr: /ended inside a message/ },
];

for (const { name, bytes, stderr } of brokenStreams) {
  test(`a broken stream ends the server with status 1: ${name}`, async () => {
    const server = startServer();
    await server.initialize();
    server.child.stdin.end(bytes);
    assert.equal(await server.exited, 1);
    assert.match(server.stderr, stderr);
    server.connection.dispose();
  });
}

test('the client\'s locale ja: the messages, the hover and the quick fix in Japanese', async () => {
  const server = startServer();
  await server.initialize({}, { locale: 'ja' });
  const uri = 'file:///work/PELODRIN.DEF';
  const { diagnostics } = await server.open(uri, entry('名前', '3O'));
  assert.deepEqual(diagnostics.map((d) => [d.code, d.message]), [['letter-o-for-zero',
    'エントリ 1 の Int1: "3O" は整数ではありません。英字の O はゼロではありません。"30" と書いてください。']]);
  const actions = await server.request('textDocument/codeAction', {
    textDocument: { uri }, range: diagnostics[0].range, context: { diagnostics },
  });
  assert.deepEqual(actions.map((a) => a.title), ['"30" に置き換え']);
  const hover = await server.request('textDocument/hover', { textDocument: { uri }, position: { line: 0, character: 1 } });
  assert.equal(hover.contents.value, 'エントリ 1 の Text（テキスト）: def2cfg は "名前" を格納します');
  assert.equal(await server.stop(), 0);
});

// A whole session written at once, its messages read back by their frames.
async function rawSession(bodies, options = {}) {
  const command = [...wrapper, program, '--lsp', ...(options.args ?? [])];
  const child = spawn(command[0], command.slice(1), { stdio: ['pipe', 'pipe', 'pipe'], env: serverEnvironment(options.env) });
  running.add(child);
  const out = [];
  let stderr = '';
  child.stdout.on('data', (data) => out.push(data));
  child.stderr.on('data', (data) => { stderr += data; });
  const status = new Promise((resolve) => child.on('close', (code) => { running.delete(child); resolve(code); }));
  for (const body of bodies) child.stdin.write(frame(body));
  child.stdin.end();
  const code = await status;
  const messages = [];
  for (let bytes = Buffer.concat(out); bytes.length > 0;) {
    const head = bytes.indexOf('\r\n\r\n');
    const length = Number(/Content-Length: (\d+)/.exec(bytes.subarray(0, head).toString())[1]);
    messages.push(JSON.parse(bytes.subarray(head + 4, head + 4 + length).toString()));
    bytes = bytes.subarray(head + 4 + length);
  }
  return { code, messages, stderr, answer: (id) => messages.find((m) => m.id === id) };
}

const rpcBody = (id, method, params) => JSON.stringify({ jsonrpc: '2.0', ...(id === undefined ? {} : { id }), method, params });
const nested = (depth) => '['.repeat(depth) + ']'.repeat(depth);

// What a hostile or broken client sends: a version and a writer nested
// deeper than any stack, positions past the protocol's integers or below
// zero, a NUL after a message. Each is refused or read for what the
// protocol allows, and the server goes on.
test('deep nesting, positions out of range and a NUL byte: answered, and the server goes on', async () => {
  const uri = 'file:///work/PELODRIN.DEF';
  const hover = (id, line, character) => rpcBody(id, 'textDocument/hover', { textDocument: { uri }, position: { line, character } });
  const session = await rawSession([
    '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{},"initializationOptions":{"shiftJisWriter":'
      + nested(1000000) + '}}}',
    rpcBody(undefined, 'initialized', {}),
    '{"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///deep/PELODRIN.DEF","version":'
      + nested(100000) + ',"text":"a"}}}',
    rpcBody(undefined, 'textDocument/didOpen', { textDocument: { uri, version: 1.5, text: entry('1O') } }),
    rpcBody(undefined, 'textDocument/didOpen', { textDocument: { uri, version: 1, text: entry('名前', '1O') } }),
    hover(2, 1, 0),
    '{"jsonrpc":"2.0","id":3,"method":"textDocument/hover","params":{"textDocument":{"uri":"' + uri
      + '"},"position":{"line":18446744073709551615,"character":0}}}',
    hover(4, -1, 0),
    hover(5, 1, -1),
    hover(6, 2147483648, 0),
    hover(7, 2147483647, 2147483647),
    rpcBody(undefined, 'textDocument/didChange', { textDocument: { uri, version: 2 }, contentChanges: [
      { range: { start: { line: -1, character: 0 }, end: { line: 0, character: 0 } }, text: 'x' }] }),
    rpcBody(undefined, 'textDocument/didChange', { textDocument: { uri, version: [2] }, contentChanges: [{ text: '' }] }),
    rpcBody(8, 'textDocument/documentSymbol', { textDocument: { uri } }),
    rpcBody(9, 'textDocument/documentSymbol', { textDocument: { uri: 'file:///deep/PELODRIN.DEF' } }),
    '{"jsonrpc":"2.0","id":10,"method":"shutdown"}\0',
    rpcBody(11, 'shutdown'),
    rpcBody(undefined, 'exit'),
  ]);
  assert.equal(session.code, 0, session.stderr);
  assert.ok(session.answer(1).result.capabilities, 'initialize answered');
  const published = session.messages.filter((m) => m.method === 'textDocument/publishDiagnostics');
  assert.deepEqual(published.map((m) => [m.params.uri, m.params.version, m.params.diagnostics.map((d) => d.code)]),
    [[uri, 1, ['letter-o-for-zero']]], 'the document of a version that is no integer is not opened, nor changed');
  assert.equal(session.answer(2).result.contents.value, 'entry 1, Int1 (integer): not an integer, def2cfg fails here');
  for (const id of [3, 4, 5, 6]) assert.equal(session.answer(id).error.code, -32602, `request ${id}`);
  assert.equal(session.answer(7).result, null, 'a position past the text is its end');
  assert.equal(session.answer(8).result[0].name, '名前');
  assert.deepEqual(session.answer(9).result, []);
  assert.equal(session.answer(10), undefined);
  assert.deepEqual(session.messages.filter((m) => m.id === null).map((m) => m.error.code), [-32700]);
  assert.equal(session.answer(11).result, null);
  assert.equal(session.stderr.match(/a version that is no integer/g).length, 3);
  assert.equal(session.stderr.match(/a position that is no pair of integers from 0 to 2147483647/g).length, 5);
});

// The protocol's edges, one session: ids of any integer, a response where a
// request belongs, params nested past what is read, a save of a document
// never opened, a URI's escapes, a # line before the first entry, a text
// that stores only blanks, and a message of the longest length read.
test('the protocol\'s edges: each answered as the protocol says, and the server goes on', async () => {
  const uri = 'file:///work/PELODRIN.DEF';
  const blanks = 'file:///work/BLANKS.DEF';
  const escaped = 'file:///work/A%0AB.DEF';
  const never = 'file:///work/NEVER.DEF';
  const longest = 64 * 1024 * 1024;
  const shutdown = '{"jsonrpc":"2.0","id":99,"method":"shutdown"';
  const session = await rawSession([
    rpcBody(1, 'initialize', { capabilities: {} }),
    rpcBody(undefined, 'initialized', {}),
    rpcBody(undefined, 'textDocument/didOpen', { textDocument: { uri, version: 1, text: `# note\r\n${entry('名前', '1O')}` } }),
    rpcBody(undefined, 'textDocument/didOpen', { textDocument: { uri: blanks, version: 1, text: entry(`${' '.repeat(40)}x`) } }),
    rpcBody(undefined, 'textDocument/didOpen', { textDocument: { uri: escaped, version: 1, text: 'a\n1\nTRUE\nFALSE\n1\n2\n' } }),
    rpcBody(undefined, 'textDocument/didSave', { textDocument: { uri: never }, text: entry('x', '1O') }),
    rpcBody(-5, 'textDocument/documentSymbol', { textDocument: { uri } }),
    rpcBody(2, 'textDocument/hover', { textDocument: { uri }, position: { line: 0, character: 1 } }),
    rpcBody(3, 'textDocument/documentSymbol', { textDocument: { uri: blanks } }),
    rpcBody(4, 'textDocument/documentSymbol', { textDocument: { uri: never } }),
    JSON.stringify({ jsonrpc: '2.0', result: 1 }),
    rpcBody(5, 'textDocument/hover', { textDocument: { uri }, position: { line: 2, character: 0 }, deeper: JSON.parse(nested(70)) }),
    shutdown + ' '.repeat(longest - shutdown.length - 1) + '}',
    rpcBody(undefined, 'exit'),
  ]);
  assert.equal(session.code, 0, session.stderr);
  const published = Object.fromEntries(session.messages.filter((m) => m.method === 'textDocument/publishDiagnostics')
    .map((m) => [m.params.uri, m.params.diagnostics]));
  assert.deepEqual(Object.keys(published).sort(), [escaped, blanks, uri].sort(), 'a save of a document never opened checks nothing');
  // The # line is entry 1's text as def2cfg reads it; the check takes it for a comment, and entry 1 starts after it.
  assert.deepEqual(published[uri].map((d) => [d.code, d.range.start.line, d.relatedInformation?.length]),
    [['malformed-integer', 1, 1], ['letter-o-for-zero', 2, undefined]]);
  assert.ok(!('relatedInformation' in published[uri][1]), 'no empty relatedInformation');
  assert.deepEqual(session.answer(-5).result.map((s) => [s.name, s.range.start.line, s.range.end.line]), [['名前', 1, 7]]);
  assert.equal(session.answer(2).result, null, 'the # line is no value line');
  assert.deepEqual(session.answer(3).result.map((s) => s.name), ['entry 1'], 'a text stored as blanks is named by its entry');
  assert.deepEqual(session.answer(4).result, []);
  assert.match(published[escaped].find((d) => d.code === 'lf-line-ends').message, /defcheck --fix 'A\nB\.DEF'$/);
  assert.deepEqual(session.messages.filter((m) => m.id === null).map((m) => m.error.code), [-32600]);
  assert.equal(session.answer(5).result.contents.value, 'entry 1, Int1 (integer): not an integer, def2cfg fails here');
  assert.equal(session.answer(99).result, null, 'a message of 64 MiB is read');
  assert.match(session.stderr, /no open document file:\/\/\/work\/NEVER\.DEF/);
});

// The client's locale first; without one --lang, then the environment, as
// on the command line. Under Wine the environment does not name the
// user's language.
const localeCases = [
  { name: '--lang=ja', args: ['--lang=ja'], japanese: true },
  { name: '--lang ja', args: ['--lang', 'ja'], japanese: true },
  { name: 'LANG=ja_JP.UTF-8', env: { LANG: 'ja_JP.UTF-8' }, japanese: true, native: true },
  { name: 'LANGUAGE=ja with LANG=en_US.UTF-8', env: { LANGUAGE: 'ja', LANG: 'en_US.UTF-8' }, japanese: true, native: true },
  { name: 'LC_MESSAGES=ja_JP.UTF-8 with LANG=C', env: { LC_MESSAGES: 'ja_JP.UTF-8', LANG: 'C' }, japanese: true, native: true },
  { name: 'LC_ALL=C over LANG=ja_JP.UTF-8', env: { LC_ALL: 'C', LANG: 'ja_JP.UTF-8' }, japanese: false, native: true },
  { name: '--lang=en over LANG=ja_JP.UTF-8', args: ['--lang=en'], env: { LANG: 'ja_JP.UTF-8' }, japanese: false },
  { name: 'the client\'s locale en over --lang=ja', args: ['--lang=ja'], locale: 'en', japanese: false },
  { name: 'the client\'s locale ja-JP over --lang=en', args: ['--lang=en'], locale: 'ja-JP', japanese: true },
];
for (const { name, args, env, locale, japanese, native } of localeCases) {
  nodeTest(`the language without a client locale from --lang, then the environment: ${name}`, { timeout: 120000, skip: native && wrapper.length > 0 }, async () => {
    const session = await rawSession([
      rpcBody(1, 'initialize', { capabilities: {}, ...(locale ? { locale } : {}) }),
      rpcBody(undefined, 'textDocument/didOpen', { textDocument: { uri: 'file:///work/PELODRIN.DEF', version: 1, text: entry('a', '3O') } }),
      rpcBody(2, 'shutdown'),
      rpcBody(undefined, 'exit'),
    ], { args, env });
    const [published] = session.messages.filter((m) => m.method === 'textDocument/publishDiagnostics');
    assert.equal(published.params.diagnostics[0].message, japanese
      ? 'エントリ 1 の Int1: "3O" は整数ではありません。英字の O はゼロではありません。"30" と書いてください。'
      : 'entry 1, Int1: "3O" is not an integer; the letter O is not a zero: write "30"');
  });
}

// A change list is made whole or not at all: after a refused one the
// document, its findings, symbols and fixes are as they were. A lone half
// of a surrogate pair is a character of its own (U+FFFD), not a broken
// message; a byte-order mark gets the command line's finding and fix.
test('broken changes: refused whole; a lone surrogate is U+FFFD; a byte-order mark alone as on the command line', async () => {
  const uri = 'file:///work/PELODRIN.DEF';
  const text = entry('名前', '3O') + entry('second');
  const change = (version, contentChanges) => rpcBody(undefined, 'textDocument/didChange', { textDocument: { uri, version }, contentChanges });
  const range = (start, end) => ({ start: { line: start, character: 0 }, end: { line: end, character: 0 } });
  const codeActions = (id) => rpcBody(id, 'textDocument/codeAction', { textDocument: { uri }, range: range(0, 12), context: { diagnostics: [] } });
  const session = await rawSession([
    rpcBody(1, 'initialize', { capabilities: {} }),
    rpcBody(undefined, 'initialized', {}),
    rpcBody(undefined, 'textDocument/didOpen', { textDocument: { uri, version: 1, text } }),
    change(2, [{ text: 'x' }, 7]),
    change(3, [{ text: 'x' }, { range: range(0, 1) }]),
    change(4, [{ range: range(2, 1), text: 'x' }]),
    change(5, [{ text: 'x' }, { range: 'all', text: 'y' }]),
    rpcBody(2, 'textDocument/documentSymbol', { textDocument: { uri } }),
    codeActions(3),
    '{"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"' + uri
      + '","version":6},"contentChanges":[{"text":"\\ud800x\\udc00\\r\\n1\\r\\nTRUE\\r\\nFALSE\\r\\n1\\r\\n2\\r\\n"}]}}',
    rpcBody(4, 'textDocument/documentSymbol', { textDocument: { uri } }),
    change(7, [{ text: '\uFEFF' }]),
    codeActions(5),
    rpcBody(6, 'shutdown'),
    rpcBody(undefined, 'exit'),
  ]);
  assert.equal(session.code, 0, session.stderr);
  const published = session.messages.filter((m) => m.method === 'textDocument/publishDiagnostics');
  assert.deepEqual(published.map((m) => [m.params.version, m.params.diagnostics.map((d) => d.code)]),
    [[1, ['letter-o-for-zero']], [6, ['replacement-character', 'replacement-character']], [7, ['byte-order-mark', 'ends-inside-entry']]]);
  assert.deepEqual(session.answer(2).result.map((s) => s.name), ['名前', 'second']);
  assert.deepEqual(session.answer(3).result.map((a) => [a.title, a.edit.changes[uri][0].range.start.line]), [['Replace with "30"', 1]]);
  assert.deepEqual(session.answer(4).result.map((s) => s.name), ['?x?']);
  const [markFix] = session.answer(5).result;
  assert.deepEqual(markFix.edit.changes[uri], [{ range: { start: { line: 0, character: 0 }, end: { line: 0, character: 1 } }, newText: '' }]);
  assert.match(published[2].params.diagnostics[0].message, /^the file starts with a UTF-8 byte-order mark \(EF BB BF\)/);
  assert.equal(session.stderr.match(/none of the changes is made/g).length, 4, session.stderr);
  assert.equal(session.messages.filter((m) => m.error).length, 0, 'a lone surrogate is no parse error');
});

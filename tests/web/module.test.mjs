// The page's WebAssembly module under Node, as the page's script calls it:
// the findings, the rows of the table and the summary it gives of a DEF or
// a CFG, what it says of a character, and the integers it reads as typed.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import { outputs, startModule, outputOf, putInput, seededRandom } from "./node_module.mjs";

const lang = { en: 0, ja: 1 };

const { module: exports, memory } = await startModule();

function output(which) {
  return outputOf(exports, which);
}

// One row of the table, by its fields' names.
function rowsOf(bytes) {
  const numbers = new Int32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
  const rows = [];
  for (let at = 0; at < numbers.length; at += 20) {
    const row = numbers.slice(at, at + 20);
    rows.push({
      starts: [...row.slice(0, 6)], lengths: [...row.slice(6, 12)], bad: row[12] & 0x3f, pastStop: (row[12] & 0x100) !== 0,
      line: row[17], end: row[18], start: row[19],
    });
  }
  return rows;
}

function read(kind, bytes) {
  const at = exports.PageInput(bytes.length);
  memory().set(bytes, at);
  if (kind === "def") exports.PageReadDef(lang.en); else exports.PageReadCfg(lang.en);
  return {
    findings: JSON.parse(output(outputs.findings)),
    rows: rowsOf(output(outputs.rows)),
    summary: JSON.parse(output(outputs.said)),
  };
}

const lines = (...values) => Buffer.from(values.map((value) => `${value}\r\n`).join(""), "latin1");
const entry = (text, int1 = "1") => [text, int1, "TRUE", "FALSE", "-1", "300"];

// The 49 stored bytes of one entry.
function stored(text, { bool1 = 1, bool2 = 0 } = {}) {
  const bytes = Buffer.alloc(49);
  bytes[0] = text.length;
  Buffer.from(text, "latin1").copy(bytes, 1);
  bytes[41] = 1;
  bytes[43] = bool1;
  bytes[44] = bool2;
  return bytes;
}

test("a DEF's rows: each value's place from the file's first byte, a missing value's slot -1, the entries before the stop inside the CFG", () => {
  const { rows, summary } = read("def", Buffer.concat([lines(...entry("A"), ...entry("B", "1O")), lines("C", "3")]));
  assert.equal(summary.stopLine, 8);
  assert.deepEqual(rows.map((row) => [row.starts, row.bad, row.pastStop, row.line, row.start, row.end]), [
    [[0, 3, 6, 12, 19, 23], 0, false, 1, 0, 28],
    [[28, 31, 35, 41, 48, 52], 0b10, true, 7, 28, 57],
    [[57, 60, -1, -1, -1, -1], 0b111100, true, 13, 57, 63],
  ]);
});

test("the summary: warnings counted as warnings, and the line it gives", () => {
  const { summary } = read("def", lines(...entry("A", "40000"), ...entry("B", "$10000")));
  assert.deepEqual([summary.entries, summary.errors, summary.warnings, summary.summary],
    [2, 0, 2, "PELODRIN.DEF: 2 entries, 0 errors, 2 warnings\n"]);
});

test("a CFG's findings mark the byte itself; a DEF read after a CFG is placed by line and column", () => {
  const cfg = Buffer.concat([stored("AB", { bool1: 2 }), stored("A\rB")]);
  const { findings } = read("cfg", cfg);
  assert.deepEqual(findings.map((f) => [f.code, f.at, f.line, f.column]), [
    ["cfg-flag-byte", [43, 44], 1, 43],
    ["cfg-text-cr", [51, 52], 2, 51],
  ]);
  const def = read("def", lines(...entry("A", "1O")));
  assert.deepEqual(def.findings.map((f) => [f.code, f.at, f.line, f.column]), [["letter-o-for-zero", [3, 5], 2, 1]]);
});

test("a finding as the page reads it: whether it blocks def2cfg and --fix mends it, its message in the page's words, its place, entry and field, each fix's bytes and title, its notes", () => {
  const def = Buffer.concat([lines("caf\u00c3\u00a9", "1O", " TRUE", "FALSE", "-1", "300", "B", "2", "TRUE", "FALSE", "-1"),
    Buffer.from("300\n", "latin1")]);
  const fixAll = "\u201cFix all\u201d on this page";
  assert.deepEqual(read("def", def).findings, [
    { severity: "warning", blocks: true, code: "utf8-file", mendable: true,
      message: `the file looks like UTF-8, and def2cfg stores its texts as these bytes, which are read back as Shift-JIS; mend the file: ${fixAll}`,
      at: [3, 4], line: 1, column: 4, entry: 0, field: -1, fixes: [], notes: [] },
    { severity: "error", blocks: false, code: "letter-o-for-zero", mendable: true,
      message: 'entry 1, Int1: "1O" is not an integer; the letter O is not a zero: write "10"',
      at: [7, 9], line: 2, column: 1, entry: 1, field: 1, fixes: [{ at: [7, 9], bytes: "3130", title: 'Replace with "10"' }], notes: [] },
    { severity: "error", blocks: false, code: "blank-before-flag", mendable: true,
      message: 'entry 1, Bool1: " TRUE" is not a flag; a flag may not start with a space or a tab: remove it',
      at: [11, 16], line: 3, column: 1, entry: 1, field: 2, fixes: [{ at: [11, 12], bytes: "", title: 'Delete " "' }], notes: [] },
    { severity: "error", blocks: false, code: "malformed-integer", mendable: false,
      message: 'entry 2, Int3: "300\\n" is not an integer (spaces, a + or -, then decimal digits or $ and hexadecimal digits)',
      at: [57, 61], line: 12, column: 1, entry: 2, field: 5, fixes: [],
      notes: [{ code: "merged-lines", at: [57, 61], line: 12, column: 1,
        message: "line 12 holds an LF without a CR before it, which def2cfg reads as part of the line: what an editor shows as two lines is one line here, " +
          `and the values after it are shifted; convert the line ends first: ${fixAll}` }] },
    { severity: "warning", blocks: false, code: "mixed-line-ends", mendable: true,
      message: "some lines end in CR LF and some in LF alone, as this one: def2cfg reads an LF alone as part of its line, so from line 12 on the line numbers " +
        `here, which are def2cfg's, are behind an editor's; mend the file: ${fixAll}`,
      at: [60, 61], line: 12, column: 4, entry: 0, field: -1, fixes: [], notes: [] },
  ]);
});

test("a character is named as it is, with its code point", () => {
  for (const [codePoint, shown] of [[0x2460, '"①" (U+2460)'], [0x1f600, '"😀" (U+1F600)'], [0xe9, '"é" (U+00E9)']]) {
    exports.PageSayCharacter(codePoint, 0, lang.en);
    assert.ok(output(outputs.said).toString().startsWith(`${shown} has no Shift-JIS form`), output(outputs.said).toString());
  }
});

test("an integer as typed: read up to the 80 bytes def2cfg reads of a line", () => {
  const typed = (text) => {
    memory().set(Buffer.from(text, "latin1"), exports.PageTypedRoom());
    return exports.PageReadInteger(text.length) ? JSON.parse(output(outputs.said)) : null;
  };
  assert.deepEqual(typed(`${" ".repeat(79)}1`), { stored: 1, read: 1 });
  assert.deepEqual(typed("$FFFF ; all"), { stored: -1, read: 65535 });
  assert.equal(typed(`${" ".repeat(80)}1`), null);
  assert.equal(typed("1O"), null);
});

test("a DEF edited again and again: read again from before each edit, every output equals a whole reading", async () => {
  // A second module reads each DEF whole; the first reads each edited DEF
  // again only from before the edit, from the state it kept of the last.
  const whole = await startModule();
  const random = seededRandom(3601);
  // 40000 entries over many blocks, with findings all along: a letter O, a
  // long line, a comment, blank lines, an LF alone, a value too large.
  const parts = [];
  for (let at = 0; at < 40000; ++at) {
    const int1 = at % 4999 === 7 ? "1O" : at % 7919 === 3 ? "70000" : String(at % 300);
    const text = at % 6007 === 5 ? "T".repeat(90) : at % 3001 === 1 ? `E${at} ; note` : `Entry ${at}`;
    parts.push(`${text}\r\n${int1}\r\nTRUE\r\n${at % 5003 === 2 ? "\r\n" : ""}false\r\n$${(at * 7 % 65536).toString(16)}\r\n${-at}${at % 9001 === 4 ? "\n" : ""}\r\n`);
  }
  let def = Buffer.from(parts.join(""), "latin1");
  const inserts = ["\r\n", "\r", "\n", "\x1a", "X", "3O", "\r\nEntry\r\n1\r\nTRUE\r\nFALSE\r\n2\r\n3\r\n", "; c\r\n", "\r\n\r\n", "\x82\xa0", "\xe3\x81\x82", "\xef\xbb\xbf"];
  const outputsOf = (module) => [0, 1, 2, 4].map((which) => outputOf(module, which));
  for (const module of [exports, whole.module]) {
    putInput(module, def);
    module.PageReadDef(lang.en);
  }
  const undos = [];
  for (let step = 0; step < 150; ++step) {
    // Near the start, in the middle, near the end, anywhere, at the very
    // end, or in the block read after every 8192nd entry, where the reading
    // is kept.
    const where = random(8);
    const rows = new Int32Array(new Uint8Array(outputOf(whole.module, 1)).buffer);
    const kept = rows[Math.min(rows.length / 20 - 1, 8192 * (1 + random(4))) * 20 + 19];
    const start = Math.min(def.length, [random(200), (def.length >> 1) + random(200), Math.max(0, def.length - 1 - random(300)), random(def.length),
      def.length][where] ?? kept + random(70000));
    let removed = random(3) === 0 ? random(120) : random(4);
    let inserted = Buffer.from(inserts[random(inserts.length)], "latin1");
    let at = start;
    if (random(4) === 0 && undos.length) {
      // The last edit undone.
      const undo = undos.pop();
      at = undo.start;
      removed = undo.inserted.length;
      inserted = undo.removed;
    } else {
      removed = Math.min(removed, def.length - at);
      undos.push({ start: at, removed: Buffer.from(def.subarray(at, at + removed)), inserted });
    }
    def = Buffer.concat([def.subarray(0, at), inserted, def.subarray(at + removed)]);
    const language = step % 20 === 19 ? lang.ja : lang.en;
    putInput(exports, def);
    exports.PageReadEditedDef(language, at, def.length - at - inserted.length);
    putInput(whole.module, def);
    whole.module.PageReadDef(language);
    const [edited, read] = [outputsOf(exports), outputsOf(whole.module)];
    for (const [which, name] of ["findings", "rows", "cfg", "summary"].entries()) {
      assert.ok(edited[which].equals(read[which]), `step ${step}: ${removed} bytes at ${at} became ${inserted.length}: the ${name} differ`);
    }
  }
});

test("edits as people make them: the reading after each stops where it meets the last one again, and equals a whole reading", async () => {
  // As above, but the edits keep the entries' shape mostly: a value typed
  // into, replaced by a bad one or deleted, a line or an entry added or
  // deleted, next to the copies kept every 8192 entries and at the end,
  // where the findings about the whole file change.
  const whole = await startModule();
  const random = seededRandom(3602);
  const parts = [];
  for (let at = 0; at < 40000; ++at) {
    const int1 = at % 4999 === 7 ? "1O" : at % 7919 === 3 ? "70000" : String(at % 300);
    const text = at % 6007 === 5 ? "T".repeat(90) : at % 3001 === 1 ? `E${at} ; note` : `Entry ${at}`;
    // Now and then an entry a line short, a line too many, or a line
    // meant as a comment before it: the findings of these name lines.
    const extra = at % 7001 === 3500 ? "99\r\n" : "";
    parts.push(`${at % 8009 === 9 ? "#note\r\n" : ""}${text}\r\n${int1}\r\n${extra}${at % 7001 === 6 ? "" : "TRUE\r\n"}${at % 5003 === 2 ? "\r\n" : ""}false\r\n$${(at * 7 % 65536).toString(16)}\r\n${-at}${at % 9001 === 4 ? "\n" : ""}\r\n`);
  }
  let def = Buffer.from(parts.join(""), "latin1");
  for (const module of [exports, whole.module]) {
    putInput(module, def);
    module.PageReadDef(lang.en);
  }
  const values = ["7", "-3", "$7FFF", "70000", "1O", "TRUE", "x", "Entry", "", "; c", "\u0082\u00a0"];
  let met = 0, checked = 0;
  for (let step = 0; step < 120; ++step) {
    const rows = new Int32Array(new Uint8Array(outputOf(whole.module, 1)).buffer);
    const count = rows.length / 20;
    // An entry anywhere, or next to a kept copy, or among the last.
    const where = random(4);
    const row = Math.min(count - 1, [random(count), 8192 * (1 + random(4)) - 2 + random(4), count - 1 - random(3), 100 + random(200)][where]);
    const field = random(6);
    const start = rows[row * 20 + field], length = rows[row * 20 + 6 + field];
    const kind = start < 0 ? 5 : random(8);
    let at, removed, inserted;
    if (kind <= 2) {
      // Typed into, or a character deleted: the value's line stays a line.
      at = start + random(length + 1);
      removed = kind === 0 ? 0 : Math.min(1, start + length - at);
      inserted = kind === 2 ? "" : String(random(10));
    } else if (kind === 3) {
      [at, removed, inserted] = [start, length, values[random(values.length)]];
    } else if (kind === 4) {
      // The value's line deleted, or a line put before it.
      [at, removed, inserted] = random(2) ? [start, length + 2, ""] : [start, 0, ["\r\n", "; c\r\n", "Extra\r\n"][random(3)]];
    } else if (kind === 5) {
      // After the last entry, where the findings about the end change; a
      // Ctrl-Z there, then taken away.
      const ctrlZ = def[def.length - 1] === 0x1a;
      [at, removed, inserted] = [def.length - ctrlZ, Number(ctrlZ), ctrlZ ? "" : ["x\r\n", "\r\n", "\x1a", "Entry\r\n"][random(4)]];
    } else if (kind === 6) {
      // A whole entry added before this one.
      [at, removed, inserted] = [rows[row * 20 + 19], 0, "New\r\n1\r\nTRUE\r\nFALSE\r\n2\r\n3\r\n"];
    } else {
      // This entry deleted.
      [at, removed, inserted] = [rows[row * 20 + 19], rows[row * 20 + 18] - rows[row * 20 + 19], ""];
    }
    inserted = Buffer.from(inserted, "latin1");
    def = Buffer.concat([def.subarray(0, at), inserted, def.subarray(at + removed)]);
    putInput(exports, def);
    exports.PageReadEditedDef(lang.en, at, def.length - at - inserted.length);
    putInput(whole.module, def);
    whole.module.PageReadDef(lang.en);
    const [edited, read] = [[0, 1, 2, 4].map((which) => outputOf(exports, which)), [0, 1, 2, 4].map((which) => outputOf(whole.module, which))];
    for (const [which, name] of ["findings", "rows", "cfg", "summary"].entries()) {
      assert.ok(edited[which].equals(read[which]), `step ${step}: ${removed} bytes at ${at} became ${JSON.stringify(inserted.toString("latin1"))}: the ${name} differ`);
    }
    // An edit inside a value, past the first copy and before the last,
    // mostly leaves the entries as they were: both readings stop short of
    // the end. (Not where it empties the value, or adds a finding that the
    // check still holds back to sort at the next copy.)
    if (kind <= 3 && where !== 3 && row < count - 8192) {
      ++checked;
      met += exports.PageReadAgain(1) < def.length && exports.PageReadAgain(3) < def.length;
      if (process.env.SHOW && !(exports.PageReadAgain(1) < def.length && exports.PageReadAgain(3) < def.length)) console.log(step, kind, field, row, JSON.stringify(def.subarray(start - 2, start + length + 4).toString("latin1")), exports.PageReadAgain(1) < def.length, exports.PageReadAgain(3) < def.length);
      }
  }
  assert.ok(checked > 25 && met > checked * 0.8, `${met} of ${checked} edits inside a value met the last reading again`);
});

test("a file with few findings: a finding added or mended far from the others, then edits after it, each reading equal to a whole one", async () => {
  // The check holds a finding back until one of a later line comes; here
  // none comes for many entries, so the copies kept after an edit hold
  // the finding it added or took away.
  const whole = await startModule();
  const parts = [];
  // One warning near the start, which def2cfg passes: it writes the CFG
  // on until an edit adds a value it stops at.
  // And a line meant as a comment before entry 30006, whose finding names
  // its line.
  for (let at = 0; at < 40000; ++at) {
    parts.push(`${at === 30005 ? "#note\r\n" : ""}Entry ${at}\r\n${at === 5 ? "70000" : at % 300}\r\nTRUE\r\nFALSE\r\n$${(at * 7 % 65536).toString(16)}\r\n${-at}\r\n`);
  }
  let def = Buffer.from(parts.join(""), "latin1");
  for (const module of [exports, whole.module]) {
    putInput(module, def);
    module.PageReadDef(lang.en);
  }
  // A longer text first, whose last byte def2cfg carries on in the
  // entries after it; a stop near the end, then a line added before it.
  const edits = [[20000, 0, "Entry 20000x"], [25000, 5, "9"], [39000, 1, "1O"], [20000, 1, "; c\r\n7"], [12000, 1, "1O"], [30000, 1, "77"],
    [12000, 1, "12"], [35000, 1, "1O"], [20000, 0, "Entry 2"], [30001, 4, "$10000"], [35000, 1, "3"], [30001, 4, "$1"], [39999, 5, "5"]];
  for (const [row, field, value] of edits) {
    const rows = new Int32Array(new Uint8Array(outputOf(whole.module, 1)).buffer);
    const [at, removed] = [rows[row * 20 + field], rows[row * 20 + 6 + field]];
    const inserted = Buffer.from(value, "latin1");
    def = Buffer.concat([def.subarray(0, at), inserted, def.subarray(at + removed)]);
    putInput(exports, def);
    exports.PageReadEditedDef(lang.en, at, def.length - at - inserted.length);
    putInput(whole.module, def);
    whole.module.PageReadDef(lang.en);
    for (const [which, name] of [[0, "findings"], [1, "rows"], [2, "cfg"], [4, "summary"]]) {
      assert.ok(outputOf(exports, which).equals(outputOf(whole.module, which)), `entry ${row + 1}, field ${field} made ${value}: the ${name} differ`);
    }
    if (row < 32000) assert.ok(exports.PageReadAgain(1) < def.length, `entry ${row + 1}, field ${field} made ${value}: read to the end`);
  }
});

test("entries added and deleted near the start of a large file: the reading stops at the next copy, the later findings' entry numbers moved", async () => {
  // Findings past the edit name entries by number: a value that is no
  // integer, a text too long, an entry a line short whose notes name the
  // entry shifted and the one the check goes on with, a line too many.
  const whole = await startModule();
  const parts = [];
  for (let at = 0; at < 40000; ++at) {
    const int1 = at % 997 === 5 ? "1O" : String(at % 300);
    const text = at % 4001 === 7 ? "T".repeat(50) : `Entry ${at}`;
    const extra = at === 21000 ? "99\r\n" : "";
    parts.push(`${text}\r\n${int1}\r\n${extra}${at === 30500 ? "" : "TRUE\r\n"}FALSE\r\n$${(at * 7 % 65536).toString(16)}\r\n${-at}\r\n`);
  }
  let def = Buffer.from(parts.join(""), "latin1");
  for (const module of [exports, whole.module]) {
    putInput(module, def);
    module.PageReadDef(lang.en);
  }
  const entry = "New\r\n1\r\nTRUE\r\nFALSE\r\n2\r\n3\r\n";
  // [row, what]: an entry added before the row, the row deleted, two
  // entries added, a value line deleted and put back.
  const edits = [[100, "add"], [50, "delete"], [10, "add2"], [3000, "delete"], [200, "line"], [200, "unline"], [9000, "add"]];
  for (const [row, what] of edits) {
    const rows = new Int32Array(new Uint8Array(outputOf(whole.module, 1)).buffer);
    const [start, end] = [rows[row * 20 + 19], rows[row * 20 + 18]];
    const [at, removed, value] = {
      add: [start, 0, entry], add2: [start, 0, entry + entry], delete: [start, end - start, ""],
      line: [rows[row * 20 + 2], rows[row * 20 + 8] + 2, ""], unline: [rows[row * 20 + 2], 0, "TRUE\r\n"],
    }[what];
    const inserted = Buffer.from(value, "latin1");
    def = Buffer.concat([def.subarray(0, at), inserted, def.subarray(at + removed)]);
    putInput(exports, def);
    exports.PageReadEditedDef(lang.en, at, def.length - at - inserted.length);
    putInput(whole.module, def);
    whole.module.PageReadDef(lang.en);
    for (const [which, name] of [[0, "findings"], [1, "rows"], [2, "cfg"], [4, "summary"]]) {
      assert.ok(outputOf(exports, which).equals(outputOf(whole.module, which)), `${what} at entry ${row + 1}: the ${name} differ`);
    }
    // At the first copy past the edit, 8192 entries a copy.
    const copy = rows[Math.min(rows.length / 20 - 1, (Math.floor(row / 8192) + 2) * 8192) * 20 + 19];
    assert.ok(exports.PageReadAgain(1) < copy, `${what} at entry ${row + 1}: read to ${exports.PageReadAgain(1)} of ${def.length}`);
  }
});

test("the module finds a DEF's lines as the page's own line index does", () => {
  const source = fs.readFileSync(new URL("../../web/lines.js", import.meta.url), "utf8");
  const lineStarts = new Function(`${source}; return lineStarts;`)();
  for (const text of ["", "A", "\r", "\r\n", "A\r\nB", "A\r\nB\r\n", "A\rB\r", "A\nB\r\n\n", "\r\r\n\r", "A\r\n\x1a\r\nB", "\n\r\nA\r"]) {
    const bytes = Buffer.from(text, "latin1");
    const at = exports.PageInput(bytes.length);
    memory().set(bytes, at);
    exports.PageLineStarts();
    const found = new Uint32Array(new Uint8Array(outputOf(exports, 6)).buffer);
    const { starts, count } = lineStarts(new Uint8Array(bytes));
    assert.deepEqual([...found], [...starts.subarray(0, count)], JSON.stringify(text));
  }
});

test("a file with more findings than are listed: edits before and after the last one listed, each reading equal to a whole one", async () => {
  // Every entry has a finding, 30000 of them, and 10000 are listed. Past
  // the last one listed an edit lists nothing new; before it, one that
  // adds or takes a finding changes which are listed after it, and the
  // reading goes on past the last one listed.
  const whole = await startModule();
  const parts = [];
  for (let at = 0; at < 30000; ++at) parts.push(`Entry ${at}\r\n1O\r\nTRUE\r\nFALSE\r\n${at % 300}\r\n${-at}\r\n`);
  let def = Buffer.from(parts.join(""), "latin1");
  for (const module of [exports, whole.module]) {
    putInput(module, def);
    module.PageReadDef(lang.en);
  }
  const edits = [[20000, 4, "77", true], [100, 4, "3O", true], [20001, 5, "5", true], [100, 4, "7", true], [12000, 5, "$1", true], [29999, 0, "X", false]];
  for (const [row, field, value, stops] of edits) {
    const rows = new Int32Array(new Uint8Array(outputOf(whole.module, 1)).buffer);
    const [at, removed] = [rows[row * 20 + field], rows[row * 20 + 6 + field]];
    const inserted = Buffer.from(value, "latin1");
    def = Buffer.concat([def.subarray(0, at), inserted, def.subarray(at + removed)]);
    putInput(exports, def);
    exports.PageReadEditedDef(lang.en, at, def.length - at - inserted.length);
    putInput(whole.module, def);
    whole.module.PageReadDef(lang.en);
    for (const [which, name] of [[0, "findings"], [1, "rows"], [2, "cfg"], [4, "summary"]]) {
      assert.ok(outputOf(exports, which).equals(outputOf(whole.module, which)), `entry ${row + 1}, field ${field} made ${value}: the ${name} differ`);
    }
    assert.equal(exports.PageReadAgain(1) < def.length, stops, `entry ${row + 1}, field ${field} made ${value}`);
  }
});

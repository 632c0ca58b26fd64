// The bridge to the module: the programs' own C++ compiled to WebAssembly
// (PAGE_WASM, inlined by the build). Bytes go in at PageInput, results come
// out where PageOutput says; the rows' layout is the module's own.
"use strict";

const kOutputs = { findings: 0, rows: 1, cfg: 2, def: 3, said: 4, mended: 5, lines: 6 };
const kReadAs = { name: 0, def: 1, cfg: 2 };
const utf8Decoder = new TextDecoder("utf-8");
// A byte-order mark is a character to convert like any other (it has no
// Shift-JIS form), not a mark to drop.
const utf8Reader = new TextDecoder("utf-8", { ignoreBOM: true });
const utf8Encoder = new TextEncoder();

let wasm = null;
let rowLayout = null;  // where a row of PageReadDef keeps what, as the module says

// Byte arrays one after another, in an array of their own.
function joined(...parts) {
  const out = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

function memory() {
  return new Uint8Array(wasm.memory.buffer);
}

// The module's calls back: one Shift-JIS character to UTF-8, and UTF-8 to
// Shift-JIS, by the browser's table.
function sjisToUtf8(bytes, size, out) {
  const text = sjisDecoder.decode(memory().subarray(bytes, bytes + size));
  if (text.includes("\ufffd") || [...text].length !== 1) return 0;
  const encoded = utf8Encoder.encode(text);
  memory().set(encoded, out);
  return encoded.length;
}

function utf8ToSjis(text, size, out, room) {
  const { bytes } = encodeSjis(utf8Reader.decode(memory().subarray(text, text + size)));
  if (!bytes || bytes.length > room) return -1;
  memory().set(bytes, out);
  return bytes.length;
}

async function startModule(base64) {
  const binary = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  const { instance } = await WebAssembly.instantiate(binary, {
    page: { SjisToUtf8: sjisToUtf8, Utf8ToSjis: utf8ToSjis },
  });
  wasm = instance.exports;
  wasm._initialize();
  wasm.PageRowLayout();
  rowLayout = outputJson(kOutputs.said);
  warmUp();
}

// The browser first runs the module as compiled quickly, and compiles what
// runs most again for speed as it runs: a small DEF read before the user
// picks a file has that done before it is needed.
function warmUp() {
  const entry = utf8Encoder.encode("Entry\r\n1\r\nTRUE\r\nFALSE\r\n$FFFF\r\n-1\r\n");
  const def = new Uint8Array(entry.length * 20000);
  for (let at = 0; at < def.length; at += entry.length) def.set(entry, at);
  for (let run = 0; run < 3; ++run) {
    putInput(def);
    wasm.PageReadDef(0);
  }
  putInput(new Uint8Array(0));
  wasm.PageReadDef(0);
}

function output(which) {
  const at = wasm.PageOutput(which);
  return memory().slice(at, at + wasm.PageOutputSize(which));
}

function outputJson(which) {
  return JSON.parse(utf8Decoder.decode(output(which)));
}

function putInput(bytes) {
  const at = wasm.PageInput(bytes.length);
  memory().set(bytes, at);
}

// Bytes put where the module reads a typed value or a name; their size.
function putTyped(bytes) {
  const size = Math.min(bytes.length, 80);
  memory().set(bytes.subarray(0, size), wasm.PageTypedRoom());
  return size;
}

// Whether a file of this name is read as a CFG file, as defcheck reads it,
// or as "Read as" forces.
function readsAsCfg(name, readAs) {
  // The rule reads only the end of the name.
  const bytes = utf8Encoder.encode(name);
  return wasm.PageReadsAsCfg(putTyped(bytes.subarray(Math.max(0, bytes.length - 80))), kReadAs[readAs] ?? 0) === 1;
}

// A DEF checked: defcheck's findings, the rows, def2cfg's CFG, the counts.
// from: where it first differs from the DEF the module read last, whose
// last keptTail bytes it still has; the module reads it again only from a
// little before there, and up to where its reading comes to what it was.
// from -1: read it whole.
function checkDefBytes(def, from = -1, keptTail = 0) {
  putInput(def);
  if (from >= 0) wasm.PageReadEditedDef(langNumber(), from, keptTail);
  else wasm.PageReadDef(langNumber());
  return {
    findings: outputJson(kOutputs.findings),
    summary: outputJson(kOutputs.said),
    rows: madeOutput(kOutputs.rows, Int32Array),
    cfg: madeOutput(kOutputs.cfg, Uint8Array),
  };
}

// The rows and the CFG of the DEF read last, in rooms with space to grow:
// what the module kept of them from the reading before is not copied
// again. What checkDefBytes gives is a view of these, good until the next.
const madeRooms = new Map();

function madeOutput(which, Type) {
  const width = Type.BYTES_PER_ELEMENT;
  const size = wasm.PageOutputSize(which) / width;
  const kept = wasm.PageOutputKept(which) / width;
  let room = madeRooms.get(which) ?? new Type(0);
  if (room.length < size) {
    const grown = new Type(size + (size >> 3) + 1024);
    grown.set(room.subarray(0, kept));
    room = grown;
    madeRooms.set(which, room);
  }
  room.set(new Type(wasm.memory.buffer, wasm.PageOutput(which) + kept * width, size - kept), kept);
  return room.subarray(0, size);
}

// The lines of the DEF checked last, as lineStarts finds them, found by the
// module: in a room with space to grow.
function lineStartsChecked() {
  wasm.PageLineStarts();
  const count = wasm.PageOutputSize(kOutputs.lines) / 4;
  const starts = new Uint32Array(Math.max(16, count + (count >> 3) + 64));
  starts.set(new Uint32Array(wasm.memory.buffer, wasm.PageOutput(kOutputs.lines), count));
  return { starts, count };
}

// A CFG checked: its findings, its counts and the DEF cfg2def lists.
function checkCfgBytes(cfg) {
  putInput(cfg);
  wasm.PageReadCfg(langNumber());
  return { findings: outputJson(kOutputs.findings), summary: outputJson(kOutputs.said), def: output(kOutputs.def) };
}

// What def2cfg stores of an integer typed: null where it reads none.
function readInteger(bytes) {
  if (bytes.length > 80) return null;
  if (!wasm.PageReadInteger(putTyped(bytes))) return null;
  return outputJson(kOutputs.said);
}

function lookAlikeOf(code) {
  return wasm.PageLookAlike(code);
}

// The DEF mended as defcheck --fix mends: the changes made (-1: refused),
// the lines it says, the mended bytes.
function fixAllBytes(def) {
  putInput(def);
  const made = wasm.PageFixAll(langNumber());
  const lines = utf8Decoder.decode(output(kOutputs.said)).split("\n").filter((line) => line !== "");
  return { made, lines, mended: made > 0 ? output(kOutputs.mended) : null };
}

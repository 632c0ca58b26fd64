// The C++ compiled to WebAssembly, as the page runs it, under Node: the CFG
// file it makes of a DEF, the line it says def2cfg stops at, and the DEF it
// lists of a CFG are every byte those of the real def2cfg and cfg2def, on
// the fuzz seeds and on seeded random files that cross the 64 KiB blocks.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { outputs, startModule, outputOf } from "./node_module.mjs";

const here = path.dirname(new URL(import.meta.url).pathname);
const corpus = path.join(here, "..", "fuzz", "corpus");
const { module: exports, memory } = await startModule();

function output(which) {
  return outputOf(exports, which);
}

function read(kind, bytes) {
  const at = exports.PageInput(bytes.length);
  memory().set(bytes, at);
  if (kind === "def") exports.PageReadDef(0); else exports.PageReadCfg(0);
  return { summary: JSON.parse(output(outputs.said)), cfg: output(outputs.cfg), def: output(outputs.def) };
}

// The program's output file and message, run in a folder of its own.
function convert(program, input, inputName, outputName) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "wasm-test-"));
  fs.writeFileSync(path.join(folder, inputName), input);
  let stdout;
  try {
    stdout = execFileSync(program, [], { cwd: folder });
  } catch (error) {
    stdout = error.stdout;
  }
  const made = fs.readFileSync(path.join(folder, outputName));
  fs.rmSync(folder, { recursive: true });
  return { made, stdout: stdout.toString("latin1") };
}

// Seeded lines of every kind the reader tells apart: values good and bad,
// comments, blanks, long lines, lone CRs and LFs, a Ctrl-Z now and then.
function randomDef(seed, lines) {
  let state = seed;
  const next = (n) => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state % n;
  };
  const pieces = ["ABC", "\x82\xa0\x82\xa2", "80", "$0F", "-32768", "40000", "TRUE", "false", " TRUE", "8O",
    "; comment", "", "x".repeat(79), "y".repeat(85) + ";c", "\x83", "1 ;", "\t12", "$FFFFFFFF", "\x82"];
  const ends = ["\r\n", "\r\n", "\r\n", "\r", "\n", "\r\r\n"];
  let text = "";
  for (let at = 0; at < lines; ++at) {
    text += pieces[next(pieces.length)] + ends[next(ends.length)];
    if (next(2000) === 0) text += "\x1a";
  }
  return Buffer.from(text, "latin1");
}

// Whole entries for the most part, so that files go past their first entries.
function entriesDef(seed, count) {
  let text = "";
  for (let at = 0; at < count; ++at) {
    text += `Entry ${seed} ${at}\r\n${at % 300}\r\nTRUE\r\nfalse\r\n$${(at * 7 % 65536).toString(16)}\r\n${-at}\r\n`;
    if (at % 9 === 0) text += "; a comment\r\n\r\n";
  }
  if (seed % 2) text += "8O\r\n";
  return Buffer.from(text, "latin1");
}

function defInputs() {
  const files = ["def", "defcheck"].flatMap((folder) =>
    fs.readdirSync(path.join(corpus, folder)).map((name) => [`${folder}/${name}`, fs.readFileSync(path.join(corpus, folder, name))]));
  for (let seed = 1; seed <= 20; ++seed) files.push([`random ${seed}`, randomDef(seed, seed * 40)]);
  files.push(["entries across blocks", entriesDef(2, 3000)], ["a bad value past the first block", entriesDef(3, 3000)]);
  files.push(["empty", Buffer.alloc(0)]);
  return files;
}

test("a DEF's CFG file and the line def2cfg stops at, as def2cfg makes them", () => {
  for (const [name, bytes] of defInputs()) {
    const real = convert(process.env.DEF2CFG, bytes, "PELODRIN.DEF", "PELODRIN.CFG");
    const page = read("def", bytes);
    assert.ok(page.cfg.equals(real.made), `${name}: the CFG file differs`);
    const stop = /^PELODRIN\.DEF \((\d+)\)/.exec(real.stdout);
    assert.equal(page.summary.stopLine, stop ? Number(stop[1]) : -1, `${name}: ${real.stdout}`);
  }
});

test("a CFG's DEF listing, as cfg2def makes it", () => {
  const files = fs.readdirSync(path.join(corpus, "cfg")).map((name) => [name, fs.readFileSync(path.join(corpus, "cfg", name))]);
  let state = 7;
  for (const size of [0, 49, 48, 50, 49 * 3, 49 * 1400, 49 * 1400 + 13]) {
    const bytes = Buffer.alloc(size);
    for (let at = 0; at < size; ++at) {
      state = (state * 1103515245 + 12345) % 2147483648;
      bytes[at] = at % 49 === 0 ? state % 48 : (state >> 8) % 256;
    }
    files.push([`random ${size} bytes`, bytes]);
  }
  for (const [name, bytes] of files) {
    const real = convert(process.env.CFG2DEF, bytes, "PELODRIN.CFG", "PELODRIN.DEF");
    const page = read("cfg", bytes);
    assert.ok(page.def.equals(real.made), `${name}: the DEF listing differs`);
    assert.equal(page.summary.cfgError, /Runtime error 100/.test(real.stdout) ? 100 : 0, name);
  }
});

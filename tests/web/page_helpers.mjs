// What the page's browser tests share: Debian's chromium driven by
// playwright-core, the built page opened from the disk as a user opens it,
// and the real programs (def2cfg, cfg2def, defcheck) to hold it to.
import { before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, execSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

export const PAGE = process.env.PAGE;
export const EXAMPLE = process.env.EXAMPLE;
export const FIXTURES = path.join(path.dirname(new URL(import.meta.url).pathname), "fixtures");
export const sjis = new TextDecoder("shift_jis");

export let browser;

export function useBrowser(args = []) {
before(async () => {
  if (process.env.SCREENSHOTS) fs.mkdirSync(process.env.SCREENSHOTS, { recursive: true });
  const executablePath = process.env.CHROMIUM || execSync("command -v chromium", { encoding: "utf8" }).trim();
  browser = await chromium.launch({
    executablePath,
    args: ["--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update",
      "--disable-sync", "--disable-quic", ...args],
  });
});

after(async () => {
  await browser?.close();
});
}

// A page in the locale asked, with every request it makes kept.
export async function openPage(locale = "en-US", viewport = { width: 1400, height: 1000 }) {
  const context = await browser.newContext({ locale, acceptDownloads: true, viewport });
  const page = await context.newPage();
  page.requests = [];
  page.errors = [];
  page.on("request", (request) => page.requests.push(request.url()));
  page.on("pageerror", (error) => page.errors.push(error.message));
  await page.goto(pathToFileURL(PAGE).href);
  await page.waitForSelector("body[data-ready=true]");
  return page;
}

export async function openFile(page, file) {
  await page.setInputFiles("#file", file);
  await page.waitForFunction((name) => document.getElementById("status").textContent.startsWith(name), path.basename(file));
}

// The page as it is now, kept where the run keeps its screenshots.
export async function shot(page, name) {
  if (process.env.SCREENSHOTS) await page.screenshot({ path: path.join(process.env.SCREENSHOTS, name) });
}

// Saves through the page's button and its dialog; the bytes downloaded.
export async function save(page, button) {
  await page.click(button);
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#save-confirm")]);
  return fs.readFileSync(await download.path());
}

export function scratch() {
  return fs.mkdtempSync(path.join(os.tmpdir(), "page-test-"));
}

// What the program makes of the input in a folder of its own.
export function convert(program, inputName, input, outputName) {
  const folder = scratch();
  fs.writeFileSync(path.join(folder, inputName), input);
  try {
    execFileSync(program, [], { cwd: folder, stdio: "pipe" });
  } catch (error) {
    if (error.status !== 1) throw error;
  }
  const made = fs.readFileSync(path.join(folder, outputName));
  fs.rmSync(folder, { recursive: true });
  return made;
}

export const def2cfg = (def) => convert(process.env.DEF2CFG, "PELODRIN.DEF", def, "PELODRIN.CFG");
export const cfg2def = (cfg) => convert(process.env.CFG2DEF, "PELODRIN.CFG", cfg, "PELODRIN.DEF");

// defcheck's advice as the page gives it: its own buttons where defcheck
// names its options.
export function inPageWords(line, lang) {
  const words = lang === "ja" ? [
    [/もう一度 defcheck --fix を実行してください/g, "もう一度「すべて修正」を押してください"],
    [/defcheck --fix \S+ で/g, "「すべて修正」で"],
    [/defcheck --cfg \S+ で検査してください/g, "「読み方」を「CFG」にして開き直してください"],
    [/: fixed: /g, ": 修正済み: "],
  ] : [
    [/run defcheck --fix again/g, "press \u201cFix all\u201d again"],
    [/defcheck --fix \S+?(?=[ \]]|$)/g, "\u201cFix all\u201d on this page"],
    [/check it with defcheck --cfg \S+?(?=[ \]]|$)/g, "open it with \u201cRead as: CFG\u201d"],
  ];
  for (const [program, page] of words) line = line.replace(program, page);
  return line;
}

// defcheck's findings as "LINE:COLUMN: MESSAGE [CODE]" (the findings' lines only).
export function defcheckFindings(file, lang) {
  let output;
  try {
    output = execFileSync(process.env.DEFCHECK, [`--lang=${lang}`, file], { encoding: "utf8", env: { ...process.env, LC_ALL: "C.UTF-8" } });
  } catch (error) {
    output = error.stdout;
  }
  return output.split("\n").filter((line) => / \[[a-z0-9-]+\]$/.test(line))
    .map((line) => inPageWords(line.replace(/^[^:]*:(\d+):(\d+): [a-z]+: /, "$1:$2: "), lang));
}

// The findings the page lists, those of one file where a name is given,
// each followed by its notes, as defcheck prints them.
export async function pageFindings(page, file = null) {
  return page.$$eval("#findings > li", (items, file) => items
    .map((item) => [item.querySelector(":scope > button.place"), [...item.querySelectorAll(":scope > .note > button")]])
    .filter(([finding]) => finding && (!file || finding.querySelector(".where").textContent.startsWith(`${file}:`)))
    .flatMap(([finding, notes]) => {
      const where = finding.querySelector(".where").textContent.replace(/^PELODRIN\.(DEF|CFG):/, "");
      return [`${where}: ${finding.querySelector(".message").textContent} ${finding.querySelector(".code").textContent}`,
        ...notes.map((note) => note.textContent)];
    }), file);
}

export async function rowTexts(page) {
  return page.$$eval("#table-body .row .cell.text .value", (cells) => cells.map((cell) => cell.textContent));
}

export function cell(page, row, field) {
  return page.locator(`#table-body [data-row="${row}"] [data-col="${field}"]`).first();
}

// Opens a cell's editor by keyboard (focus, Enter) and gives its input.
export async function startEditing(page, row, field) {
  await cell(page, row, field).focus();
  await page.keyboard.press("Enter");
  return page.locator(`#table-body [data-row="${row}"] input.editor`);
}

// Edits a cell by keyboard: focus, Enter, the new text, Enter.
export async function editCell(page, row, field, text) {
  const input = await startEditing(page, row, field);
  await input.fill(text);
  await input.press("Enter");
}

export function onlyLocalRequests(page) {
  assert.deepEqual(page.requests.filter((url) => !url.startsWith("file:") && !url.startsWith("blob:") && !url.startsWith("data:")), []);
  assert.deepEqual(page.errors, []);
}


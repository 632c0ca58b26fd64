// The page in a real browser: Debian's chromium, driven by playwright-core,
// opens the built page from the disk, as a user does, and what it shows and
// saves is held to the real programs: def2cfg, cfg2def and defcheck.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import {
  EXAMPLE, FIXTURES, sjis, useBrowser, openPage, openFile, shot, save, scratch, def2cfg, cfg2def, inPageWords,
  defcheckFindings, pageFindings, rowTexts, cell, editCell, startEditing, onlyLocalRequests,
} from "./page_helpers.mjs";

useBrowser();

test("the shipped example: its entries in the table, no findings, not one network request", async () => {
  const page = await openPage();
  await openFile(page, EXAMPLE);
  assert.deepEqual(await rowTexts(page), ["ゲームを始める", "続きから遊ぶ", "音楽の設定 (MIDI/FM)", "Keyboard layout", "終了"]);
  assert.equal(await page.locator("#table-body [data-row='0'] .cell.text .count").textContent(), "14/40 bytes");
  // Entry 3: Int2 is $1E, stored 30; its flags are "true" and "True".
  assert.equal(await cell(page, 2, 4).locator(".stored").textContent(), "stored 30 ($001E)");
  assert.equal(await cell(page, 3, 4).locator(".stored").textContent(), "stored -1 ($FFFF)");
  const flags = await page.$$eval("#table-body .row", (rows) => rows.map((row) =>
    [...row.querySelectorAll("input[type=checkbox]")].map((box) => box.checked)));
  assert.deepEqual(flags, [[true, false], [true, false], [true, true], [true, false], [true, true]]);
  assert.deepEqual(await pageFindings(page), []);
  assert.match(await page.locator("#summary").textContent(), /5 entries, 0 errors, 0 warnings/);
  await shot(page, "example-en.png");
  // Saved untouched, the DEF is the file opened and the CFG is def2cfg's.
  const example = fs.readFileSync(EXAMPLE);
  assert.ok((await save(page, "#save-def")).equals(example));
  assert.ok((await save(page, "#save-cfg")).equals(def2cfg(example)));
  onlyLocalRequests(page);
  await page.context().close();
});

test("a DEF with mistakes: defcheck's findings, each linked to its place, its fixes", async () => {
  const file = path.join(FIXTURES, "mistakes.def");
  const page = await openPage();
  await openFile(page, file);
  assert.deepEqual(await pageFindings(page), defcheckFindings(file, "en"));
  assert.match(await page.locator("#summary").textContent(), /def2cfg stops at line 3 .*only the 0 entries before it/);
  // The first finding's place: "8O" on line 3, marked in the text.
  await page.locator("#findings > li").first().locator("button.place").click();
  assert.equal(await page.locator("#text-body mark.place").textContent(), "8O");
  assert.equal(await page.locator("#text-body .line:has(mark.place) .line-number").textContent(), "3");
  await shot(page, "mistakes-en.png");
  assert.match(await cell(page, 0, 1).getAttribute("class"), /bad/);
  // The text cut at 40 bytes: its tail marked.
  assert.equal(await page.locator("#table-body [data-row='1'] mark.cut").textContent(), "な");
  // One fix, then all: what is left has no single safe fix.
  await page.getByRole("button", { name: 'Replace with "80"' }).click();
  assert.equal(await cell(page, 0, 1).locator(".value").textContent(), "80");
  await page.click("#fix-all");
  const codes = await page.$$eval("#findings > li", (items) => items.map((item) => item.dataset.code));
  assert.deepEqual(codes, ["text-cut", "integer-wraps"]);
  const fixed = await save(page, "#save-def");
  const expected = Buffer.from(fs.readFileSync(file).toString("latin1").replace("8O", "80").replace(" TRUE", "TRUE"), "latin1");
  assert.ok(fixed.equals(expected));
  onlyLocalRequests(page);
  await page.context().close();
});

// What defcheck --fix makes of a DEF: the mended text that --fix - writes
// to standard output (the input as it was where it refuses), and the lines
// that --fix prints of a file named PELODRIN.DEF: its changes, or its
// refusal whole.
function defcheckFix(def, lang) {
  const run = (args, options) => {
    try {
      return { out: execFileSync(process.env.DEFCHECK, [`--lang=${lang}`, "--fix", ...args], { ...options, env: { ...process.env, LC_ALL: "C.UTF-8" } }), status: 0 };
    } catch (error) {
      assert.equal(error.status, 1, String(error.stderr));
      return { out: error.stdout, status: 1 };
    }
  };
  const stream = run(["-"], { input: def, stdio: "pipe" });
  const folder = scratch();
  fs.writeFileSync(path.join(folder, "PELODRIN.DEF"), def);
  const file = run(["PELODRIN.DEF"], { cwd: folder, stdio: "pipe" });
  fs.rmSync(folder, { recursive: true });
  const lines = file.out.toString("utf8").split("\n").filter((line) => line !== "");
  const refused = file.status === 1 && lines.some((line) => /: (not mended; the file is left as it is|直しませんでした)/.test(line));
  if (refused) assert.ok(stream.out.equals(def), "--fix - gives a refused input back as it was");
  return { mended: stream.out, refused,
    said: (refused ? lines : lines.filter((line) => line.includes(": fixed: "))).map((line) => inPageWords(line, lang)) };
}

test("Fix all mends the DEF as defcheck --fix does, and says what it changed or why it changes nothing", async () => {
  const cases = [
    // A byte-order mark, UTF-8, LF line ends, 80;幅 typed in full width, 3O, 0x1E.
    { fixture: "mend-utf8-lf.def", locale: "en-US", lang: "en" },
    // Shift-JIS with one UTF-8 text; a full-width space and semicolon after TRUE; ＄０Ｆ.
    { fixture: "mend-utf8-text.def", locale: "ja-JP", lang: "ja" },
    // UTF-8 with a ♥ and a U+FEFF starting a later line, neither with a Shift-JIS
    // form: nothing is changed, not even the 3O.
    { fixture: "mend-refused.def", locale: "en-US", lang: "en" },
    // UTF-8 with the seven characters systems convert differently (〜 ¢ £ ¬ — ‖ −):
    // the same bytes as defcheck --fix, each told.
    { fixture: "mend-look-alikes.def", locale: "en-US", lang: "en" },
    { fixture: "mend-look-alikes.def", locale: "ja-JP", lang: "ja" },
    // A ¥, which the browser would write as \: refused, as defcheck --fix refuses it.
    { fixture: "mend-yen.def", locale: "en-US", lang: "en" },
  ];
  for (const { fixture, locale, lang } of cases) {
    const file = path.join(FIXTURES, fixture);
    const original = fs.readFileSync(file);
    const expected = defcheckFix(original, lang);
    const page = await openPage(locale);
    await openFile(page, file);
    const before = await pageFindings(page);
    assert.equal(await page.locator("#fix-all").isEnabled(), true, fixture);
    await page.click("#fix-all");
    const said = await page.locator("#fix-report li").allTextContents();
    assert.deepEqual(said, expected.said, fixture);
    const saved = await save(page, "#save-def");
    if (expected.refused) {
      assert.ok(saved.equals(original), fixture);
      assert.deepEqual(await pageFindings(page), before, fixture);
      assert.match(await page.locator("#status").textContent(), /not mended; the file is left as it is/);
    } else {
      assert.ok(saved.equals(expected.mended), fixture);
      const folder = scratch();
      fs.writeFileSync(path.join(folder, "PELODRIN.DEF"), saved);
      assert.deepEqual(await pageFindings(page), defcheckFindings(path.join(folder, "PELODRIN.DEF"), lang), fixture);
      fs.rmSync(folder, { recursive: true });
      assert.ok((await save(page, "#save-cfg")).equals(def2cfg(saved)), fixture);
    }
    onlyLocalRequests(page);
    await page.context().close();
  }
});

test("edits by keyboard replace only the values' bytes; both files are the converters' own", async () => {
  const page = await openPage();
  await openFile(page, EXAMPLE);
  await editCell(page, 0, 0, "設定を変える");
  // The arrows go from entry to entry.
  await cell(page, 0, 1).focus();
  await page.keyboard.press("ArrowDown");
  assert.equal(await page.evaluate(() => document.activeElement.closest(".row").dataset.row), "1");
  await editCell(page, 1, 1, "$7FFF");
  await cell(page, 0, 3).click();
  // What def2cfg stores is shown as the number is typed.
  await cell(page, 4, 5).focus();
  await page.keyboard.press("Enter");
  const typing = page.locator("#table-body [data-row='4'] input.editor");
  await typing.fill("3O");
  assert.equal(await page.locator("#table-body [data-row='4'] input.editor + .count").textContent(), "malformed");
  await typing.fill("$FFFF");
  assert.equal(await page.locator("#table-body [data-row='4'] input.editor + .count").textContent(), "stored -1 ($FFFF)");
  await typing.press("Escape");
  await editCell(page, 4, 5, "70000");
  assert.equal(await cell(page, 4, 5).locator(".stored").textContent(), "stored 4464 ($1170)");
  const def = await save(page, "#save-def");
  const cfg = await save(page, "#save-cfg");
  assert.equal(sjis.decode(def), sjis.decode(expectedEdit(fs.readFileSync(EXAMPLE))));
  assert.ok(def.equals(expectedEdit(fs.readFileSync(EXAMPLE))));
  assert.ok(cfg.equals(def2cfg(def)));
  onlyLocalRequests(page);
  await page.context().close();
});

// The example with the edits above made by hand: each value's bytes
// replaced, the comments after them kept where they were.
function expectedEdit(example) {
  const lines = example.toString("latin1").split("\r\n");
  const put = (line, value) => {
    const old = lines[line - 1];
    const valueEnd = old.indexOf(";") < 0 ? old.length : old.slice(0, old.indexOf(";")).trimEnd().length;
    lines[line - 1] = value + old.slice(valueEnd);
  };
  // 設定を変える in Shift-JIS.
  put(12, Buffer.from([0x90, 0xdd, 0x92, 0xe8, 0x82, 0xf0, 0x95, 0xcf, 0x82, 0xa6, 0x82, 0xe9]).toString("latin1"));
  put(21, "$7FFF");
  put(15, "TRUE");
  put(49, "70000");
  return Buffer.from(lines.join("\r\n"), "latin1");
}

test("entries added, moved and deleted: the comments and blank lines stay", async () => {
  const page = await openPage();
  await openFile(page, EXAMPLE);
  await page.getByRole("button", { name: "Move entry 2 up" }).click();
  assert.deepEqual((await rowTexts(page)).slice(0, 2), ["続きから遊ぶ", "ゲームを始める"]);
  await page.getByRole("button", { name: "Delete entry 5" }).click();
  await cell(page, 3, 0).focus();
  await page.click("#add-entry");
  assert.deepEqual(await rowTexts(page), ["続きから遊ぶ", "ゲームを始める", "音楽の設定 (MIDI/FM)", "Keyboard layout", "NEW ENTRY"]);
  const def = await save(page, "#save-def");
  const lines = def.toString("latin1").split("\r\n");
  const original = fs.readFileSync(EXAMPLE).toString("latin1").split("\r\n");
  // The comment lines are where they were, but for those inside the last entry.
  assert.equal(lines[10], original[10]);
  assert.equal(lines[18], original[18]);
  assert.equal(lines[11], original[19]);
  assert.equal(lines[19], original[11]);
  assert.deepEqual(lines.slice(41), ["NEW ENTRY", "0", "FALSE", "FALSE", "0", "0", "", original[42], ""]);
  assert.ok((await save(page, "#save-cfg")).equals(def2cfg(def)));
  await page.context().close();
});

test("a CFG round trip, and what a CFG file loses in its DEF form said before saving", async () => {
  const example = fs.readFileSync(EXAMPLE);
  const cfg = def2cfg(example);
  // Entry 2's length byte is 41, entry 4's Bool2 byte 2: cfg2def lists them as they read.
  const hazards = Buffer.from(cfg);
  hazards[49] = 41;
  hazards[3 * 49 + 44] = 2;
  // A name not ending in .CFG is a DEF, as defcheck reads it: "Read as" forces CFG.
  for (const [name, bytes, readAs] of [["plain.cfg", cfg, "name"], ["hazards.bin", hazards, "cfg"]]) {
    const folder = scratch();
    const file = path.join(folder, name);
    fs.writeFileSync(file, bytes);
    const page = await openPage();
    await page.selectOption("#read-as", readAs);
    await openFile(page, file);
    assert.match(await page.locator("#status").textContent(), /a CFG file/);
    await page.click("#save-def");
    const lost = await page.locator("#save-lost li").allTextContents();
    await page.click("dialog button[value=cancel]");
    const def = await save(page, "#save-def");
    assert.ok(def.equals(cfg2def(bytes)));
    const back = await save(page, "#save-cfg");
    assert.ok(back.equals(def2cfg(def)));
    if (name === "plain.cfg") {
      assert.deepEqual(await pageFindings(page), []);
      assert.ok(back.equals(cfg));
      assert.deepEqual(lost, []);
    } else {
      fs.writeFileSync(path.join(folder, "PELODRIN.CFG"), bytes);
      const expected = defcheckFindings(path.join(folder, "PELODRIN.CFG"), "en");
      assert.deepEqual(await pageFindings(page), expected);
      assert.equal(lost.length, expected.length);
      assert.match(lost.join("\n"), /length byte is 41/);
    }
    fs.rmSync(folder, { recursive: true });
    onlyLocalRequests(page);
    await page.context().close();
  }
});

test("a character with no Shift-JIS form is refused as it is typed, with the reason", async () => {
  const page = await openPage();
  await openFile(page, EXAMPLE);
  const input = await startEditing(page, 3, 0);
  await input.press("End");
  for (const [typed, reason] of [["\u301c", /U\+301C.*U\+FF5E/], ["\u{1F600}", /U\+1F600\) has no Shift-JIS form/]]) {
    await page.keyboard.insertText(typed);
    assert.equal(await input.inputValue(), "Keyboard layout");
    assert.match(await page.locator("#edit-note").textContent(), reason);
  }
  await page.keyboard.insertText("\uff5e");
  assert.equal(await input.inputValue(), "Keyboard layout\uff5e");
  assert.equal(await page.locator("#table-body [data-row='3'] .count").textContent(), "17/40 bytes");
  await page.keyboard.press("Escape");
  assert.equal(await cell(page, 3, 0).locator(".value").textContent(), "Keyboard layout");
  await page.context().close();
});

test("a file dropped on the page opens as one picked", async () => {
  const page = await openPage();
  const bytes = [...fs.readFileSync(path.join(FIXTURES, "mistakes.def"))];
  await page.evaluate((bytes) => {
    const data = new DataTransfer();
    data.items.add(new File([Uint8Array.from(bytes)], "PELODRIN.DEF"));
    document.querySelector("main").dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
  }, bytes);
  await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("PELODRIN.DEF"));
  assert.deepEqual(await pageFindings(page), defcheckFindings(path.join(FIXTURES, "mistakes.def"), "en"));
  await page.context().close();
});

test("the page in Japanese: its own words and defcheck's messages as defcheck --lang=ja writes them", async () => {
  const file = path.join(FIXTURES, "mistakes.def");
  const page = await openPage("ja-JP");
  assert.equal(await page.locator("h1").textContent(), "PELODRIN.DEF と PELODRIN.CFG");
  assert.equal(await page.evaluate(() => document.documentElement.lang), "ja");
  await openFile(page, EXAMPLE);
  await shot(page, "example-ja.png");
  await openFile(page, file);
  assert.deepEqual(await pageFindings(page), defcheckFindings(file, "ja"));
  await shot(page, "mistakes-ja.png");
  await page.selectOption("#language", "en");
  assert.deepEqual(await pageFindings(page), defcheckFindings(file, "en"));
  onlyLocalRequests(page);
  await page.context().close();
});

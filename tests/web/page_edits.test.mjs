// The page as a table editor, in a real browser: what a file is read as,
// the bytes an edit keeps, undo and the prompts before edits are lost, the
// grid by keyboard, pasted rows, the layout at a desktop's and a phone's
// width, and the page without its module or without JavaScript.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";
import {
  PAGE, EXAMPLE, FIXTURES, useBrowser, openPage, openFile, shot, save, scratch, def2cfg, defcheckFindings,
  pageFindings, rowTexts, cell, editCell, startEditing, onlyLocalRequests,
} from "./page_helpers.mjs";
import { seededRandom } from "./node_module.mjs";

useBrowser();

function defOf(entries) {
  return Buffer.concat(entries.map((values) => Buffer.concat(values.map((value) => Buffer.concat([Buffer.from(value, "latin1"), Buffer.from("\r\n")])))));
}

// A file put in a folder of its own under the name given.
function fileNamed(name, bytes) {
  const file = path.join(scratch(), name);
  fs.writeFileSync(file, bytes);
  return file;
}

async function status(page) {
  return page.locator("#status").textContent();
}

test("a file is read as DEF or CFG as defcheck reads it: by its name, whatever its bytes", async () => {
  // One entry of a 40-byte text, -1, TRUE, TRUE, $FFFF, 300: 49 bytes, not one of them 00.
  const noZero = def2cfg(defOf([["ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn", "-1", "TRUE", "TRUE", "$FFFF", "300"]]));
  assert.equal(noZero.length, 49);
  assert.ok(!noZero.includes(0));
  const withZero = def2cfg(defOf([["AB", "1", "TRUE", "FALSE", "2", "3"], ["CD", "0", "FALSE", "FALSE", "0", "0"]]));
  const cases = [
    ["PELODRIN.CFG", noZero, "CFG"], ["pelodrin.cfg", noZero, "CFG"], ["PELODRIN.DEF", noZero, "DEF"],
    ["PELODRIN.CFG", withZero, "CFG"], ["PELODRIN.DEF", withZero, "DEF"], ["OTHER.Cfg", withZero, "CFG"],
    ["PELODRIN.CFG", Buffer.alloc(0), "CFG"], ["PELODRIN.DEF", Buffer.alloc(0), "DEF"], ["XCFG", withZero, "DEF"],
  ];
  const page = await openPage();
  for (const [name, bytes, kind] of cases) {
    const file = fileNamed(name, bytes);
    await page.evaluate(() => { document.getElementById("status").textContent = ""; });
    await openFile(page, file);
    assert.match(await status(page), new RegExp(`^${name}: a ${kind} file, ${bytes.length} bytes`), name);
    // A CFG's own findings; those of the DEF listed from it follow them.
    const own = (await pageFindings(page, kind === "CFG" ? "PELODRIN.CFG" : "PELODRIN.DEF"));
    assert.deepEqual(own, defcheckFindings(file, "en"), `${name}, ${bytes.length} bytes`);
    if (kind === "CFG" && bytes === noZero) {
      assert.deepEqual(await rowTexts(page), ["ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn"]);
      assert.ok((await save(page, "#save-cfg")).equals(noZero));
    }
  }
  // "Read as" forces either, as --def and --cfg do.
  await page.selectOption("#read-as", "def");
  assert.match(await status(page), /^XCFG: a DEF file/);
  await page.selectOption("#read-as", "cfg");
  assert.match(await status(page), /^XCFG: a CFG file/);
  await page.context().close();
});

test("an edit keeps the bytes of every character it did not touch, and a byte that is no character", async () => {
  // A≒ⅠB in the NEC and IBM forms (87 90, FA 4A), whose first forms are 81 E0 and 87 54;
  // X, the byte A0 (no Shift-JIS character), Y.
  const texts = [Buffer.from([0x41, 0x87, 0x90, 0xfa, 0x4a, 0x42]), Buffer.from([0x58, 0xa0, 0x59])];
  const def = Buffer.concat(texts.map((text) => Buffer.concat([text, Buffer.from("\r\n1\r\nTRUE\r\nFALSE\r\n2\r\n3\r\n")])));
  const file = fileNamed("PELODRIN.DEF", def);
  const page = await openPage();
  await openFile(page, file);
  assert.equal(await cell(page, 1, 0).locator(".broken").textContent(), "A0");
  await shot(page, "kept-bytes-en.png");
  for (const [row, typed] of [[0, "C"], [1, "Z"]]) {
    await cell(page, row, 0).focus();
    await page.keyboard.press("Enter");
    await page.keyboard.press("End");
    await page.keyboard.type(typed);
    assert.equal(await page.locator("#table-body input.editor + .count").textContent(), `${texts[row].length + 1}/40 bytes`);
    await page.keyboard.press("Enter");
  }
  // The byte A0 edited around: the text before it changed, the byte kept.
  await cell(page, 1, 0).focus();
  await page.keyboard.press("Enter");
  await page.keyboard.press("Home");
  await page.keyboard.press("Delete");
  await page.keyboard.type("W");
  await page.keyboard.press("Enter");
  const saved = await save(page, "#save-def");
  const rest = "\r\n1\r\nTRUE\r\nFALSE\r\n2\r\n3\r\n".length;
  const expected = Buffer.concat([Buffer.from([0x41, 0x87, 0x90, 0xfa, 0x4a, 0x42, 0x43]), def.subarray(6, 6 + rest),
    Buffer.from([0x57, 0xa0, 0x59, 0x5a]), def.subarray(6 + rest + 3)]);
  assert.deepEqual([...saved], [...expected]);
  assert.ok((await save(page, "#save-cfg")).equals(def2cfg(saved)));
  onlyLocalRequests(page);
  await page.context().close();
});

test("typed or pasted characters with no Shift-JIS form are named for what they are; the rest is kept", async () => {
  const page = await openPage();
  await openFile(page, EXAMPLE);
  const input = await startEditing(page, 3, 0);
  await input.press("End");
  await page.keyboard.insertText("abc\u{1F600}def");
  assert.equal(await input.inputValue(), "Keyboard layoutabcdef");
  assert.match(await page.locator("#edit-note").textContent(), /^The emoji “😀” \(U\+1F600\) has no Shift-JIS form/);
  await page.keyboard.insertText("\ufffd");
  assert.equal(await input.inputValue(), "Keyboard layoutabcdef");
  assert.match(await page.locator("#edit-note").textContent(), /stands for a byte that is no Shift-JIS character/);
  await page.keyboard.press("Escape");
  await page.context().close();
});

// Presses a key combination n times.
async function press(page, key, n = 1) {
  for (let i = 0; i < n; ++i) await page.keyboard.press(key);
}

test("every edit, fix, move, add, paste and delete undone and done again, by keys and buttons", async () => {
  const file = path.join(FIXTURES, "mistakes.def");
  const original = fs.readFileSync(file);
  const page = await openPage();
  await openFile(page, file);
  await editCell(page, 1, 0, "CHANGED");
  await page.getByRole("button", { name: 'Replace with "80"' }).click();
  await cell(page, 0, 3).click();
  await page.click("#add-entry");
  await page.getByRole("button", { name: "Move entry 1 down" }).click();
  await page.getByRole("button", { name: "Delete entry 2" }).click();
  await page.click("#fix-all");
  const edited = await save(page, "#save-def");
  assert.ok(!edited.equals(original));
  const done = 7;
  await cell(page, 0, 0).focus();
  await press(page, "Control+z", done - 1);
  await page.click("#undo");
  assert.ok((await save(page, "#save-def")).equals(original));
  assert.deepEqual(await pageFindings(page), defcheckFindings(file, "en"));
  assert.equal(await page.locator("#undo").isDisabled(), true);
  await cell(page, 0, 0).focus();
  await press(page, "Control+y", 3);
  await press(page, "Control+Shift+z", done - 4);
  await page.click("#redo").catch(() => {});
  assert.ok((await save(page, "#save-def")).equals(edited));
  // What is shown after the chain is a fresh check of the bytes.
  const check = fileNamed("PELODRIN.DEF", edited);
  assert.deepEqual(await pageFindings(page), defcheckFindings(check, "en"));
  onlyLocalRequests(page);
  await page.context().close();
});

test("edits not saved: asked before they are dropped, kept in the browser and offered back after a reload", async () => {
  const page = await openPage();
  await openFile(page, EXAMPLE);
  await editCell(page, 0, 1, "99");
  const asked = [];
  page.on("dialog", (dialog) => {
    asked.push(dialog.type());
    if (dialog.type() === "beforeunload") dialog.accept();
    else dialog.dismiss();
  });
  // "Read as" and another file: refused, the edit stays.
  await page.selectOption("#read-as", "cfg");
  assert.equal(await page.locator("#read-as").inputValue(), "name");
  await page.setInputFiles("#file", path.join(FIXTURES, "mistakes.def"));
  await page.waitForFunction(() => true);
  assert.deepEqual(asked, ["confirm", "confirm"]);
  assert.equal(await cell(page, 0, 1).locator(".value").textContent(), "99");
  await page.waitForSelector("body[data-kept='1']");
  await page.reload();
  await page.waitForSelector("body[data-ready=true]");
  assert.deepEqual(asked, ["confirm", "confirm", "beforeunload"]);
  await page.waitForSelector("#restore:not([hidden])");
  assert.match(await page.locator("#restore-text").textContent(), /^Edits of PELODRIN.DEF not saved \(1 edit, /);
  await shot(page, "restore-en.png");
  await page.click("#restore-yes");
  assert.equal(await cell(page, 0, 1).locator(".value").textContent(), "99");
  const restored = await save(page, "#save-def");
  const example = fs.readFileSync(EXAMPLE).toString("latin1");
  assert.equal(restored.toString("latin1"), example.replace("\r\n80 ", "\r\n99 "));
  // Undo reaches the file as it was opened.
  await page.click("#undo");
  assert.ok((await save(page, "#save-def")).equals(fs.readFileSync(EXAMPLE)));
  await page.context().close();
});

// The cell in focus: its row and column.
async function focused(page) {
  return page.evaluate(() => {
    const cell = document.activeElement.closest("[data-col]");
    return cell ? [Number(cell.closest("[data-row]").dataset.row), Number(cell.dataset.col)] : null;
  });
}

test("the grid by keyboard: arrows, Home, End, pages, Enter and F2 to edit, Tab to the next cell", async () => {
  const page = await openPage();
  await openFile(page, EXAMPLE);
  await page.click("#go-to");
  await page.keyboard.press("Shift+Tab");
  await page.keyboard.press("Shift+Tab");
  // One stop for the whole grid: Tab from the link before it lands on its cell.
  await page.locator("#go-to-button").focus();
  await page.keyboard.press("Tab");
  assert.deepEqual(await focused(page), [0, 0]);
  const walk = [["ArrowRight", [0, 1]], ["ArrowRight", [0, 2]], ["End", [0, 8]], ["ArrowRight", [0, 8]], ["Home", [0, 0]],
    ["ArrowDown", [1, 0]], ["PageDown", [4, 0]], ["ArrowUp", [3, 0]], ["Control+End", [4, 8]], ["Control+Home", [0, 0]],
    ["ArrowLeft", [0, 0]], ["ArrowRight", [0, 1]]];
  for (const [key, place] of walk) {
    await page.keyboard.press(key);
    assert.deepEqual(await focused(page), place, key);
  }
  // The focused cell is the grid's one tab stop.
  assert.equal(await page.locator("#table-body [tabindex='0']").count(), 1);
  await page.keyboard.press("F2");
  await page.keyboard.press("Control+a");
  await page.keyboard.type("81");
  await page.keyboard.press("Tab");
  assert.deepEqual(await focused(page), [0, 2]);
  await page.keyboard.press(" ");
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("Enter");
  await page.keyboard.press("Control+a");
  await page.keyboard.type("$10");
  await page.keyboard.press("Enter");
  const def = await save(page, "#save-def");
  const lines = def.toString("latin1").split("\r\n");
  assert.deepEqual([lines[12].slice(0, 3), lines[13].slice(0, 5), lines[15].slice(0, 4)], ["81 ", "FALSE", "$10 "]);
  await page.context().close();
});

test("three rows pasted from a spreadsheet become three entries; a bad value pastes none", async () => {
  const page = await openPage();
  await openFile(page, EXAMPLE);
  const paste = async (text) => {
    await cell(page, 1, 0).focus();
    await page.evaluate((text) => {
      const data = new DataTransfer();
      data.setData("text/plain", text);
      document.activeElement.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
    }, text);
  };
  await paste("Row A\t1\tTRUE\tFALSE\t$10\t-1\r\nRow B\t2\tfalse\ttrue\t20\t0\nRow C\t3\tFALSE\tFALSE\t30\t4\n");
  assert.deepEqual(await rowTexts(page), ["ゲームを始める", "続きから遊ぶ", "Row A", "Row B", "Row C", "音楽の設定 (MIDI/FM)", "Keyboard layout", "終了"]);
  await paste("Row D\t3O\tTRUE\tFALSE\t1\t2\n");
  assert.match(await page.locator("#edit-note").textContent(), /^Nothing pasted: row 1, Int1: “3O” is not a number def2cfg reads/);
  await paste("Row D\t1\tTRUE\n");
  assert.match(await page.locator("#edit-note").textContent(), /^Nothing pasted: row 1 has 3 values/);
  assert.equal((await rowTexts(page)).length, 8);
  const def = await save(page, "#save-def");
  assert.ok((await save(page, "#save-cfg")).equals(def2cfg(def)));
  assert.ok(def.toString("latin1").includes("Row B\r\n2\r\nfalse\r\ntrue\r\n20\r\n0\r\nRow C\r\n"));
  // Copied out the same way.
  await cell(page, 3, 0).focus();
  const copied = await page.evaluate(() => {
    const data = new DataTransfer();
    document.activeElement.dispatchEvent(new ClipboardEvent("copy", { clipboardData: data, bubbles: true, cancelable: true }));
    return data.getData("text/plain");
  });
  assert.equal(copied, "Row B\t2\tfalse\ttrue\t20\t0\r\n");
  // Rows selected with Shift and the arrows, copied as the rows pasted.
  await cell(page, 2, 0).focus();
  await page.keyboard.press("Shift+ArrowDown");
  await page.keyboard.press("Shift+ArrowDown");
  assert.equal(await page.locator("#table-body .row.selected").count(), 3);
  const rows = await page.evaluate(() => {
    const data = new DataTransfer();
    document.activeElement.dispatchEvent(new ClipboardEvent("copy", { clipboardData: data, bubbles: true, cancelable: true }));
    return data.getData("text/plain");
  });
  assert.equal(rows, "Row A\t1\tTRUE\tFALSE\t$10\t-1\r\nRow B\t2\tfalse\ttrue\t20\t0\r\nRow C\t3\tFALSE\tFALSE\t30\t4\r\n");
  await page.context().close();
});

// Where each header cell and each cell of the first row is, in the viewport.
async function columns(page) {
  return page.evaluate(() => {
    const boxes = (selector) => [...document.querySelectorAll(selector)].map((cell) => {
      const box = cell.getBoundingClientRect();
      return [Math.round(box.left), Math.round(box.right)];
    });
    const scroller = document.getElementById("table-scroll");
    return { head: boxes("#table .row.head > .cell"), row: boxes("#table-body [data-row='0'] > .cell"),
      scrollWidth: scroller.scrollWidth, clientWidth: scroller.clientWidth, right: Math.round(scroller.getBoundingClientRect().right) };
  });
}

test("the layout at 1280 and 390 pixels: every column shown or the header aligned after a sideways scroll", async () => {
  for (const [width, height, name] of [[1280, 800, "desktop"], [390, 844, "phone"]]) {
    for (const locale of ["en-US", "ja-JP"]) {
      const page = await openPage(locale, { width, height });
      await openFile(page, path.join(FIXTURES, "mistakes.def"));
      let at = await columns(page);
      assert.deepEqual(at.head, at.row, `${width}: the header over its columns`);
      // Scrolled down, the header stays on top of the rows.
      await openFile(page, fileNamed("PELODRIN.DEF", defOf(Array(50).fill(["Entry", "1", "TRUE", "FALSE", "2", "3"]))));
      const headAtTop = await page.evaluate(() => {
        const scroller = document.getElementById("table-scroll");
        scroller.scrollTop = 60;
        const top = Math.round(document.querySelector("#table .row.head").getBoundingClientRect().top - scroller.getBoundingClientRect().top);
        scroller.scrollTop = 0;
        return top;
      });
      assert.ok(headAtTop >= 0 && headAtTop <= 2, `${width}: the header ${headAtTop} px below the top`);
      if (width === 1280) {
        assert.ok(at.scrollWidth <= at.clientWidth, `${width}: ${at.scrollWidth} > ${at.clientWidth}`);
      } else {
        await page.evaluate(() => { document.getElementById("table-scroll").scrollLeft = 250; });
        at = await columns(page);
        assert.deepEqual(at.head, at.row, `${width}: the header moves with the rows`);
        // The entry's number stays at the left.
        assert.ok(at.row[0][0] >= 0 && at.row[0][0] < 40, `${width}: the number column at ${at.row[0][0]}`);
      }
      // The Text column holds 20 full-width characters.
      const fits = await page.evaluate(() => {
        const probe = document.createElement("span");
        probe.textContent = "全".repeat(20);
        const value = document.querySelector("#table-body [data-row='0'] .cell.text .value");
        value.replaceChildren(probe);
        return probe.getBoundingClientRect().width <= value.getBoundingClientRect().width + 0.5;
      });
      assert.ok(fits, `${width}: 20 full-width characters fit`);
      await page.evaluate(() => { document.getElementById("table-scroll").scrollLeft = 0; });
      await openFile(page, path.join(FIXTURES, "mistakes.def"));
      // The letter O of "8O" marked, in the cell and in the text, where a font draws it as 0.
      assert.equal(await cell(page, 0, 1).locator(".value .letter").textContent(), "O");
      await page.locator("#findings > li").first().locator("button.place").click();
      assert.equal(await page.locator("#text-body mark.place .letter").textContent(), "O");
      await page.locator("#table").scrollIntoViewIfNeeded();
      await shot(page, `layout-${name}-${locale.slice(0, 2)}.png`);
      await page.context().close();
    }
  }
});

test("without WebAssembly or JavaScript the page says why, in both languages", async () => {
  const executablePath = process.env.CHROMIUM;
  // WebAssembly turned off, as a browser's policy does: the page finds no WebAssembly.
  const noWasm = await chromium.launch({ executablePath, args: ["--disable-gpu"] });
  const page = await (await noWasm.newContext({ locale: "ja-JP" })).newPage();
  await page.addInitScript(() => { delete window.WebAssembly; });
  await page.goto(pathToFileURL(PAGE).href);
  await page.waitForSelector("body[data-ready=failed]");
  const said = await page.locator("#empty").textContent();
  assert.match(said, /このページを開始できません/);
  assert.match(said, /This page cannot start: its checker \(WebAssembly\) did not load/);
  assert.equal(await page.locator("#file").isDisabled(), true);
  if (process.env.SCREENSHOTS) await page.screenshot({ path: path.join(process.env.SCREENSHOTS, "no-webassembly-ja.png") });
  await noWasm.close();
  const noScript = await chromium.launch({ executablePath, args: ["--disable-gpu"] });
  const quiet = await (await noScript.newContext({ javaScriptEnabled: false })).newPage();
  await quiet.goto(pathToFileURL(PAGE).href);
  const text = await quiet.locator("body").innerText();
  assert.match(text, /This page needs JavaScript and WebAssembly/);
  assert.match(text, /JavaScript と WebAssembly が必要です/);
  if (process.env.SCREENSHOTS) await quiet.screenshot({ path: path.join(process.env.SCREENSHOTS, "no-javascript.png") });
  await noScript.close();
});

test("the page's own words: its buttons in findings, fixes that say what they do, Japanese throughout", async () => {
  const page = await openPage();
  await openFile(page, path.join(FIXTURES, "mend-utf8-lf.def"));
  const messages = (await pageFindings(page)).join("\n");
  assert.doesNotMatch(messages, /defcheck --/);
  assert.match(messages, /“Fix all” on this page/);
  assert.deepEqual(await page.locator("li[data-code=byte-order-mark] button.fix").allTextContents(), ["Remove the byte-order mark"]);
  await page.selectOption("#language", "ja");
  assert.deepEqual(await page.locator("li[data-code=byte-order-mark] button.fix").allTextContents(), ["バイトオーダーマークを削除"]);
  await openFile(page, EXAMPLE);
  assert.equal(await page.locator("#entries-head").textContent(), "エントリ");
  assert.equal(await cell(page, 2, 4).locator(".stored").textContent(), "格納値 30（$001E）");
  assert.equal(await page.locator("#findings").textContent(), "指摘はありません。defcheck がこのファイルについて述べることはありません。");
  await shot(page, "words-ja.png");
  await page.context().close();
});

test("a million entries: the last row reached by scrolling and by its number, and edited", async () => {
  const entries = 1000000;
  const one = Buffer.from("Entry\r\n1\r\nTRUE\r\nFALSE\r\n2\r\n3\r\n");
  const def = Buffer.alloc(one.length * entries);
  for (let at = 0; at < def.length; at += one.length) one.copy(def, at);
  const file = fileNamed("PELODRIN.DEF", def);
  const page = await openPage("en-US", { width: 1280, height: 800 });
  await openFile(page, file);
  assert.match(await page.locator("#summary").textContent(), /1000000 entries, 0 errors, 0 warnings/);
  // Scrolled to the bottom: the last entry is drawn, in view.
  await page.evaluate(() => {
    const scroller = document.getElementById("table-scroll");
    scroller.scrollTop = scroller.scrollHeight;
  });
  await page.waitForSelector(`#table-body [data-row="${entries - 1}"]`);
  const inView = await page.evaluate((row) => {
    const box = document.querySelector(`#table-body [data-row="${row}"]`).getBoundingClientRect();
    const view = document.getElementById("table-scroll").getBoundingClientRect();
    return box.top >= view.top && box.bottom <= view.bottom + 1;
  }, entries - 1);
  assert.ok(inView);
  // Half way down, the rows drawn are the middle ones.
  await page.evaluate(() => {
    const scroller = document.getElementById("table-scroll");
    scroller.scrollTop = (scroller.scrollHeight - scroller.clientHeight) / 2;
  });
  await page.waitForFunction((entries) => {
    const first = Number(document.querySelector("#table-body .row")?.dataset.row);
    return Math.abs(first - entries / 2) < 100;
  }, entries, { timeout: 5000 });
  await page.fill("#go-to", String(entries));
  await page.press("#go-to", "Enter");
  assert.deepEqual(await page.evaluate(() => Number(document.activeElement.closest("[data-row]").dataset.row)), entries - 1);
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("Enter");
  await page.keyboard.press("Control+a");
  await page.keyboard.type("3O");
  await page.keyboard.press("Enter");
  assert.equal(await cell(page, entries - 1, 1).locator(".value").textContent(), "3O");
  assert.deepEqual((await pageFindings(page)).map((line) => line.replace(/: .*\[/, ": [")),
    [`${6 * entries - 4}:1: [letter-o-for-zero]`]);
  await page.context().close();
});

test("after a chain of random edits, moves, adds, deletes and undos the page shows what a full check of the bytes says", async () => {
  let seed = 36;
  const random = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  const values = ["0", "-1", "$7FFF", "3O", "70000", "$1G", " 5", "12"];
  const texts = ["Row", "設定", "ａｂｃ", "X".repeat(41), "あいうえおかきくけこさしすせそたちつてと"];
  const page = await openPage();
  await openFile(page, path.join(FIXTURES, "mistakes.def"));
  for (let step = 0; step < 30; ++step) {
    const count = await page.locator("#table-body .row").count();
    const row = random(count);
    const kind = random(7);
    if (kind === 0) await editCell(page, row, [1, 4, 5][random(3)], values[random(values.length)]);
    else if (kind === 1) await editCell(page, row, 0, texts[random(texts.length)]);
    else if (kind === 2) await cell(page, row, 2 + random(2)).click();
    else if (kind === 3 && count > 1) await page.getByRole("button", { name: `Move entry ${row + 1} ${row > 0 ? "up" : "down"}` }).click();
    else if (kind === 4 && count > 1) await page.getByRole("button", { name: `Delete entry ${row + 1}` }).click();
    else if (kind === 5) await page.click("#add-entry");
    else if (kind === 6 && await page.locator("#undo").isEnabled()) await page.click("#undo");
    if (step % 10 === 9) {
      const def = await save(page, "#save-def");
      const file = fileNamed("PELODRIN.DEF", def);
      assert.deepEqual(await pageFindings(page), defcheckFindings(file, "en"), `step ${step}`);
      assert.ok((await save(page, "#save-cfg")).equals(def2cfg(def)), `step ${step}`);
      // The text's lines, moved edit by edit, are the lines of the bytes.
      assert.ok(await page.evaluate(() => {
        const fresh = lineStarts(doc.def);
        return fresh.count === doc.lines.count && fresh.starts.subarray(0, fresh.count).every((start, at) => start === doc.lines.starts[at]);
      }), `step ${step}`);
    }
  }
  await page.context().close();
});

test("on 20000 entries, a chain of edits near the start, in the middle and near the end shows what a full check of the bytes says", async () => {
  // The page reads an edited file again only from before the edit, up to
  // where its reading meets the last one: rows, findings and the CFG it
  // then shows are compared with a whole reading.
  const random = seededRandom(3602);
  const entries = [];
  for (let at = 0; at < 20000; ++at) {
    entries.push([at % 1999 === 5 ? "T".repeat(45) : `Entry ${at}`, at % 2503 === 7 ? "1O" : String(at % 300), "TRUE", "FALSE", String(at % 77), String(-at)]);
  }
  const file = fileNamed("PELODRIN.DEF", defOf(entries));
  const page = await openPage();
  await openFile(page, file);
  const values = ["0", "-1", "$7FFF", "3O", "70000", " 5", "12", "Row"];
  // Of the values typed in the middle, past the first copy the page keeps
  // of its reading and before the last, those whose reading stopped where
  // it met the last reading again.
  let middle = 0, met = 0;
  for (let step = 0; step < 48; ++step) {
    const stopped = await page.evaluate(([where, pick, kind, value]) => {
      const count = rowCount(doc);
      const row = Math.max(0, Math.min(count - 1, [pick % 60, (count >> 1) + pick % 60, count - 1 - pick % 60][where]));
      const { start, length } = rowValue(doc, row, 1 + pick % 5);
      const at = start < 0 ? rowAt(doc, row, "start") : start;
      const bytes = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0));
      if (kind === 0) replaceBytes(at, at + Math.max(0, length), bytes(value), "value", row);
      else if (kind === 1) deleteEntry(row);
      else if (kind === 2) moveEntry(row, row > 0 ? -1 : 1);
      else if (kind === 3) replaceBytes(at, at, bytes("\r\n"), "a line", row);
      else if (kind === 4) replaceBytes(at, at, bytes("X\r\n1\r\nTRUE\r\nFALSE\r\n2\r\n3\r\n"), "an entry", row);
      else if (kind === 5) replaceBytes(at, Math.min(at + 2, doc.def.length), bytes(""), "two bytes", row);
      // A Ctrl-Z only near the end, where it hides few entries.
      else if (kind === 6 && where === 2) replaceBytes(at, at, bytes("\x1a"), "a Ctrl-Z", row);
      else if (kind === 7) undo();
      if (kind !== 0 || where !== 1) return null;
      return wasm.PageReadAgain(1) < doc.def.length && wasm.PageReadAgain(3) < doc.def.length;
    }, [random(3), random(1000), random(8), values[random(values.length)]]);
    if (stopped !== null) [middle, met] = [middle + 1, met + stopped];
    if (step % 8 === 7) {
      const def = await save(page, "#save-def");
      const edited = fileNamed("PELODRIN.DEF", def);
      assert.deepEqual(await pageFindings(page), defcheckFindings(edited, "en"), `step ${step}`);
      assert.ok((await save(page, "#save-cfg")).equals(def2cfg(def)), `step ${step}`);
      // The rows and the lines as a reading of the whole bytes gives them.
      assert.ok(await page.evaluate(() => {
        const [rows, cfg, summary] = [doc.rows.slice(), doc.cfg.slice(), JSON.stringify(doc.summary)];
        const whole = checkDefBytes(doc.def);
        const fresh = lineStarts(doc.def);
        return whole.rows.length === rows.length && whole.rows.every((value, at) => value === rows[at]) &&
          whole.cfg.length === cfg.length && whole.cfg.every((value, at) => value === cfg[at]) && JSON.stringify(whole.summary) === summary &&
          fresh.count === doc.lines.count && fresh.starts.subarray(0, fresh.count).every((start, at) => start === doc.lines.starts[at]);
      }), `step ${step}`);
    }
  }
  assert.ok(middle > 0 && met > 0, `${met} of ${middle} values typed in the middle met the last reading again`);
  await page.context().close();
});

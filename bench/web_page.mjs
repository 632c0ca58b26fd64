// Opens a DEF in the page, run after run, each in a new page, and prints
// one line a run: the page's own time from the file picked to its first
// rows drawn, then from an edit of Int1 (reached by "Go to entry") to the
// table and findings drawn again: of the last entry, one in the middle and
// the first; then from an entry added after the tenth.
import { createRequire } from "node:module";
import { execSync } from "node:child_process";
import { pathToFileURL } from "node:url";

const require = createRequire(new URL("../tests/web/package.json", import.meta.url));
const { chromium } = require("playwright-core");
const [pageFile, defFile, runs, entries] = process.argv.slice(2);
const browser = await chromium.launch({
  executablePath: execSync("command -v chromium", { encoding: "utf8" }).trim(),
  args: ["--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});
for (let run = 0; run < Number(runs); ++run) {
  const page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
  await page.goto(pathToFileURL(pageFile).href);
  await page.waitForSelector("body[data-ready=true]");
  await page.setInputFiles("#file", defFile);
  await page.waitForFunction(() => window.pageTiming && document.querySelector("#table-body .row"));
  const shown = await page.evaluate(() => window.pageTiming.shownMs);
  // Int1 of the last entry, one in the middle and the first, each
  // reached by "Go to entry".
  const edits = [];
  for (const [at, row] of [[0, Number(entries) - 1], [1, Math.floor(Number(entries) / 2)], [2, 0]]) {
    await page.fill("#go-to", String(row + 1));
    await page.press("#go-to", "Enter");
    await page.waitForSelector(`#table-body [data-row="${row}"]`);
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("Enter");
    const value = String(run * 3 + at + 7);
    await page.fill("#table-body input.editor", value);
    await page.press("#table-body input.editor", "Enter");
    await page.waitForFunction(([row, value]) => document.querySelector(`#table-body [data-row="${row}"] [data-col="1"] .value`)?.textContent === value,
      [row, value]);
    edits.push(await page.evaluate(() => window.pageTiming.editMs));
  }
  // An entry added after the tenth ("Add entry"), which moves every entry
  // after it by one.
  await page.fill("#go-to", "10");
  await page.press("#go-to", "Enter");
  await page.waitForSelector('#table-body [data-row="9"]');
  await page.click("#add-entry");
  await page.waitForFunction(() => document.querySelector('#table-body [data-row="10"] [data-col="0"] .value')?.textContent === "NEW ENTRY");
  edits.push(await page.evaluate(() => window.pageTiming.editMs));
  console.log([shown, ...edits].map((ms) => ms.toFixed(1)).join(" "));
  await page.close();
}
await browser.close();

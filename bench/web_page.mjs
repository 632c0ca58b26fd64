// Opens a DEF in the page, run after run, each in a new page, and prints
// the page's own time from the file picked to its first rows drawn.
import { createRequire } from "node:module";
import { execSync } from "node:child_process";
import { pathToFileURL } from "node:url";

const require = createRequire(new URL("../tests/web/package.json", import.meta.url));
const { chromium } = require("playwright-core");
const [pageFile, defFile, runs] = process.argv.slice(2);
const browser = await chromium.launch({
  executablePath: execSync("command -v chromium", { encoding: "utf8" }).trim(),
  args: ["--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});
const times = [];
for (let run = 0; run < Number(runs); ++run) {
  const page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
  await page.goto(pathToFileURL(pageFile).href);
  await page.waitForSelector("body[data-ready=true]");
  await page.setInputFiles("#file", defFile);
  await page.waitForFunction(() => window.pageTiming && document.querySelector("#table-body .row"));
  times.push(await page.evaluate(() => window.pageTiming.shownMs));
  await page.close();
}
await browser.close();
console.log(times.map((ms) => ms.toFixed(1)).join(" "));

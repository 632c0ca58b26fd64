// The extension in a real VS Code, used as a user would: its .vsix installed
// into code-server (VS Code for the browser) with --install-extension, a
// folder with a Shift-JIS PELODRIN.DEF opened in Chromium, and every step
// done with the mouse and the keyboard. Each step waits for what VS Code
// shows, never for a set time. The screenshots stay in SCREENSHOTS.
//
//   VSIX=...linux-x64.vsix SCREENSHOTS=dir node --test vscode.test.js
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');

const codeServer = path.join(__dirname, 'node_modules', '.bin', 'code-server');
const screenshots = process.env.SCREENSHOTS || fs.mkdtempSync(path.join(os.tmpdir(), 'vscode-screens-'));
const WAIT = 60000;

// The lines in Shift-JIS, each followed by the line end.
function Sjis(lines, end) {
  const bytes = [];
  for (const line of lines) {
    for (const character of line) {
      bytes.push(...SjisCharacter(character));
    }
    bytes.push(...Buffer.from(end));
  }
  return Buffer.from(bytes);
}

// The double-byte code of a character, found by decoding every code of the
// lead bytes 81 to 9F and E0 to EF (the JIS X 0208 characters, one form each).
let sjisTable;
function SjisCharacter(character) {
  if (character.codePointAt(0) < 0x80) {
    return [character.codePointAt(0)];
  }
  if (!sjisTable) {
    sjisTable = new Map();
    const decoder = new TextDecoder('shift_jis');
    for (let lead = 0x81; lead <= 0xef; lead++) {
      for (let trail = 0x40; trail <= 0xfc && (lead < 0xa0 || lead >= 0xe0); trail++) {
        if (trail !== 0x7f) {
          sjisTable.set(decoder.decode(Uint8Array.from([lead, trail])), [lead, trail]);
        }
      }
    }
  }
  assert.ok(sjisTable.has(character), character);
  return sjisTable.get(character);
}

const MAIN_LINES = ['; 音楽と効果音の設定', '音楽の音量', '3O', 'TRUE', 'FALSE', '$1E', '-300',
  '効果音の音量をゲーム全体で少しだけ下げる設定', '64', 'true', 'false', '1', '2'];
const LF_LINES = ['; 効果音だけの設定', '効果音', '64', 'TRUE', 'FALSE', '1', '2'];
// Entry 2 has lost its Int1: def2cfg reads its Bool1 as the Int1.
const SHIFTED_LINES = ['; 二つ目の Int1 がない', 'one', '1', 'TRUE', 'FALSE', '1', '2', 'two', 'TRUE', 'FALSE', '1', '2',
  'three', '$10', 'TRUE', 'FALSE', '1', '2'];
const EXAMPLE = path.join(__dirname, '..', '..', '..', 'examples', 'PELODRIN.DEF');

async function WaitFor(what, probe) {
  const deadline = Date.now() + WAIT;
  let last;
  for (;;) {
    last = await probe();
    if (last.ok) {
      return last.value;
    }
    if (Date.now() > deadline) {
      assert.fail(`${what}: still ${JSON.stringify(last.value)}`);
    }
    await new Promise(resolve => setTimeout(resolve, 100));
  }
}

function WaitForRows(page, expected) {
  return WaitFor('the Problems panel', async () => {
    const rows = await Page.problemRows(page);
    return { ok: JSON.stringify(rows) === JSON.stringify(expected), value: rows };
  });
}

// The editor's lines from the first (counted from 1) as drawn, with their
// inlay hints.
function WaitForLines(page, first, expected) {
  return WaitFor(`lines ${first} on as drawn`, async () => {
    const lines = (await Page.drawnLines(page)).slice(first - 1, first - 1 + expected.length);
    return { ok: JSON.stringify(lines) === JSON.stringify(expected), value: lines };
  });
}

function WaitForFile(file, expected) {
  return WaitFor(`${file} as expected`, async () => {
    const bytes = fs.existsSync(file) ? fs.readFileSync(file) : Buffer.alloc(0);
    return { ok: bytes.equals(expected), value: bytes.toString('hex') };
  });
}

// code-server on a free port of the loopback, in a home of its own.
async function StartCodeServer(home, folder, settings = {}) {
  const environment = { ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_DATA_HOME: path.join(home, 'data'), XDG_CACHE_HOME: path.join(home, 'cache') };
  const common = ['--user-data-dir', path.join(home, 'user-data'), '--extensions-dir', path.join(home, 'extensions')];
  const install = childProcess.spawnSync(codeServer, [...common, '--install-extension', process.env.VSIX],
    { env: environment, encoding: 'utf8' });
  assert.equal(install.status, 0, install.stdout + install.stderr);
  assert.match(install.stdout, /was successfully installed/);

  const user = path.join(home, 'user-data', 'User');
  fs.mkdirSync(user, { recursive: true });
  fs.writeFileSync(path.join(user, 'settings.json'), JSON.stringify({
    ...settings,
    'workbench.startupEditor': 'none',
    'workbench.tips.enabled': false,
    'git.enabled': false,
    'telemetry.telemetryLevel': 'off',
    'extensions.autoCheckUpdates': false,
    'extensions.autoUpdate': false,
    'update.mode': 'none',
  }));
  const server = childProcess.spawn(codeServer, [...common, '--auth', 'none', '--bind-addr', '127.0.0.1:0',
    '--disable-telemetry', '--disable-update-check', '--disable-workspace-trust', '--disable-getting-started-override',
    folder], { env: environment, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  const address = await new Promise((resolve, reject) => {
    const Read = chunk => {
      log += chunk;
      const found = /HTTP server listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(log);
      if (found) {
        resolve(found[1]);
      }
    };
    server.stdout.on('data', Read);
    server.stderr.on('data', Read);
    server.on('exit', code => reject(new Error(`code-server ended (${code}): ${log}`)));
  });
  return { server, address, log: () => log };
}

function Chromium() {
  if (process.env.CHROMIUM) {
    return process.env.CHROMIUM;
  }
  for (const folder of (process.env.PATH || '').split(':')) {
    const candidate = path.join(folder, 'chromium');
    if (folder && fs.existsSync(candidate)) {
      return candidate;
    }
  }
  throw new Error('no chromium on PATH');
}

function Browser() {
  return chromium.launch({ executablePath: Chromium(), args: ['--disable-gpu', '--disable-quic',
    '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'] });
}

// What the page shows, read in the page.
const Page = {
  status: (page, id) => page.locator(`[id="status.editor.${id}"]`).innerText(),
  problemRows: page => page.evaluate(() => [...document.querySelectorAll('.markers-panel .monaco-list-row')]
    .map(row => row.getAttribute('aria-label') || '').filter(label => /^(Error|Warning|Info): /.test(label))),
  // For the editor line with this text, each squiggle's kind and the
  // characters it covers, found by the places where the characters are drawn;
  // the inlay hints drawn in the line are no characters of it.
  squiggles: (page, text) => page.evaluate(text => {
    const editor = document.querySelector('.editor-instance .monaco-editor') || document.querySelector('.monaco-editor');
    const own = node => !/\bdyn-rule-/.test(node.parentElement.className);
    const textOf = view => {
      let shown = '';
      const walker = document.createTreeWalker(view, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        shown += own(node) ? node.data : '';
      }
      return shown.replace(/\u00a0/g, ' ');
    };
    const line = [...editor.querySelectorAll('.view-line')].find(view => textOf(view) === text);
    if (!line) {
      return null;
    }
    const edges = [];
    const walker = document.createTreeWalker(line, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (let index = 0; own(node) && index < node.length; index++) {
        const range = document.createRange();
        range.setStart(node, index);
        range.setEnd(node, index + 1);
        const box = range.getBoundingClientRect();
        edges.push([box.left, box.right]);
      }
    }
    const row = [...editor.querySelectorAll('.view-overlays > div')].find(overlay => overlay.style.top === line.style.top);
    const near = (a, b) => Math.abs(a - b) < 1.5;
    return [...(row ? row.querySelectorAll('.squiggly-error, .squiggly-warning') : [])].map(squiggle => {
      const box = squiggle.getBoundingClientRect();
      return [squiggle.classList.contains('squiggly-error') ? 'error' : 'warning',
        edges.findIndex(([left]) => near(left, box.left)), edges.findIndex(([, right]) => near(right, box.right)) + 1];
    }).sort((a, b) => a[1] - b[1]);
  }, text),
  // The editor's lines as drawn, top to bottom: each a list of its parts,
  // the inlay hints in brackets ("[Int1]") between runs of its own text.
  drawnLines: page => page.evaluate(() => {
    const editor = document.querySelector('.editor-instance .monaco-editor') || document.querySelector('.monaco-editor');
    if (!editor) {
      return [];
    }
    const views = [...editor.querySelectorAll('.view-lines .view-line')].sort((a, b) => parseFloat(a.style.top) - parseFloat(b.style.top));
    return views.map(view => {
      const parts = [];
      const walker = document.createTreeWalker(view, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const hint = /\bdyn-rule-/.test(node.parentElement.className);
        const data = node.data.replace(/\u00a0/g, ' ');
        if (hint && data.trim() === '') {
          continue;  // the padding beside a hint
        }
        if (hint) {
          parts.push(`[${data.trim()}]`);
        } else if (parts.length && !parts[parts.length - 1].startsWith('[')) {
          parts[parts.length - 1] += data;
        } else {
          parts.push(data);
        }
      }
      return parts;
    });
  }),
};

async function Shot(page, name) {
  await page.screenshot({ path: path.join(screenshots, name) });
}

// Ctrl+G, the place typed into its box, and the cursor there.
async function GoTo(page, line, column) {
  await page.keyboard.press('Control+G');
  const box = page.locator('.quick-input-widget input:focus');
  await box.waitFor({ timeout: WAIT });
  await box.fill(`:${line}:${column}`);
  await page.keyboard.press('Enter');
  await WaitFor(`the cursor at ${line}:${column}`, async () => {
    const place = await page.locator('[id="status.editor.selection"]').innerText();
    return { ok: place === `Ln ${line}, Col ${column}`, value: place };
  });
}

// Ctrl+. at the cursor, then the action of this title with Enter.
async function QuickFix(page, title, screenshot) {
  const action = page.locator('.action-widget .monaco-list-row.action', { hasText: title });
  // On a busy machine VS Code may say "No code actions available" for
  // actions asked before the server's findings of the place reached it:
  // the message is closed and the menu asked for again.
  const none = page.locator('.monaco-editor-overlaymessage', { hasText: 'No code actions available' });
  await WaitFor(`the action "${title}" offered`, async () => {
    if (await none.isVisible()) {
      await page.keyboard.press('Escape');
      await none.waitFor({ state: 'hidden', timeout: WAIT });
    }
    await page.keyboard.press('Control+.');
    await Promise.race([action.waitFor({ timeout: WAIT }), none.waitFor({ timeout: WAIT })]).catch(() => {});
    return { ok: await action.isVisible(), value: await none.isVisible() ? 'no code actions' : 'no menu' };
  });
  await WaitFor(`the action "${title}" chosen`, async () => {
    const focused = await page.locator('.action-widget .monaco-list-row.action.focused').innerText().catch(() => '');
    if (!focused.includes(title)) {
      await page.keyboard.press('ArrowDown');
    }
    return { ok: focused.includes(title), value: focused };
  });
  // Filed as a quick fix, not under "More Actions...".
  const group = await page.evaluate(() => {
    let row = document.querySelector('.action-widget .monaco-list-row.action.focused');
    while (row && !row.classList.contains('group-header')) {
      row = row.previousElementSibling;
    }
    return row ? row.innerText : null;
  });
  assert.equal(group, 'Quick Fix', `the group of "${title}"`);
  if (screenshot) {
    await Shot(page, screenshot);
  }
  await page.keyboard.press('Enter');
  await page.locator('.action-widget').waitFor({ state: 'hidden', timeout: WAIT });
}

// Opens a file of the folder (a path under it) with clicks in the explorer,
// unfolding the folders on its way.
async function OpenFromExplorer(page, file) {
  const names = file.split('/');
  const rows = page.locator('.explorer-folders-view [role="treeitem"]');
  for (const index of names.keys()) {
    // The row of the name under the rows of the folders before it, as drawn,
    // once the folder before it shows its rows.
    const at = await WaitFor(`${names.slice(0, index + 1).join('/')} in the explorer`, async () => {
      const found = await rows.evaluateAll((items, names) => {
        const drawn = items.map((item, dom) => ({ item, dom }))
          .sort((a, b) => parseFloat(a.item.style.top) - parseFloat(b.item.style.top));
        const level = ({ item }) => Number(item.getAttribute('aria-level'));
        let place = -1;
        for (const [depth, name] of names.entries()) {
          // Among the rows of the folder found last, before the rows after it.
          let at = place + 1;
          while (at < drawn.length && level(drawn[at]) > depth &&
            !(level(drawn[at]) === depth + 1 && drawn[at].item.innerText.split('\n')[0].trim() === name)) {
            at++;
          }
          if (at === drawn.length || level(drawn[at]) !== depth + 1) {
            return -1;
          }
          place = at;
        }
        return drawn[place].dom;
      }, names.slice(0, index + 1));
      return { ok: found >= 0, value: found };
    });
    const row = rows.nth(at);
    if (index === names.length - 1 || await row.getAttribute('aria-expanded') !== 'true') {
      await row.click();
    }
  }
  await WaitFor(`${file} in the editor`, async () => {
    const crumbs = (await page.locator('.breadcrumbs-control').first().innerText().catch(() => '')).split('\n');
    return { ok: crumbs.slice(0, names.length).join('/') === file, value: crumbs };
  });
}

// What def2cfg makes of a DEF, in a folder of its own.
function Def2Cfg(def) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'pelodrin-def2cfg-'));
  try {
    fs.writeFileSync(path.join(folder, 'PELODRIN.DEF'), def);
    childProcess.execFileSync(process.env.DEF2CFG, [], { cwd: folder, stdio: 'pipe' });
    return fs.readFileSync(path.join(folder, 'PELODRIN.CFG'));
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// The example with line (counted from 1) written as text instead.
function ExampleWith(changes) {
  const lines = fs.readFileSync(EXAMPLE, 'latin1').split('\r\n');
  for (const [line, text] of changes) {
    lines[line - 1] = text;
  }
  return Buffer.from(lines.join('\r\n'), 'latin1');
}

// A code-server of its own, on a folder holding a Shift-JIS CR LF
// PELODRIN.DEF and an LF one under lf/, with the given settings, and a
// browser page on it; all of it gone after the test.
async function OpenWorkspace(t, settings, files = {}) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'pelodrin-code-server-'));
  const folder = path.join(home, 'games');
  fs.mkdirSync(path.join(folder, 'lf'), { recursive: true });
  for (const [name, bytes] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(folder, name)), { recursive: true });
    fs.writeFileSync(path.join(folder, name), bytes);
  }
  fs.writeFileSync(path.join(folder, 'PELODRIN.DEF'), Sjis(MAIN_LINES, '\r\n'));
  fs.writeFileSync(path.join(folder, 'lf', 'PELODRIN.DEF'), Sjis(LF_LINES, '\n'));
  for (const [name, bytes] of [['example', fs.readFileSync(EXAMPLE)], ['shifted', Sjis(SHIFTED_LINES, '\r\n')]]) {
    fs.mkdirSync(path.join(folder, name));
    fs.writeFileSync(path.join(folder, name, 'PELODRIN.DEF'), bytes);
  }
  const { server, address } = await StartCodeServer(home, folder, settings(home));
  const browser = await Browser();
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  t.after(async () => {
    await browser.close();
    process.kill(-server.pid);
    fs.rmSync(home, { recursive: true, force: true });
  });
  await page.goto(`${address}/?folder=${encodeURIComponent(folder)}`);
  return { home, folder, page, address };
}

test('the extension in code-server, from its .vsix, as a user works with it', { skip: !process.env.VSIX && 'needs VSIX' }, async t => {
  fs.rmSync(screenshots, { recursive: true, force: true });
  fs.mkdirSync(screenshots, { recursive: true });
  const { folder, page } = await OpenWorkspace(t, () => ({}));
  const main = path.join(folder, 'PELODRIN.DEF');
  const lf = path.join(folder, 'lf', 'PELODRIN.DEF');
  // The steps build on each other: after a failed one the rest are skipped,
  // and the page as it was then is kept.
  let failed;
  const Step = (name, body) => t.test(name, { skip: failed && `after "${failed}"` }, async () => {
    try {
      await body();
    } catch (error) {
      failed = name;
      await Shot(page, 'failed.png');
      throw error;
    }
  });

  await Step('PELODRIN.DEF opens as Shift JIS with CRLF, in its language, with its Japanese', async () => {
    // A file opened before VS Code has read the extension's settings comes up
    // in UTF-8 (the README says so): the file is opened once the explorer
    // shows it in the extension's language.
    await page.locator('.explorer-folders-view .pelodrindef-lang-file-icon').first().waitFor({ timeout: WAIT });
    await OpenFromExplorer(page, 'PELODRIN.DEF');
    await page.locator('.squiggly-error').first().waitFor({ timeout: WAIT });
    assert.equal(await Page.status(page, 'encoding'), 'Shift JIS');
    assert.equal(await Page.status(page, 'eol'), 'CRLF');
    assert.equal(await Page.status(page, 'mode'), 'PELODRIN.DEF');
    assert.notEqual(await Page.squiggles(page, MAIN_LINES[7]), null, 'the Japanese text as it was written');
    await Shot(page, '01-opened.png');
  });

  await Step('the Problems panel lists the findings with their places', async () => {
    await page.keyboard.press('Control+Shift+M');
    await WaitForRows(page, [
      'Error: entry 1, Int1: "3O" is not an integer; the letter O is not a zero: write "30" at line 3 and character 1. generated by defcheck',
      'Warning: entry 2, Text: "効果音の音量をゲーム全体で少しだけ下げる設定" is 44 bytes long, and only its first 40 are stored: ' +
        '"効果音の音量をゲーム全体で少しだけ下げる"; shorten the text to 40 bytes at line 8 and character 21. generated by defcheck',
    ]);
    await Shot(page, '02-problems.png');
  });

  await Step('the squiggles lie under 3O and under the cut tail of the Japanese text', async () => {
    assert.deepEqual(await Page.squiggles(page, '3O'), [['error', 0, 2]]);
    assert.deepEqual(await Page.squiggles(page, MAIN_LINES[7]), [['warning', 20, 22]]);
  });

  await Step('inlay hints name each value line and tell what def2cfg stores', async () => {
    await WaitForLines(page, 2, [
      ['[entry 1, Text]', '音楽の音量'], ['[Int1]', '3O', '[Int1: def2cfg fails here]'], ['[Bool1]', 'TRUE'], ['[Bool2]', 'FALSE'],
      ['[Int2]', '$1E', '[→ 30]'], ['[Int3]', '-300'],
      ['[entry 2, Text]', MAIN_LINES[7], '[44 bytes, def2cfg keeps 40]'],
    ]);
  });

  await Step('a hover tells what def2cfg stores', async () => {
    const value = page.locator('.view-line span span').filter({ hasText: /^\$1E$/ }).first();
    await value.hover();
    const hover = page.locator('.monaco-hover-content', { hasText: 'def2cfg stores' });
    await hover.waitFor({ timeout: WAIT });
    assert.equal((await hover.innerText()).replace(/\u00a0/g, ' ').trim(), 'entry 1, Int2 (integer): def2cfg stores 30 ($001E)');
    await Shot(page, '03-hover.png');
    await page.mouse.move(0, 0);
    await hover.waitFor({ state: 'hidden', timeout: WAIT });
  });

  const fixed = [...MAIN_LINES];
  fixed[2] = '30';
  await Step('the quick fix, chosen with Ctrl+., and Ctrl+S save the file byte for byte', async () => {
    await page.locator('.view-line', { hasText: '3O' }).click();
    await GoTo(page, 3, 1);
    await QuickFix(page, 'Replace with "30"', '04-quick-fix.png');
    await page.keyboard.press('Control+S');
    await WaitForFile(main, Sjis(fixed, '\r\n'));
    await WaitForRows(page, [
      'Warning: entry 2, Text: "効果音の音量をゲーム全体で少しだけ下げる設定" is 44 bytes long, and only its first 40 are stored: ' +
        '"効果音の音量をゲーム全体で少しだけ下げる"; shorten the text to 40 bytes at line 8 and character 21. generated by defcheck']);
  });

  await Step('a file with LF line ends gets CR LF from its quick fix', async () => {
    await OpenFromExplorer(page, 'lf/PELODRIN.DEF');
    await WaitFor('LF in the status bar', async () => {
      const eol = await Page.status(page, 'eol');
      return { ok: eol === 'LF', value: eol };
    });
    await WaitFor('the LF finding', async () => {
      const rows = await Page.problemRows(page);
      return { ok: rows.some(row => row.includes('end in LF alone')), value: rows };
    });
    await page.locator('.view-line', { hasText: LF_LINES[2] }).click();
    await GoTo(page, 1, LF_LINES[0].length + 1);  // where the first line's LF is
    await QuickFix(page, 'Convert line ends to CR LF', '05-lf-quick-fix.png');
    await WaitFor('CRLF in the status bar', async () => {
      const eol = await Page.status(page, 'eol');
      return { ok: eol === 'CRLF', value: eol };
    });
    await page.keyboard.press('Control+S');
    await WaitForFile(lf, Sjis(LF_LINES, '\r\n'));
    await Shot(page, '06-lf-fixed.png');
  });

  // Auto save is on in VS Code for the browser, a second after the last
  // change. A 〜 typed into the text is an error until its fix is chosen, so
  // auto save leaves the file alone meanwhile, while the other file, changed
  // after it, is saved.
  await Step('a typed 〜 is an error, and auto save keeps it off the disk until its fix', async () => {
    const onDisk = fs.readFileSync(main);
    await OpenFromExplorer(page, 'PELODRIN.DEF');
    await GoTo(page, 2, 6);
    await page.keyboard.type('〜');
    const typed = MAIN_LINES[1] + '〜';
    const error = 'Error: "〜" (U+301C) has no Shift-JIS form in this editor';
    await WaitFor('the 〜 finding', async () => {
      const rows = await Page.problemRows(page);
      return { ok: rows.some(row => row.startsWith(error)), value: rows };
    });
    assert.deepEqual(await Page.squiggles(page, typed), [['error', 5, 6]]);
    await Shot(page, '07-wave-dash.png');

    await OpenFromExplorer(page, 'lf/PELODRIN.DEF');
    await GoTo(page, 1, 1);
    await page.keyboard.type(';');
    const other = [';' + LF_LINES[0], ...LF_LINES.slice(1)];
    await WaitForFile(lf, Sjis(other, '\r\n'));
    assert.ok(fs.readFileSync(main).equals(onDisk), 'PELODRIN.DEF was saved with the 〜');

    await OpenFromExplorer(page, 'PELODRIN.DEF');
    await GoTo(page, 2, 6);
    await QuickFix(page, 'Replace with "～"', '08-wave-dash-fix.png');
    const saved = [...fixed];
    saved[1] = MAIN_LINES[1] + '～';
    await WaitForFile(main, Sjis(saved, '\r\n'));
  });

  await Step('the shipped example: each value line named, what def2cfg stores beside it', async () => {
    await OpenFromExplorer(page, 'example/PELODRIN.DEF');
    await WaitForLines(page, 12, [
      ['[entry 1, Text]', 'ゲームを始める        ; start the game'], ['[Int1]', '80                    ; width'],
      ['[Bool1]', 'TRUE'], ['[Bool2]', 'FALSE'], ['[Int2]', '$0F', '[→ 15]', '                   ; white on black'],
      ['[Int3]', '49                    ; key "1"'],
    ]);
    await Shot(page, '10-hints-example.png');
  });

  await Step('an entry folds with the comment line above it', async () => {
    await GoTo(page, 11, 1);
    await page.keyboard.press('Control+Shift+BracketLeft');
    await WaitFor('entry 1 folded', async () => {
      const lines = (await Page.drawnLines(page)).map(parts => parts.join(''));
      const at = lines.indexOf('; --- entry 1 -------------------------------------------------');
      return { ok: at >= 0 && lines[at + 1] === '', value: lines.slice(at, at + 3) };
    });
    await Shot(page, '11-fold.png');
    await page.keyboard.press('Control+Shift+BracketRight');
    await WaitForLines(page, 12, [['[entry 1, Text]', 'ゲームを始める        ; start the game']]);
  });

  await Step('a shifted entry is hinted as def2cfg reads it, the shift told where it fails', async () => {
    await OpenFromExplorer(page, 'shifted/PELODRIN.DEF');
    await WaitForLines(page, 8, [
      ['[entry 2, Text]', 'two'], ['[Bool1]', 'TRUE', '[Int1: def2cfg fails here]'], ['[Bool2]', 'FALSE'], ['[Int2]', '1'],
      ['[Int3]', '2'], ['[entry 3, Text]', 'three'], ['[Int1]', '$10', '[→ 16]'],
    ]);
    await Shot(page, '12-hints-shifted.png');
  });

  await Step('the setting pelodrin.inlayHints.enabled takes the hints away and back', async () => {
    // Its box in the Settings editor (Ctrl+,), clicked, and the editor closed.
    const Toggle = async () => {
      await page.keyboard.press('Control+Comma');
      const search = page.locator('.settings-editor .search-container textarea').first();
      await search.waitFor({ timeout: WAIT });
      await search.fill('pelodrin.inlayHints.enabled');
      const box = page.locator('.settings-editor .setting-item-bool .setting-value-checkbox').first();
      await box.waitFor({ timeout: WAIT });
      await box.click();
      await page.keyboard.press('Control+W');
    };
    await Toggle();
    await WaitForLines(page, 8, [['two'], ['TRUE'], ['FALSE']]);
    await Toggle();
    await WaitForLines(page, 8, [['[entry 2, Text]', 'two'], ['[Bool1]', 'TRUE', '[Int1: def2cfg fails here]']]);
  });
});

test('a defcheck the setting names wins, and when it is not there one message names it', { skip: !process.env.VSIX && 'needs VSIX' }, async t => {
  const missingIn = home => path.join(home, 'tools', 'defcheck');
  const { home, page } = await OpenWorkspace(t, home => ({ 'pelodrin.defcheck.path': missingIn(home) }));
  const missing = missingIn(home);
  await page.locator('.explorer-folders-view .pelodrindef-lang-file-icon').first().waitFor({ timeout: WAIT });
  await OpenFromExplorer(page, 'PELODRIN.DEF');
  const message = page.locator('.notification-list-item-message', { hasText: `${missing} --lsp did not start` });
  await message.waitFor({ timeout: WAIT });
  // A second document of the language asks for the server again.
  await OpenFromExplorer(page, 'lf/PELODRIN.DEF');
  await Shot(page, '09-missing-defcheck.png');
  assert.equal(await message.count(), 1);
  assert.equal(await page.locator('.squiggly-error, .squiggly-warning').count(), 0, 'no other defcheck checks the file');
});

// The table in its webview: VS Code's frame, then the webview's own.
function Table(page) {
  return page.frameLocator('iframe.webview.ready').frameLocator('#active-frame');
}

// A flag's box of an entry (from 1): its state as the table shows it.
function FlagCell(table, entry, field) {
  return table.locator(`[data-row="${entry - 1}"] [data-col="${field}"]`);
}

function WaitForFlag(table, entry, field, expected) {
  return WaitFor(`entry ${entry}'s ${field === 2 ? 'Bool1' : 'Bool2'} ${expected}`, async () => {
    const checked = await FlagCell(table, entry, field).getAttribute('aria-checked').catch(() => null);
    return { ok: checked === String(expected), value: checked };
  });
}

function WaitForDirty(page, name, expected) {
  return WaitFor(`the tab of ${name} ${expected ? 'dirty' : 'saved'}`, async () => {
    const dirty = await page.locator('.tabs-container .tab.active').getAttribute('class').then(
      names => /\bdirty\b/.test(names), () => null);
    return { ok: dirty === expected, value: dirty };
  });
}

test('PELODRIN.CFG opens as the table: a flag toggled, undone, redone and saved as def2cfg writes it, and kept over a reload', {
  skip: !(process.env.VSIX && process.env.DEF2CFG) && 'needs VSIX and DEF2CFG',
}, async t => {
  const cfg = Def2Cfg(fs.readFileSync(EXAMPLE));
  // Auto save off: the edits stay unsaved until Ctrl+S, and over the reload.
  const { home, folder, page, address } = await OpenWorkspace(t, () => ({ 'files.autoSave': 'off' }), {
    'table/PELODRIN.CFG': cfg,
    'broken/PELODRIN.CFG': Buffer.concat([cfg, Buffer.from([1, 2, 3])]),
  });
  const file = path.join(folder, 'table', 'PELODRIN.CFG');
  const table = Table(page);
  let failed;
  const Step = (name, body) => t.test(name, { skip: failed && `after "${failed}"` }, async () => {
    try {
      await body();
    } catch (error) {
      failed = name;
      await Shot(page, 'failed-table.png');
      throw error;
    }
  });

  await Step('the CFG opens as the table of its entries, in the theme\'s colours', async () => {
    // The explorer can show the files before VS Code has read the
    // extension's contributions; a CFG opened then gets the binary notice.
    // The DEF's language icon tells the contributions are in.
    await page.locator('.explorer-folders-view .pelodrindef-lang-file-icon').first().waitFor({ timeout: WAIT });
    await OpenFromExplorer(page, 'table/PELODRIN.CFG');
    await table.locator('body[data-ready="true"] [data-row="4"]').waitFor({ timeout: WAIT });
    const texts = await table.locator('.row:not(.head) .cell.text .value').allInnerTexts();
    assert.deepEqual(texts.slice(0, 2), ['ゲームを始める', '続きから遊ぶ']);
    assert.equal(await FlagCell(table, 1, 2).getAttribute('aria-checked'), 'true');
    // The theme's editor colours, as VS Code gives them to the webview, are
    // the table's.
    const [theme, shown] = await table.locator('body').evaluate(body => {
      const probe = document.createElement('span');
      const style = getComputedStyle(document.documentElement);
      probe.style.color = style.getPropertyValue('--vscode-editor-background').trim();
      probe.style.backgroundColor = style.getPropertyValue('--vscode-editor-foreground').trim();
      body.append(probe);
      const row = getComputedStyle(document.querySelector('.row:not(.head):not(.current)'));
      const made = [[getComputedStyle(probe).color, getComputedStyle(probe).backgroundColor], [row.backgroundColor, row.color]];
      probe.remove();
      return made;
    });
    assert.deepEqual(shown, theme);
    // No network: the webview cannot even fetch from the code-server that serves it.
    const fetched = await table.locator('body').evaluate((body, url) => fetch(url).then(() => 'fetched', error => error.name), address);
    assert.equal(fetched, 'TypeError');
    await WaitForDirty(page, 'PELODRIN.CFG', false);
    await Shot(page, '13-cfg-table.png');
    // The editor alone, down to below the last entry, for the README.
    const editor = await page.locator('.part.editor').boundingBox();
    const last = await table.locator('[data-row="4"]').boundingBox();
    await page.screenshot({ path: path.join(screenshots, '13-cfg-table-editor.png'),
      clip: { x: editor.x, y: editor.y, width: editor.width, height: Math.min(editor.height, last.y + last.height + 12 - editor.y) } });
  });

  await Step('a flag clicked is an edit: Ctrl+Z undoes it, Ctrl+Y does it again', async () => {
    await FlagCell(table, 1, 2).click();
    await WaitForFlag(table, 1, 2, false);
    await WaitForDirty(page, 'PELODRIN.CFG', true);
    await page.keyboard.press('Control+Z');
    await WaitForFlag(table, 1, 2, true);
    await WaitForDirty(page, 'PELODRIN.CFG', false);
    await page.keyboard.press('Control+Y');
    await WaitForFlag(table, 1, 2, false);
    await WaitForDirty(page, 'PELODRIN.CFG', true);
  });

  const saved = Def2Cfg(ExampleWith([[14, 'FALSE']]));
  await Step('Ctrl+S writes the CFG def2cfg makes of the entries shown', async () => {
    assert.ok(fs.readFileSync(file).equals(cfg), 'the file is not written before the save');
    await page.keyboard.press('Control+S');
    await WaitForFile(file, saved);
    await WaitForDirty(page, 'PELODRIN.CFG', false);
  });

  await Step('an edit not saved comes back after a reload, still not saved', async () => {
    await FlagCell(table, 1, 3).click();
    await WaitForFlag(table, 1, 3, true);
    await WaitForDirty(page, 'PELODRIN.CFG', true);
    // VS Code backs the document up a moment after the edit; the reload
    // waits for that backup, as a user's would find it.
    const backups = path.join(home, 'user-data', 'User', 'Backups');
    await WaitFor('the backup', async () => {
      const found = fs.existsSync(backups) ? fs.readdirSync(backups, { recursive: true }).map(name => path.join(backups, name))
        .filter(name => fs.statSync(name).isFile()) : [];
      return { ok: found.length > 0, value: found };
    });
    // Developer: Reload Window, from the command palette.
    await page.keyboard.press('F1');
    const box = page.locator('.quick-input-widget input:focus');
    await box.waitFor({ timeout: WAIT });
    await box.fill('>Developer: Reload Window');
    await page.locator('.quick-input-list .monaco-list-row.focused', { hasText: 'Reload Window' }).waitFor({ timeout: WAIT });
    await Promise.all([page.waitForEvent('framenavigated', { timeout: WAIT }), page.keyboard.press('Enter')]);
    await table.locator('body[data-ready="true"] [data-row="4"]').waitFor({ timeout: WAIT });
    await WaitForFlag(table, 1, 3, true);
    await WaitForFlag(table, 1, 2, false);
    await WaitForDirty(page, 'PELODRIN.CFG', true);
    assert.ok(fs.readFileSync(file).equals(saved), 'the file is as saved');
    await page.keyboard.press('Control+S');
    await WaitForFile(file, Def2Cfg(ExampleWith([[14, 'FALSE'], [15, 'TRUE']])));
  });

  await Step('a CFG\'s findings are in the Problems view', async () => {
    await OpenFromExplorer(page, 'broken/PELODRIN.CFG');
    await table.locator('body[data-ready="true"] [data-row="4"]').waitFor({ timeout: WAIT });
    await page.keyboard.press('Control+Shift+M');
    await WaitForRows(page, [
      'Error: the file is 248 bytes long, not a whole number of 49-byte entries: cfg2def lists 5 entries and then fails with error 100 ' +
        'at the last 3 bytes; the file is cut short or damaged: make it again with def2cfg from its PELODRIN.DEF at line 1 and character 1. generated by defcheck',
    ]);
  });

  await Step('a save that would lose the part of an entry says so, and writes only when told to', async () => {
    const broken = path.join(folder, 'broken', 'PELODRIN.CFG');
    const before = fs.readFileSync(broken);
    await FlagCell(table, 1, 3).click();
    await WaitForFlag(table, 1, 3, true);
    const dialog = page.locator('.monaco-dialog-box');
    const Save = async () => {
      await page.keyboard.press('Control+S');
      await dialog.waitFor({ timeout: WAIT });
      const said = (await dialog.innerText()).replace(/\s+/g, ' ');
      assert.match(said, /PELODRIN\.CFG will hold 5 entries, and lose:/);
      assert.match(said, /cfg2def stops with “Runtime error 100” at the part of an entry at the end/);
      assert.match(said, /PELODRIN\.CFG:6:245: the file is 248 bytes long/);
    };
    await Save();
    await Shot(page, '14-cfg-save-loses.png');
    await dialog.locator('.monaco-button', { hasText: 'Cancel' }).click();
    await dialog.waitFor({ state: 'hidden', timeout: WAIT });
    await WaitForDirty(page, 'PELODRIN.CFG', true);
    assert.ok(fs.readFileSync(broken).equals(before), 'the file is left as it was');
    await Save();
    await dialog.locator('.monaco-button', { hasText: /^Save$/ }).click();
    await WaitForFile(broken, Def2Cfg(ExampleWith([[15, 'TRUE']])));
    await WaitForDirty(page, 'PELODRIN.CFG', false);
  });

  await Step('PELODRIN.DEF opened as the table saves with only the edited bytes changed', async () => {
    await OpenFromExplorer(page, 'example/PELODRIN.DEF');
    // The palette lists the command only while the DEF's editor is the
    // active one: the click above may not have made it so yet.
    await WaitFor('the DEF\'s editor active, in its language', async () => {
      const mode = await page.locator('[id="status.editor.mode"]').innerText({ timeout: 1000 }).catch(() => null);
      return { ok: mode === 'PELODRIN.DEF', value: mode };
    });
    await page.keyboard.press('F1');
    const box = page.locator('.quick-input-widget input:focus');
    await box.waitFor({ timeout: WAIT });
    await box.fill('>PELODRIN.DEF: Open as Table');
    await page.locator('.quick-input-list .monaco-list-row.focused', { hasText: 'Open as Table' }).waitFor({ timeout: WAIT });
    await page.keyboard.press('Enter');
    await table.locator('body[data-ready="true"] [data-row="4"]').waitFor({ timeout: WAIT });
    await FlagCell(table, 1, 2).click();
    await WaitForFlag(table, 1, 2, false);
    await WaitForDirty(page, 'PELODRIN.DEF', true);
    // Entry 2's Int3 typed over with Enter, the cell's editor closed with Enter.
    await FlagCell(table, 2, 5).click();
    const input = table.locator('[data-row="1"] [data-col="5"] input.editor');
    await input.waitFor({ timeout: WAIT });
    await input.fill('$32');
    await page.keyboard.press('Enter');
    await WaitFor('entry 2\'s Int3 as typed', async () => {
      const shown = await table.locator('[data-row="1"] [data-col="5"]').innerText().catch(() => '');
      return { ok: shown.replace(/\s+/g, ' ') === '$32 stored 50 ($0032)', value: shown };
    });
    await page.keyboard.press('Control+S');
    await WaitForFile(path.join(folder, 'example', 'PELODRIN.DEF'), ExampleWith([[14, 'FALSE'], [25, '$32']]));
    await WaitForDirty(page, 'PELODRIN.DEF', false);
    // Save As by a CFG's name writes what def2cfg makes of it.
    await page.keyboard.press('Control+Shift+S');
    const where = page.locator('.quick-input-widget input:focus');
    await where.waitFor({ timeout: WAIT });
    // The box first shows the file's own path; the new one is typed over
    // it once it is there.
    const target = path.join(folder, 'example', 'PELODRIN.CFG');
    await WaitFor('the path in the Save As box', async () => {
      const value = await where.inputValue().catch(() => '');
      if (value.endsWith('PELODRIN.DEF')) {
        await where.fill(target);
      }
      return { ok: value === target, value };
    });
    await page.keyboard.press('Enter');
    await WaitForFile(path.join(folder, 'example', 'PELODRIN.CFG'), Def2Cfg(ExampleWith([[14, 'FALSE'], [25, '$32']])));
    await WaitFor('the CFG saved as, in its table', async () => {
      const value = await table.locator('body[data-ready="true"] [data-row="1"] [data-col="5"]').innerText().catch(() => '');
      return { ok: value.replace(/\s+/g, ' ') === '50 stored 50 ($0032)', value };
    });
  });
});

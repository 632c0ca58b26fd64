#!/usr/bin/env node
// Puts the table editor together from the page's own files (web/), so the
// extension reads and shows the files by the same module and table as the
// page:
//   scripts/bundle_table.js PAGE_WASM OUTDIR
// writes OUTDIR/table_module.js (the module for the extension itself: it
// checks, converts and saves), OUTDIR/table_view.js (the script of the
// webview: the module again, to draw the rows, and the table) and
// OUTDIR/table_view.css (the page's style, then the VS Code theme's colours).
'use strict';

const fs = require('fs');
const path = require('path');

if (process.argv.length !== 4) {
  process.stderr.write('usage: bundle_table.js PAGE_WASM OUTDIR\n');
  process.exit(2);
}
const [wasmFile, outdir] = process.argv.slice(2);
const web = path.join(__dirname, '..', '..', '..', 'web');
const own = path.join(__dirname, '..', 'webview');
const read = file => fs.readFileSync(file, 'utf8');
const wasm = JSON.stringify(fs.readFileSync(wasmFile).toString('base64'));
const scripts = names => names.map(name => read(path.join(web, name))).join('\n');

fs.mkdirSync(outdir, { recursive: true });
// In the extension the scripts run inside a function of their own: their
// names stay theirs, and navigator (the language) is the one given.
fs.writeFileSync(path.join(outdir, 'table_module.js'),
  `'use strict';\nmodule.exports = function (navigator) {\nconst PAGE_WASM = ${wasm};\n` +
  scripts(['texts.js', 'sjis.js', 'module.js', 'save_report.js']) +
  '\nreturn { PAGE_WASM, joined, startModule, buildSjisTables, readsAsCfg, checkDefBytes, checkCfgBytes, sjisText,' +
  ' lossesOfCfg, lossesOfDef, entriesText, t, kEntryBytes };\n};\n');
fs.writeFileSync(path.join(outdir, 'table_view.js'),
  `(function () {\n'use strict';\nconst PAGE_WASM = ${wasm};\n` +
  scripts(['texts.js', 'sjis.js', 'module.js', 'lines.js', 'list.js', 'table.js', 'cell_edit.js', 'row_edits.js']) +
  '\n' + read(path.join(own, 'table_view.js')) + '\n})();\n');
fs.writeFileSync(path.join(outdir, 'table_view.css'), read(path.join(web, 'page.css')) + '\n' + read(path.join(own, 'table_view.css')));

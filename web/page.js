// The page: opens a PELODRIN.DEF or PELODRIN.CFG, shows defcheck's findings
// and the entries, edits them and saves both files. The rules of the files
// are the programs' own C++ in the module; this script shows, edits bytes,
// undoes and saves.
"use strict";

const kLineHeight = 20;

const $ = (id) => document.getElementById(id);

const doc = {
  name: "",
  openedKind: null,  // what the file opened was read as: "def" or "cfg"
  readAs: "name",
  opened: null,      // the bytes of the file opened
  def: new Uint8Array(0),  // the DEF shown and edited
  cfgInput: null,    // the CFG opened, for its findings
  cfgFindings: [],
  cfgSummary: null,
  findings: [],
  summary: null,
  rows: new Int32Array(0),
  cfg: new Uint8Array(0),
  lines: { starts: new Uint32Array(1), count: 0 },
  selected: null,    // [start, end) of the place shown in the text
};
let history = makeHistory();
// Where the DEF shown first differs from the one the module read last; -1:
// the module is to read it whole. And how many of its last bytes are still
// those the module read last.
let unreadFrom = -1;
let unreadTail = 0;
let table = null;
let textList = null;

function say(text) {
  $("status").textContent = text;
}

function note(text) {
  $("edit-note").textContent = text;
}

// --- reading ---------------------------------------------------------------

function check() {
  Object.assign(doc, checkDefBytes(doc.def, unreadFrom, unreadTail));
  unreadFrom = unreadTail = doc.def.length;
}

function checkOpenedCfg() {
  unreadFrom = -1;
  const checked = checkCfgBytes(doc.cfgInput);
  doc.cfgFindings = checked.findings;
  doc.cfgSummary = checked.summary;
  return checked.def;
}

function openBytes(name, bytes, readAs) {
  doc.name = name;
  doc.opened = bytes;
  doc.readAs = readAs;
  const cfg = readsAsCfg(name, readAs);
  doc.openedKind = cfg ? "cfg" : "def";
  doc.cfgInput = cfg ? bytes : null;
  doc.cfgFindings = [];
  doc.cfgSummary = null;
  putDef(cfg ? checkOpenedCfg() : bytes);
  doc.selected = null;
  history = makeHistory();
  forgetEdits(history);
  table.row = 0;
  table.col = 0;
  showFixReport($("fix-report"), [], false);
  note("");
  unreadFrom = -1;
  check();
  doc.lines = lineStartsChecked();
  renderAll();
  say(t(cfg ? "openedCfg" : "openedDef", { name, size: bytes.length }));
}

// Whether what is not saved may go: asks where there is any.
function mayDropEdits() {
  const edits = unsavedEdits(history);
  return edits === 0 || window.confirm(t("dropEdits", { name: doc.name, edits: editsText(edits) }));
}

// --- editing ---------------------------------------------------------------

// The DEF shown is a view of a room with space to grow, edited in place;
// the bytes opened stay as they were.
let defRoom = new Uint8Array(0);

function putDef(bytes) {
  defRoom = new Uint8Array(bytes.length + (bytes.length >> 3) + 4096);
  defRoom.set(bytes);
  doc.def = defRoom.subarray(0, bytes.length);
}

function applyEdit(start, removedSize, inserted) {
  const size = doc.def.length - removedSize + inserted.length;
  if (unreadFrom >= 0) {
    unreadFrom = Math.min(unreadFrom, start);
    unreadTail = Math.min(unreadTail, doc.def.length - (start + removedSize));
  }
  if (size > defRoom.length) {
    const grown = new Uint8Array(size + (size >> 3) + 4096);
    grown.set(doc.def);
    defRoom = grown;
  }
  defRoom.copyWithin(start + inserted.length, start + removedSize, doc.def.length);
  defRoom.set(inserted, start);
  doc.def = defRoom.subarray(0, size);
  doc.lines = editLines(doc.lines, doc.def, start, removedSize, inserted.length);
}

function afterEdit() {
  check();
  renderAll();
  const edits = unsavedEdits(history);
  say(edits ? t("edited", { name: doc.name, edits: editsText(edits), size: doc.def.length }) : t(doc.openedKind === "cfg" ? "openedCfg" : "openedDef", { name: doc.name, size: doc.opened.length }));
  if (edits) keepEdits(history, { name: doc.name, readAs: doc.readAs, opened: doc.opened }).then(markKept);
  else forgetEdits(history).then(markKept);
}

function markKept() {
  document.body.dataset.kept = String(history.done.length);
}

// Replaces bytes [start, end) of the DEF, as one edit to undo; how long it
// took to show is kept for the benchmark.
function replaceBytes(start, end, bytes, what, row) {
  const started = performance.now();
  const edit = { start, removed: doc.def.slice(start, end), inserted: Uint8Array.from(bytes), what, row };
  if (edit.removed.length === 0 && edit.inserted.length === 0) return;
  recordEdit(history, edit);
  applyEdit(start, end - start, edit.inserted);
  afterEdit();
  timing.editMs = performance.now() - started;
  window.pageTiming = { ...timing };
}

function replaceWhole(next, what) {
  const edit = editBetween(doc.def, next);
  replaceBytes(edit.start, edit.start + edit.removed.length, edit.inserted, what, table.row);
}

function undo() {
  const edit = history.done.pop();
  if (!edit) {
    say(t("nothingToUndo"));
    return;
  }
  history.undone.push(edit);
  applyEdit(edit.start, edit.inserted.length, edit.removed);
  afterEdit();
  showEditPlace(edit);
  say(t("undone", { what: edit.what }));
}

function redo() {
  const edit = history.undone.pop();
  if (!edit) {
    say(t("nothingToRedo"));
    return;
  }
  history.done.push(edit);
  applyEdit(edit.start, edit.removed.length, edit.inserted);
  afterEdit();
  showEditPlace(edit);
  say(t("redone", { what: edit.what }));
}

function showEditPlace(edit) {
  const row = rowOfOffset(edit.start);
  if (row >= 0) goToCell(table, row, table.col);
}

function replaceBy(edit, row) {
  replaceBytes(edit.start, edit.end, edit.bytes, edit.what, row);
}

function commitValue(row, field, old, text) {
  const edit = valueEdit(doc, row, field, old, text);
  note(edit && edit.refusal ? edit.refusal : "");
  if (!edit || edit.refusal) {
    renderTable(table);
    return false;
  }
  replaceBy(edit, row);
  return true;
}

function toggleFlag(row, field) {
  const edit = flagEdit(doc, row, field);
  if (!edit) return;
  replaceBy(edit, row);
  goToCell(table, row, field);
}

// Entries' lines put in after the entry in focus (or at the end).
function insertEntries(lines, what) {
  const count = rowCount(doc);
  const at = count > 0 ? entrySpan(doc, Math.min(table.row, count - 1))[1] : doc.def.length;
  const before = doc.def.subarray(0, at);
  replaceBytes(at, at, endsLine(before) ? lines : joined(kLineEnd, lines), what, table.row);
  return count > 0 ? Math.min(table.row + 1, rowCount(doc) - 1) : 0;
}

function addEntry() {
  const row = insertEntries(utf8Encoder.encode("NEW ENTRY\r\n0\r\nFALSE\r\nFALSE\r\n0\r\n0\r\n"), t("whatAdd"));
  goToCell(table, row, 0);
}

function deleteEntry(row) {
  replaceBy(deleteEdit(doc, row), row);
  goToCell(table, Math.min(row, rowCount(doc) - 1), kColumns - 1);
}

function moveEntry(row, step) {
  const edit = moveEdit(doc, row, step);
  if (!edit) return;
  replaceBy(edit, row);
  goToCell(table, row + step, table.col);
}

function tableAction(row, col) {
  const action = col - kFields.length;
  if (action === 0 && row > 0) moveEntry(row, -1);
  else if (action === 1 && row + 1 < rowCount(doc)) moveEntry(row, 1);
  else if (action === 2) deleteEntry(row);
}

function copyRows(first, last) {
  const count = rowCount(doc);
  if (first >= count) return "";
  last = Math.min(last, count - 1);
  say(first === last ? t("copied", { n: first + 1 }) : t("copiedRows", { first: first + 1, last: last + 1 }));
  return rowsText(doc, first, last);
}

// Rows pasted from a spreadsheet, one entry a row, each value checked as
// one typed; all of them go in after the entry in focus, or none.
function pasteRows(row, text) {
  const rows = text.replace(/\r\n?/g, "\n").replace(/\n$/, "").split("\n");
  const lines = [];
  for (let at = 0; at < rows.length; ++at) {
    const values = rows[at].split("\t");
    if (values.length !== kFields.length) {
      note(t("pasteShape", { row: at + 1, n: values.length }));
      return;
    }
    for (let field = 0; field < kFields.length; ++field) {
      const value = values[field].trim() === values[field] || field === 0 ? values[field] : values[field].trim();
      const { bytes, refused } = encodeSjis(value);
      let why = valueRefusal(field, value) ?? (refused ? refusalText([refused]) : null);
      if (!why && kFieldKinds[field] === "integer" && !readInteger(bytes)) why = t("refusedInteger", { value });
      if (!why && kFieldKinds[field] === "flag" && !/^(true|false)$/i.test(value)) why = t("refusedFlag");
      if (why) {
        note(t("pasteRefused", { row: at + 1, field: kFields[field], why }));
        return;
      }
      lines.push(bytes, kLineEnd);
    }
  }
  note("");
  table.row = row;
  const first = insertEntries(joined(...lines), t("whatPaste", { entries: entriesText(rows.length) }));
  say(t("pasted", { entries: entriesText(rows.length), n: row + 1 }));
  goToCell(table, first, 0);
}

function hexBytes(hex) {
  const bytes = new Uint8Array(hex.length / 2);
  for (let i = 0; i < bytes.length; ++i) bytes[i] = parseInt(hex.substr(2 * i, 2), 16);
  return bytes;
}

// What a fix's button says: the page's own words where it deletes what a
// finding names, the module's title of the bytes otherwise.
function fixTitle(finding, fix) {
  const titles = kTexts[lang].fixTitles;
  return fix.bytes === "" && titles[finding.code] ? titles[finding.code] : fix.title;
}

// One fix of a finding, as its button offers it.
function applyFix(finding, fix) {
  replaceBytes(fix.at[0], fix.at[1], hexBytes(fix.bytes), t("whatFix", { title: fixTitle(finding, fix) }), rowOfOffset(fix.at[0]));
}

// The DEF mended as defcheck --fix mends a file, by the same code: the
// changes listed as --fix lists them, or where it refuses, why, and
// nothing changed.
function fixAll() {
  const { made, lines, mended } = fixAllBytes(doc.def);
  if (made > 0) replaceWhole(mended, t("whatFixAll"));
  showFixReport($("fix-report"), lines, made < 0);
  say(made > 0 ? t("fixed", { n: made }) : lines[lines.length - 1]);
}

// --- places ------------------------------------------------------------------

function rowOfOffset(offset) {
  let low = 0, high = rowCount(doc) - 1;
  if (high < 0) return -1;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (rowAt(doc, middle, "end") > offset) high = middle; else low = middle + 1;
  }
  return low;
}

function showPlace(start, end, row) {
  doc.selected = [start, end];
  if (doc.lines.count > 0) listShowRow(textList, lineOfOffset(doc.lines, start));
  renderText();
  if (row >= 0) {
    table.row = row;
    listShowRow(table.list, row);
    renderTable(table);
  }
}

function showFinding(finding, fromCfg) {
  if (fromCfg) {
    // A CFG entry N is the Nth entry of the DEF listed from it.
    const row = finding.line - 1;
    if (row >= 0 && row < rowCount(doc)) showPlace(...entrySpan(doc, row), row);
    return;
  }
  showPlace(finding.at[0], finding.at[1], rowOfOffset(finding.at[0]));
}

function goToEntry() {
  const n = Number($("go-to").value);
  if (!Number.isInteger(n) || n < 1 || n > rowCount(doc)) {
    note(t("goToRange", { n: $("go-to").value, entries: entriesText(rowCount(doc)) }));
    return;
  }
  note("");
  goToCell(table, n - 1, 0);
}

// --- drawing -----------------------------------------------------------------

function renderTexts() {
  document.documentElement.lang = lang;
  document.title = t("title");
  for (const node of document.querySelectorAll("[data-text]")) node.textContent = t(node.dataset.text);
  $("language").value = lang;
}

function renderSummary() {
  const lines = [];
  if (doc.cfgSummary) lines.push("PELODRIN.CFG: " + doc.cfgSummary.summary.replace(/^PELODRIN\.DEF: /, "").trim());
  if (doc.summary) lines.push(doc.summary.summary.trim());
  if (doc.summary && doc.summary.stopLine >= 0) {
    lines.push(t("stops", { line: doc.summary.stopLine, entries: entriesText(doc.cfg.length / kEntryBytes) }));
  }
  if (doc.cfgSummary && doc.cfgSummary.cfgError) lines.push(t("cfgStops", { entries: entriesText(doc.cfgSummary.entries) }));
  $("summary").replaceChildren(...lines.map((line) => element("p", { text: line })));
}

function findingItem(finding, fromCfg) {
  const where = `${fromCfg ? "PELODRIN.CFG" : "PELODRIN.DEF"}:${finding.line}:${finding.column}`;
  const item = element("li", { class: `finding ${finding.severity}`, "data-code": finding.code });
  item.append(element("button", {
    class: "place", type: "button",
    "aria-label": `${where}: ${t(finding.severity)}: ${finding.message} [${finding.code}]`,
    onclick: () => showFinding(finding, fromCfg),
  }, element("span", { class: "where", text: where }), " ",
  element("span", { class: "severity", text: t(finding.severity) }), " ",
  element("span", { class: "message", text: finding.message }), " ",
  element("span", { class: "code", text: `[${finding.code}]` })));
  for (const note of finding.notes) {
    item.append(element("div", { class: "note" }, element("button", {
      type: "button", class: "place", onclick: () => showPlace(note.at[0], note.at[1], rowOfOffset(note.at[0])),
    }, `${note.line}:${note.column}: ${note.message} [${note.code}]`)));
  }
  if (!fromCfg) {
    for (const fix of finding.fixes) {
      item.append(element("button", { type: "button", class: "fix", onclick: () => applyFix(finding, fix) }, fixTitle(finding, fix)));
    }
  }
  return item;
}

function renderFindings() {
  const items = [
    ...doc.cfgFindings.map((finding) => findingItem(finding, true)),
    ...doc.findings.map((finding) => findingItem(finding, false)),
  ];
  if (items.length === 0 && doc.openedKind) items.push(element("li", { class: "none", text: t("noFindings") }));
  $("findings").replaceChildren(...items);
  $("fix-all").disabled = !doc.findings.some((finding) => finding.mendable);
}

function drawLine(index) {
  const start = doc.lines.starts[index];
  const end = index + 1 < doc.lines.count ? doc.lines.starts[index + 1] : doc.def.length;
  const bytes = doc.def.subarray(start, end);
  const line = element("div", { class: "line", "data-row": index });
  line.append(element("span", { class: "line-number", "aria-hidden": "true", text: String(index + 1) }));
  const text = element("span", { class: "line-text" });
  const show = (part) => sjisText(part).replace(/\r\n$|\r$/, "").replace(/\n/g, "\u240a").replace(/\x1a/g, "\u241a");
  const selected = doc.selected;
  if (selected && selected[0] < end && (selected[1] > start || (selected[0] === selected[1] && selected[0] >= start))) {
    const from = Math.max(selected[0], start) - start;
    const to = Math.min(Math.max(selected[1], selected[0] + 1), end) - start;
    text.append(...lookAlikeNodes(show(bytes.subarray(0, from))), element("mark", { class: "place" }, ...lookAlikeNodes(show(bytes.subarray(from, to)) || " ")),
      ...lookAlikeNodes(show(bytes.subarray(to))));
  } else {
    text.append(...lookAlikeNodes(show(bytes)));
  }
  line.append(text);
  return line;
}

function renderText(changed = true) {
  textList.count = doc.lines.count;
  renderList(textList, changed);
}

function renderAll() {
  renderTexts();
  renderSummary();
  renderFindings();
  renderTable(table);
  renderText();
  const open = doc.openedKind !== null;
  for (const id of ["save-cfg", "save-def", "add-entry", "go-to", "go-to-button"]) $(id).disabled = !open;
  $("undo").disabled = history.done.length === 0;
  $("redo").disabled = history.undone.length === 0;
  $("empty").hidden = open;
}

// --- saving ------------------------------------------------------------------

function saveCfg() {
  askToSave($("save-dialog"), "PELODRIN.CFG", doc.cfg.slice(), doc.cfg.length / kEntryBytes, lossesOfCfg(doc), "", () => {});
}

function saveDef() {
  askToSave($("save-dialog"), "PELODRIN.DEF", doc.def.slice(), rowCount(doc), lossesOfDef(doc), doc.openedKind === "def" ? t("defKept") : "", () => {
    if (unsavedEdits(history) === 0) return;
    markSaved(history);
    afterEdit();
  });
}

// --- start -------------------------------------------------------------------

// How long the last file took, from the picker to its first rows drawn
// (the benchmark reads it).
const timing = { readMs: 0, shownMs: 0, editMs: 0 };

async function openFile(file) {
  if (!mayDropEdits()) return;
  const started = performance.now();
  const bytes = new Uint8Array(await file.arrayBuffer());
  timing.readMs = performance.now() - started;
  openBytes(file.name, bytes, $("read-as").value);
  timing.shownMs = performance.now() - started;
  window.pageTiming = { ...timing };
}

// Edits kept from before a reload, offered back.
async function offerKept() {
  const kept = await recallEdits();
  if (!kept || doc.openedKind) return;
  const box = $("restore");
  $("restore-text").textContent = t("restore", { name: kept.file.name, edits: editsText(kept.edits.length), when: new Date(kept.when).toLocaleString(lang) });
  box.hidden = false;
  $("restore-yes").onclick = () => {
    box.hidden = true;
    $("read-as").value = kept.file.readAs;
    openBytes(kept.file.name, kept.file.opened, kept.file.readAs);
    for (const edit of kept.edits) {
      recordEdit(history, edit);
      applyEdit(edit.start, edit.removed.length, edit.inserted);
    }
    afterEdit();
    say(t("restored", { name: kept.file.name, edits: editsText(kept.edits.length) }));
  };
  $("restore-no").onclick = () => {
    box.hidden = true;
    forgetEdits(history);
  };
}

function wire() {
  $("file").addEventListener("change", () => {
    if ($("file").files.length) openFile($("file").files[0]);
    $("file").value = "";
  });
  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    document.body.classList.add("dropping");
  });
  document.addEventListener("dragleave", () => document.body.classList.remove("dropping"));
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    document.body.classList.remove("dropping");
    if (event.dataTransfer.files.length) openFile(event.dataTransfer.files[0]);
  });
  $("language").addEventListener("change", () => {
    lang = $("language").value;
    if (doc.openedKind === "cfg") checkOpenedCfg();
    if (doc.openedKind) check();
    renderAll();
  });
  // The file opened read again as the kind asked.
  $("read-as").addEventListener("change", () => {
    if (!doc.opened) return;
    if (!mayDropEdits()) {
      $("read-as").value = doc.readAs;
      return;
    }
    openBytes(doc.name, doc.opened, $("read-as").value);
  });
  $("save-cfg").addEventListener("click", saveCfg);
  $("save-def").addEventListener("click", saveDef);
  $("fix-all").addEventListener("click", fixAll);
  $("add-entry").addEventListener("click", addEntry);
  $("undo").addEventListener("click", undo);
  $("redo").addEventListener("click", redo);
  $("go-to-form").addEventListener("submit", (event) => {
    event.preventDefault();
    goToEntry();
  });
  document.addEventListener("keydown", (event) => {
    if (!(event.ctrlKey || event.metaKey) || event.target.closest("input.editor, input[type=number], dialog")) return;
    const key = event.key.toLowerCase();
    if (key === "z" && !event.shiftKey) undo();
    else if (key === "y" || (key === "z" && event.shiftKey)) redo();
    else return;
    event.preventDefault();
  });
  window.addEventListener("beforeunload", (event) => {
    if (unsavedEdits(history) === 0) return;
    event.preventDefault();
    event.returnValue = t("leave");
  });
  $("text-scroll").addEventListener("scroll", () => renderText(false), { passive: true });
  window.addEventListener("resize", () => {
    renderTable(table, false);
    renderText(false);
  });
}

function start() {
  buildSjisTables();
  table = makeTable($("table-scroll"), $("table-body"), doc, {
    edit: (row, field) => startEdit(table, row, field, note),
    commit: commitValue,
    flag: toggleFlag,
    action: tableAction,
    copy: copyRows,
    paste: pasteRows,
    focusRow: (row) => {
      doc.selected = entrySpan(doc, row);
      if (doc.lines.count > 0) listShowRow(textList, lineOfOffset(doc.lines, doc.selected[0]));
      renderText();
    },
  });
  textList = makeList($("text-scroll"), $("text-body"), kLineHeight, drawLine);
  wire();
  renderAll();
  offerKept();
  document.body.dataset.ready = "true";
}

// Without the module nothing can be read: the page says so, in both
// languages, and offers nothing to pick.
function startFailed(error) {
  renderTexts();
  $("file").disabled = true;
  const reason = String(error && error.message ? error.message : error);
  const said = ["en", "ja"].map((each) => {
    const previous = lang;
    lang = each;
    const text = t("noModule", { reason });
    lang = previous;
    return element("p", { lang: each, text });
  });
  $("empty").replaceChildren(...(lang === "ja" ? said.reverse() : said));
  $("empty").hidden = false;
  $("empty").classList.add("failed");
  document.body.dataset.ready = "failed";
}

(async () => {
  try {
    await startModule(PAGE_WASM);
  } catch (error) {
    startFailed(error);
    return;
  }
  start();
})();

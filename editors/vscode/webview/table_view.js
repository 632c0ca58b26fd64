// The table in VS Code's webview: the page's module reads the DEF the
// extension sends, the page's table draws its rows, and every edit typed or
// clicked goes to the extension as the bytes it replaces; the DEF changes
// here only when the extension sends the edit back (it keeps the document,
// the undo and the save).
const vscodeApi = acquireVsCodeApi();
const kViewTexts = {
  en: {
    cfgStatus: "PELODRIN.CFG: {entries}, listed as cfg2def lists them; saved as def2cfg writes them.",
    defStatus: "PELODRIN.DEF: {entries}; saved with every byte not edited kept.",
    noPaste: "Rows are not pasted in this editor: open the file in the page to paste rows.",
  },
  ja: {
    cfgStatus: "PELODRIN.CFG: {entries}。cfg2def と同じ形で表示し、def2cfg と同じバイトで保存します。",
    defStatus: "PELODRIN.DEF: {entries}。編集していないバイトはそのまま保存します。",
    noPaste: "このエディターでは行を貼り付けられません。行の貼り付けはページで行ってください。",
  },
};

function viewText(key, values = {}) {
  let text = (kViewTexts[lang] ?? kViewTexts.en)[key];
  for (const [name, value] of Object.entries(values)) text = text.split(`{${name}}`).join(String(value));
  return text;
}

const doc = { kind: "def", def: new Uint8Array(0), rows: new Int32Array(0), findings: [], cfgFindings: [], summary: null, cfg: new Uint8Array(0) };
let version = -1;
// Where the DEF first differs from the one the module read last (-1: read
// it whole), and how many of its last bytes are still those it read.
let unreadFrom = -1;
let unreadTail = 0;
let table = null;

function $(id) {
  return document.getElementById(id);
}

function note(text) {
  $("edit-note").textContent = text;
}

function check() {
  Object.assign(doc, checkDefBytes(doc.def, unreadFrom, unreadTail));
  unreadFrom = unreadTail = doc.def.length;
}

function render() {
  for (const node of document.querySelectorAll("[data-text]")) node.textContent = t(node.dataset.text);
  const entries = entriesText(rowCount(doc));
  $("status").textContent = viewText(doc.kind === "cfg" ? "cfgStatus" : "defStatus", { entries });
  const lines = [];
  if (doc.summary) lines.push(doc.summary.summary.trim());
  if (doc.summary && doc.summary.stopLine >= 0) {
    lines.push(t("stops", { line: doc.summary.stopLine, entries: entriesText(doc.cfg.length / 49) }));
  }
  $("summary").replaceChildren(...lines.map((line) => element("p", { text: line })));
  const focused = table.body.contains(document.activeElement);
  renderTable(table);
  if (focused) goToCell(table, table.row, table.col);
  document.body.dataset.version = String(version);
}

// --- edits, sent to the extension ---------------------------------------------

function sendEdit(edit) {
  const { start, end, bytes, what } = edit;
  vscodeApi.postMessage({ type: "edit", version, start, end, inserted: Array.from(bytes), label: what });
}

function toggleFlag(row, field) {
  const edit = flagEdit(doc, row, field);
  if (!edit) return;
  table.row = row;
  table.col = field;
  sendEdit(edit);
}

function commitValue(row, field, old, text) {
  const edit = valueEdit(doc, row, field, old, text);
  note(edit && edit.refusal ? edit.refusal : "");
  if (!edit || edit.refusal) {
    renderTable(table);
    return false;
  }
  sendEdit(edit);
  return true;
}

function moveEntry(row, step) {
  const edit = moveEdit(doc, row, step);
  if (!edit) return;
  table.row = row + step;
  sendEdit(edit);
}

function tableAction(row, col) {
  const action = col - kFields.length;
  if (action === 0) moveEntry(row, -1);
  else if (action === 1) moveEntry(row, 1);
  else if (action === 2) sendEdit(deleteEdit(doc, row));
}

// --- what the extension sends ---------------------------------------------------

function show(message) {
  lang = String(message.lang || "en").toLowerCase().startsWith("ja") ? "ja" : "en";
  document.documentElement.lang = lang;
  doc.kind = message.kind;
  doc.cfgFindings = message.cfgFindings;
  doc.def = new Uint8Array(message.def);
  version = message.version;
  unreadFrom = -1;
  check();
  render();
}

function applyEdit(message) {
  const inserted = new Uint8Array(message.inserted);
  if (unreadFrom >= 0) {
    unreadFrom = Math.min(unreadFrom, message.start);
    unreadTail = Math.min(unreadTail, doc.def.length - (message.start + message.removed));
  }
  const def = new Uint8Array(doc.def.length - message.removed + inserted.length);
  def.set(doc.def.subarray(0, message.start));
  def.set(inserted, message.start);
  def.set(doc.def.subarray(message.start + message.removed), message.start + inserted.length);
  doc.def = def;
  version = message.version;
  check();
  render();
}

window.addEventListener("message", (event) => {
  const message = event.data;
  if (!table) return;  // the DEF is shown whole once the table is ready
  if (message.type === "show") show(message);
  else if (message.type === "edit") applyEdit(message);
});

(async () => {
  buildSjisTables();
  try {
    await startModule(PAGE_WASM);
  } catch (error) {
    $("status").textContent = t("noModule", { reason: String(error && error.message ? error.message : error) });
    document.body.dataset.ready = "failed";
    return;
  }
  table = makeTable($("table-scroll"), $("table-body"), doc, {
    edit: (row, field) => startEdit(table, row, field, note),
    commit: commitValue,
    flag: toggleFlag,
    action: tableAction,
    copy: (first, last) => rowsText(doc, first, last),
    paste: () => note(viewText("noPaste")),
    focusRow: () => {},
  });
  window.addEventListener("resize", () => renderTable(table, false));
  document.body.dataset.ready = "true";
  vscodeApi.postMessage({ type: "ready" });
})();

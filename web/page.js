// The page: opens a PELODRIN.DEF or PELODRIN.CFG, shows defcheck's findings
// and the entries, edits them and saves both files. The rules of the files
// are the programs' own C++, compiled to WebAssembly (PAGE_WASM, inlined by
// the build); this script only shows, edits bytes and saves.
"use strict";

const kTexts = {
  en: {
    title: "PELODRIN.DEF and PELODRIN.CFG",
    open: "Open a file",
    dropHint: "or drop PELODRIN.DEF or PELODRIN.CFG anywhere on the page. Nothing leaves this computer.",
    language: "Language",
    saveCfg: "Save PELODRIN.CFG",
    saveDef: "Save PELODRIN.DEF",
    fixAll: "Fix all",
    addEntry: "Add entry",
    findings: "Findings",
    entries: "Entries",
    defText: "PELODRIN.DEF as text",
    noFile: "No file open.",
    entry: "Entry",
    text: "Text",
    actions: "Actions",
    moveUp: "Move entry {n} up",
    moveDown: "Move entry {n} down",
    remove: "Delete entry {n}",
    edit: "Edit {field} of entry {n}",
    stored: "stored {dec} ({hex})",
    bytes: "{n}/40 bytes",
    cut: "cut: def2cfg stores only the first 40 bytes",
    missing: "missing",
    malformed: "malformed",
    pastStop: "not in the CFG file: def2cfg stops before it",
    openedDef: "{name}: a DEF file, {size} bytes.",
    openedCfg: "{name}: a CFG file, {size} bytes, listed as cfg2def lists it.",
    stops: "def2cfg stops at line {line} with \u201cPELODRIN.DEF ({line}) \u306b\u8aa4\u308a\u304c\u3042\u308a\u307e\u3059\u3002\u201d: the CFG file would hold only the {n} entries before it.",
    cfgStops: "cfg2def stops with \u201cRuntime error 100\u201d at the part of an entry at the end; the DEF holds the {n} whole entries before it.",
    willHold: "{name} will hold {n} entries, {size} bytes.",
    lost: "What is lost or changed:",
    nothingLost: "Nothing is lost: the file holds every entry as shown.",
    save: "Save",
    cancel: "Cancel",
    tailLost: "the {n} bytes after the Ctrl-Z at byte {at}, which def2cfg does not read",
    defKept: "The DEF keeps every byte you did not edit: comments, blank lines and line ends.",
    refusedEmpty: "A text cannot be empty or blank: def2cfg would take the next line as the text.",
    refusedSemicolon: "A text cannot hold \u201c;\u201d: def2cfg reads the rest of the line as a comment.",
    refusedValue: "A value cannot be empty or hold \u201c;\u201d.",
    fixed: "{n} fixes made.",
    editHelp: "Enter or a click edits a cell, Enter keeps the change, Escape drops it; the up and down arrows go to the entry above or below.",
    readAs: "Read as",
    byContent: "by its content",
    asDef: "DEF",
    asCfg: "CFG",
    line: "line {n}",
    opened: "Opened",
    error: "error",
    warning: "warning",
    note: "note",
  },
  ja: {
    title: "PELODRIN.DEF と PELODRIN.CFG",
    open: "ファイルを開く",
    dropHint: "または PELODRIN.DEF か PELODRIN.CFG をこのページに落とします。ファイルはこのコンピューターの外に出ません。",
    language: "言語",
    saveCfg: "PELODRIN.CFG を保存",
    saveDef: "PELODRIN.DEF を保存",
    fixAll: "すべて修正",
    addEntry: "項目を追加",
    findings: "指摘",
    entries: "項目",
    defText: "PELODRIN.DEF のテキスト",
    noFile: "ファイルが開かれていません。",
    entry: "項目",
    text: "テキスト",
    actions: "操作",
    moveUp: "項目 {n} を上へ",
    moveDown: "項目 {n} を下へ",
    remove: "項目 {n} を削除",
    edit: "項目 {n} の {field} を編集",
    stored: "格納値 {dec} ({hex})",
    bytes: "{n}/40 バイト",
    cut: "切り捨て: def2cfg は先頭の 40 バイトだけを格納します",
    missing: "なし",
    malformed: "不正",
    pastStop: "CFG に入りません: def2cfg はこの前で止まります",
    openedDef: "{name}: DEF ファイル、{size} バイト。",
    openedCfg: "{name}: CFG ファイル、{size} バイト。cfg2def と同じ形で一覧にしました。",
    stops: "def2cfg は {line} 行目で「PELODRIN.DEF ({line}) に誤りがあります。」と止まります。CFG にはその前の {n} 項目だけが入ります。",
    cfgStops: "cfg2def は末尾の項目の欠けた部分で「Runtime error 100」で止まります。DEF にはその前の完全な {n} 項目が入ります。",
    willHold: "{name} には {n} 項目、{size} バイトが入ります。",
    lost: "失われるもの、変わるもの:",
    nothingLost: "失われるものはありません。表示どおりのすべての項目が入ります。",
    save: "保存",
    cancel: "キャンセル",
    tailLost: "{at} バイト目の Ctrl-Z の後の {n} バイト (def2cfg は読みません)",
    defKept: "DEF は編集していないバイトをすべて保ちます: コメント、空行、改行。",
    refusedEmpty: "テキストは空や空白だけにできません: def2cfg は次の行をテキストとして読みます。",
    refusedSemicolon: "テキストに「;」は使えません: def2cfg は行の残りをコメントとして読みます。",
    refusedValue: "値は空にできず、「;」も使えません。",
    fixed: "{n} か所を修正しました。",
    editHelp: "Enter かクリックでセルを編集、Enter で確定、Escape で取り消します。上下の矢印キーで上下の項目に移ります。",
    readAs: "読み方",
    byContent: "内容から判断",
    asDef: "DEF",
    asCfg: "CFG",
    line: "{n} 行目",
    opened: "開いたファイル",
    error: "エラー",
    warning: "警告",
    note: "ノート",
  },
};

const kFields = ["Text", "Int1", "Bool1", "Bool2", "Int2", "Int3"];
const kFieldKinds = ["text", "integer", "flag", "flag", "integer", "integer"];
const kRowSize = 20;
const kRowHeight = 40;
const kLineHeight = 20;
const kPastStop = 1 << 8;
const kCtrlZ = 0x1a;
const kOutputs = { findings: 0, rows: 1, cfg: 2, def: 3, said: 4, mended: 5 };

const sjisDecoder = new TextDecoder("shift_jis");
const utf8Decoder = new TextDecoder("utf-8");
// A byte-order mark is a character to convert like any other (it has no
// Shift-JIS form), not a mark to drop.
const utf8Reader = new TextDecoder("utf-8", { ignoreBOM: true });
const utf8Encoder = new TextEncoder();

// Every character's Shift-JIS form, as the browser's decoder reads each
// code back: lowest code first, the NEC-selected rows (ED, EE) last, as
// code page 932 writes them.
const sjisForms = new Map();
function buildSjisForms() {
  const one = new Uint8Array(1);
  for (let byte = 0; byte < 0x80; ++byte) sjisForms.set(byte, [byte]);
  for (let byte = 0xa1; byte <= 0xdf; ++byte) {
    one[0] = byte;
    sjisForms.set(sjisDecoder.decode(one).codePointAt(0), [byte]);
  }
  const leads = [];
  for (let lead = 0x81; lead <= 0xfc; ++lead) {
    if ((lead <= 0x9f || lead >= 0xe0) && lead !== 0xed && lead !== 0xee) leads.push(lead);
  }
  leads.push(0xed, 0xee);
  const two = new Uint8Array(2);
  for (const lead of leads) {
    for (let trail = 0x40; trail <= 0xfc; ++trail) {
      if (trail === 0x7f) continue;
      two[0] = lead;
      two[1] = trail;
      const text = sjisDecoder.decode(two);
      const code = text.codePointAt(0);
      if (text.length !== 1 || code === 0xfffd || sjisForms.has(code)) continue;
      sjisForms.set(code, [lead, trail]);
    }
  }
}

// The Shift-JIS bytes of a text, or the first character without a form.
function encodeSjis(text) {
  const bytes = [];
  for (const character of text) {
    const form = sjisForms.get(character.codePointAt(0));
    if (!form) return { bytes: null, refused: character };
    bytes.push(...form);
  }
  return { bytes: Uint8Array.from(bytes), refused: null };
}

let wasm = null;
let lang = (navigator.language || "en").toLowerCase().startsWith("ja") ? "ja" : "en";
const doc = {
  name: "",
  kind: "def",       // what the working bytes are: always a DEF; the opened file's kind
  openedKind: null,
  opened: null,      // the bytes of the file opened
  def: new Uint8Array(0),  // the DEF shown and edited
  cfgInput: null,    // the CFG opened, for its findings
  cfgFindings: [],
  cfgSummary: null,
  findings: [],
  summary: null,
  rows: new Int32Array(0),
  cfg: new Uint8Array(0),
  lines: new Uint32Array(0),  // where each of def2cfg's lines starts
  lineCount: 0,
  selected: null,    // [start, end) of the place shown in the text
  currentRow: 0,
};

function t(key, values = {}) {
  let text = kTexts[lang][key] ?? kTexts.en[key];
  for (const [name, value] of Object.entries(values)) text = text.split(`{${name}}`).join(String(value));
  return text;
}

const $ = (id) => document.getElementById(id);

function memory() {
  return new Uint8Array(wasm.memory.buffer);
}

function sjisToUtf8(bytes, size, out) {
  const text = sjisDecoder.decode(memory().subarray(bytes, bytes + size));
  if (text.includes("\ufffd") || [...text].length !== 1) return 0;
  const encoded = utf8Encoder.encode(text);
  memory().set(encoded, out);
  return encoded.length;
}

function utf8ToSjis(text, size, out, room) {
  const { bytes } = encodeSjis(utf8Reader.decode(memory().subarray(text, text + size)));
  if (!bytes || bytes.length > room) return -1;
  memory().set(bytes, out);
  return bytes.length;
}

async function startWasm() {
  const binary = Uint8Array.from(atob(PAGE_WASM), (c) => c.charCodeAt(0));
  const { instance } = await WebAssembly.instantiate(binary, {
    page: { SjisToUtf8: sjisToUtf8, Utf8ToSjis: utf8ToSjis },
  });
  wasm = instance.exports;
  wasm._initialize();
}

function output(which) {
  const at = wasm.PageOutput(which);
  return memory().slice(at, at + wasm.PageOutputSize(which));
}

function outputJson(which) {
  return JSON.parse(utf8Decoder.decode(output(which)));
}

function putInput(bytes) {
  const at = wasm.PageInput(bytes.length);
  memory().set(bytes, at);
}

function langNumber() {
  return lang === "ja" ? 1 : 0;
}

// The DEF's lines as def2cfg counts them: each ends at a CR (and the LF
// right after it).
function markLines(bytes) {
  const starts = [0];
  for (let at = bytes.indexOf(13); at >= 0; at = bytes.indexOf(13, at + 1)) {
    let next = at + 1;
    if (bytes[next] === 10) ++next;
    if (next < bytes.length) starts.push(next);
  }
  doc.lines = Uint32Array.from(starts);
  doc.lineCount = bytes.length === 0 ? 0 : starts.length;
}

function lineOfOffset(offset) {
  let low = 0, high = doc.lineCount - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (doc.lines[middle] <= offset) low = middle; else high = middle - 1;
  }
  return low;
}

function checkDef() {
  putInput(doc.def);
  wasm.PageReadDef(langNumber());
  doc.findings = outputJson(kOutputs.findings);
  doc.summary = outputJson(kOutputs.said);
  const rowBytes = output(kOutputs.rows);
  doc.rows = new Int32Array(rowBytes.buffer, rowBytes.byteOffset, rowBytes.length / 4);
  doc.cfg = output(kOutputs.cfg);
  markLines(doc.def);
}

function checkCfg() {
  putInput(doc.cfgInput);
  wasm.PageReadCfg(langNumber());
  doc.cfgFindings = outputJson(kOutputs.findings);
  doc.cfgSummary = outputJson(kOutputs.said);
  return output(kOutputs.def);
}

function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
  return true;
}

function openBytes(name, bytes, kindAsked) {
  doc.name = name;
  doc.opened = bytes;
  putInput(bytes);
  const byName = /\.cfg$/i.test(name) && bytes.includes(0);
  const cfg = kindAsked === "cfg" || (kindAsked !== "def" && (wasm.PageLooksLikeCfg() || byName));
  doc.openedKind = cfg ? "cfg" : "def";
  doc.cfgInput = cfg ? bytes : null;
  doc.cfgFindings = [];
  doc.cfgSummary = null;
  doc.def = cfg ? checkCfg() : bytes;
  doc.selected = null;
  doc.currentRow = 0;
  showFixReport([], false);
  checkDef();
  renderAll();
  say(t(cfg ? "openedCfg" : "openedDef", { name, size: bytes.length }));
}

// Replaces bytes [start, end) of the DEF and checks it again.
function replaceBytes(start, end, bytes) {
  const next = new Uint8Array(doc.def.length - (end - start) + bytes.length);
  next.set(doc.def.subarray(0, start), 0);
  next.set(bytes, start);
  next.set(doc.def.subarray(end), start + bytes.length);
  doc.def = next;
  checkDef();
  renderAll();
}

function rowValue(row, field) {
  const base = row * kRowSize;
  return { start: doc.rows[base + field], length: doc.rows[base + 6 + field] };
}

function rowCount() {
  return doc.rows.length / kRowSize;
}

function valueBytes(row, field) {
  const { start, length } = rowValue(row, field);
  return start < 0 ? new Uint8Array(0) : doc.def.subarray(start, start + length);
}

function hex16(value) {
  return "$" + (value & 0xffff).toString(16).toUpperCase().padStart(4, "0");
}

function stored16(value) {
  return (value << 16) >> 16;
}

// --- drawing -------------------------------------------------------------

function element(tag, attributes = {}, ...children) {
  const made = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (name === "class") made.className = value;
    else if (name === "text") made.textContent = value;
    else if (name.startsWith("on")) made.addEventListener(name.slice(2), value);
    else if (value === true) made.setAttribute(name, "");
    else if (value !== false && value !== null && value !== undefined) made.setAttribute(name, value);
  }
  for (const child of children) made.append(child);
  return made;
}

function say(text) {
  $("status").textContent = text;
}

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
    lines.push(t("stops", { line: doc.summary.stopLine, n: doc.cfg.length / 49 }));
  }
  if (doc.cfgSummary && doc.cfgSummary.cfgError) lines.push(t("cfgStops", { n: doc.cfgSummary.entries }));
  $("summary").replaceChildren(...lines.map((line) => element("p", { text: line })));
}

function findingRow(finding, index, fromCfg) {
  const where = fromCfg ? `PELODRIN.CFG:${finding.line}:${finding.column}` : `PELODRIN.DEF:${finding.line}:${finding.column}`;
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
      type: "button", class: "place", onclick: () => showPlace(note.at[0], note.at[1]),
    }, `${note.line}:${note.column}: ${note.message} [${note.code}]`)));
  }
  if (!fromCfg) {
    for (const fix of finding.fixes) {
      item.append(element("button", { type: "button", class: "fix", onclick: () => applyFix(fix) }, fix.title));
    }
  }
  return item;
}

function renderFindings() {
  const items = [
    ...doc.cfgFindings.map((finding, index) => findingRow(finding, index, true)),
    ...doc.findings.map((finding, index) => findingRow(finding, index, false)),
  ];
  $("findings").replaceChildren(...items);
  $("fix-all").disabled = !doc.findings.some((finding) => finding.mendable);
}

// The rows of a long list are drawn as they scroll into view, and again
// only when other rows come into view or what they show has changed.
const drawn = { table: 0, text: 0 };  // counts the changes to what each list shows
function renderWindow(scroller, body, version, count, height, draw) {
  const top = scroller.scrollTop;
  const first = Math.max(0, Math.floor(top / height) - 10);
  const last = Math.min(count, Math.ceil((top + scroller.clientHeight) / height) + 10);
  const shown = `${version} ${first} ${last} ${count}`;
  if (body.dataset.shown === shown) return;
  body.dataset.shown = shown;
  body.style.height = `${count * height}px`;
  const rows = [];
  for (let at = first; at < last; ++at) {
    const row = draw(at);
    row.style.top = `${at * height}px`;
    rows.push(row);
  }
  body.replaceChildren(...rows);
}

// A CFG's findings are on its entries, which are the rows of its listing.
function rowFindings(row) {
  const on = (finding) => finding.entry === row + 1;
  return [...doc.cfgFindings.filter(on), ...doc.findings.filter(on)];
}

function textCell(row) {
  const bytes = valueBytes(row, 0);
  const cell = element("div", { class: "cell text", role: "gridcell" });
  const kept = bytes.subarray(0, 40);
  const line = element("span", { class: "text-line" }, element("span", { class: "value", text: sjisDecoder.decode(kept) }));
  if (bytes.length > 40) {
    line.append(element("mark", { class: "cut", title: t("cut"), "aria-label": t("cut") }, sjisDecoder.decode(bytes.subarray(40))));
  }
  cell.append(line);
  cell.append(element("span", { class: bytes.length > 40 ? "count over" : "count", text: t("bytes", { n: bytes.length }) }));
  return cell;
}

function integerCell(row, field, index) {
  const base = row * kRowSize;
  const bad = doc.rows[base + 12] & (1 << field);
  const cell = element("div", { class: bad ? "cell integer bad" : "cell integer", role: "gridcell" });
  cell.append(element("span", { class: "value", text: bad && rowValue(row, field).start < 0 ? t("missing") : sjisDecoder.decode(valueBytes(row, field)) }));
  if (!bad) {
    const value = stored16(doc.rows[base + 13 + index]);
    cell.append(element("span", { class: "stored", text: t("stored", { dec: value, hex: hex16(value) }) }));
  } else {
    cell.append(element("span", { class: "stored", text: t("malformed") }));
  }
  return cell;
}

function flagCell(row, field, bit) {
  const base = row * kRowSize;
  const bad = doc.rows[base + 12] & (1 << field);
  const cell = element("div", { class: bad ? "cell flag bad" : "cell flag", role: "gridcell" });
  const box = element("input", {
    type: "checkbox", "aria-label": t("edit", { field: kFields[field], n: row + 1 }),
    "data-field": field,
  });
  box.checked = !bad && (doc.rows[base + 16] & (1 << bit)) !== 0;
  box.addEventListener("change", () => setFlag(row, field, box.checked));
  cell.append(box);
  if (bad) cell.append(element("span", { class: "stored", text: sjisDecoder.decode(valueBytes(row, field)) || t("missing") }));
  return cell;
}

function drawRow(row) {
  const base = row * kRowSize;
  const past = doc.rows[base + 12] & kPastStop;
  const findings = rowFindings(row);
  const severity = findings.some((f) => f.severity === "error") ? " has-error" : findings.some((f) => f.severity === "warning") ? " has-warning" : "";
  const line = element("div", {
    class: `row${past ? " past-stop" : ""}${severity}${row === doc.currentRow ? " current" : ""}`,
    role: "row", "aria-rowindex": row + 2, "data-row": row,
  });
  line.append(element("div", { class: "cell number", role: "rowheader", text: String(row + 1), title: past ? t("pastStop") : "" }));
  line.append(textCell(row));
  line.append(integerCell(row, 1, 0));
  line.append(flagCell(row, 2, 0));
  line.append(flagCell(row, 3, 1));
  line.append(integerCell(row, 4, 1));
  line.append(integerCell(row, 5, 2));
  const actions = element("div", { class: "cell actions", role: "gridcell" });
  actions.append(
    element("button", { type: "button", "aria-label": t("moveUp", { n: row + 1 }), disabled: row === 0, onclick: () => moveEntry(row, -1) }, "\u2191"),
    element("button", { type: "button", "aria-label": t("moveDown", { n: row + 1 }), disabled: row + 1 >= rowCount(), onclick: () => moveEntry(row, 1) }, "\u2193"),
    element("button", { type: "button", "aria-label": t("remove", { n: row + 1 }), onclick: () => deleteEntry(row) }, "\u2715"));
  line.append(actions);
  for (const field of [0, 1, 4, 5]) {
    const cell = line.children[{ 0: 1, 1: 2, 4: 5, 5: 6 }[field]];
    cell.tabIndex = 0;
    cell.dataset.field = field;
    cell.setAttribute("aria-label", `${t("edit", { field: kFields[field], n: row + 1 })}: ${cell.textContent}`);
    cell.addEventListener("click", () => startEdit(row, field));
    cell.addEventListener("keydown", (event) => {
      if (event.target !== cell) return;
      if (event.key === "Enter" || event.key === "F2") {
        event.preventDefault();
        startEdit(row, field);
      } else if (event.key === "ArrowDown" || event.key === "ArrowUp") {
        event.preventDefault();
        goToCell(row + (event.key === "ArrowDown" ? 1 : -1), field);
      }
    });
  }
  // The entry in focus is shown in the text; the table is not drawn again,
  // which would take the focus away.
  line.addEventListener("focusin", () => {
    if (doc.currentRow === row) return;
    doc.currentRow = row;
    for (const other of $("table-body").querySelectorAll(".row.current")) other.classList.remove("current");
    line.classList.add("current");
    doc.selected = [doc.rows[base + 19], doc.rows[base + 18]];
    if (doc.lineCount > 0) scrollIntoRange($("text-scroll"), lineOfOffset(doc.selected[0]), kLineHeight);
    renderText();
  });
  return line;
}

function renderTable(scrolled = false) {
  if (!scrolled) ++drawn.table;
  renderWindow($("table-scroll"), $("table-body"), drawn.table, rowCount(), kRowHeight, drawRow);
}

function drawLine(index) {
  const start = doc.lines[index];
  const end = index + 1 < doc.lineCount ? doc.lines[index + 1] : doc.def.length;
  const bytes = doc.def.subarray(start, end);
  const line = element("div", { class: "line" });
  line.append(element("span", { class: "line-number", "aria-hidden": "true", text: String(index + 1) }));
  const text = element("span", { class: "line-text" });
  const show = (part) => sjisDecoder.decode(part).replace(/\r\n$|\r$/, "").replace(/\n/g, "\u240a").replace(/\x1a/g, "\u241a");
  const selected = doc.selected;
  if (selected && selected[0] < end && (selected[1] > start || (selected[0] === selected[1] && selected[0] >= start))) {
    const from = Math.max(selected[0], start) - start;
    const to = Math.min(Math.max(selected[1], selected[0] + 1), end) - start;
    text.append(show(bytes.subarray(0, from)), element("mark", { class: "place" }, show(bytes.subarray(from, to)) || " "), show(bytes.subarray(to)));
  } else {
    text.append(show(bytes));
  }
  line.append(text);
  return line;
}

function renderText(scrolled = false) {
  if (!scrolled) ++drawn.text;
  renderWindow($("text-scroll"), $("text-body"), drawn.text, doc.lineCount, kLineHeight, drawLine);
}

function renderAll() {
  renderTexts();
  renderSummary();
  renderFindings();
  renderTable();
  renderText();
  const open = doc.openedKind !== null;
  for (const id of ["save-cfg", "save-def", "add-entry"]) $(id).disabled = !open;
  $("empty").hidden = open;
}

function scrollIntoRange(scroller, index, height) {
  const top = index * height;
  if (top < scroller.scrollTop || top + height > scroller.scrollTop + scroller.clientHeight) {
    scroller.scrollTop = Math.max(0, top - scroller.clientHeight / 3);
  }
}

function showPlace(start, end, moveRow = true) {
  doc.selected = [start, end];
  if (doc.lineCount > 0) scrollIntoRange($("text-scroll"), lineOfOffset(start), kLineHeight);
  if (moveRow) {
    for (let row = 0; row < rowCount(); ++row) {
      if (doc.rows[row * kRowSize + 18] > start) {
        doc.currentRow = row;
        scrollIntoRange($("table-scroll"), row, kRowHeight);
        break;
      }
    }
  }
  renderText();
  renderTable();
}

function showFinding(finding, fromCfg) {
  if (fromCfg) {
    // A CFG entry N is the Nth entry of the DEF listed from it.
    const row = finding.line - 1;
    if (row >= 0 && row < rowCount()) showPlace(doc.rows[row * kRowSize + 19], doc.rows[row * kRowSize + 18]);
    return;
  }
  showPlace(finding.at[0], finding.at[1]);
}

// --- editing -------------------------------------------------------------

function startEdit(row, field) {
  const cell = $("table-body").querySelector(`[data-row="${row}"] [data-field="${field}"]`);
  if (!cell || cell.querySelector("input")) return;
  const old = sjisDecoder.decode(valueBytes(row, field));
  const input = element("input", {
    type: "text", value: old, class: "editor",
    "aria-label": t("edit", { field: kFields[field], n: row + 1 }),
    "aria-describedby": "edit-note",
  });
  const count = element("span", { class: "count", "aria-live": "polite" });
  let accepted = old;
  const update = () => {
    const { bytes, refused } = encodeSjis(input.value);
    if (refused) {
      const code = refused.codePointAt(0);
      wasm.PageSayCharacter(code, wasm.PageLookAlike(code), langNumber());
      note(utf8Decoder.decode(output(kOutputs.said)));
      const caret = Math.max(0, input.selectionStart - (input.value.length - accepted.length));
      input.value = accepted;
      input.setSelectionRange(caret, caret);
      return;
    }
    accepted = input.value;
    if (field === 0) {
      count.textContent = t("bytes", { n: bytes.length });
      count.classList.toggle("over", bytes.length > 40);
    } else {
      count.textContent = typedInteger(bytes);
    }
  };
  input.addEventListener("input", update);
  let done = false;
  const finish = (keep) => {
    if (done) return;
    done = true;
    if (keep && input.value !== old) commitValue(row, field, input.value);
    else renderTable();
  };
  input.addEventListener("keydown", (event) => {
    event.stopPropagation();
    if (event.key === "Enter") {
      event.preventDefault();
      finish(true);
      focusCell(row, field);
    } else if (event.key === "Escape") {
      event.preventDefault();
      note("");
      finish(false);
      focusCell(row, field);
    }
  });
  input.addEventListener("blur", () => finish(true));
  cell.replaceChildren(input, count);
  update();
  input.focus();
  input.select();
}

// What def2cfg stores of an integer as it is typed.
function typedInteger(bytes) {
  if (bytes.length > 80) return t("malformed");
  memory().set(bytes, wasm.PageTypedRoom());
  if (!wasm.PageReadInteger(bytes.length)) return t("malformed");
  const { stored } = outputJson(kOutputs.said);
  return t("stored", { dec: stored, hex: hex16(stored) });
}

// The same field of another entry, drawn first where it is out of view.
function goToCell(row, field) {
  if (row < 0 || row >= rowCount()) return;
  scrollIntoRange($("table-scroll"), row, kRowHeight);
  renderTable(true);
  focusCell(row, field);
}

function focusCell(row, field) {
  const cell = $("table-body").querySelector(`[data-row="${row}"] [data-field="${field}"]`);
  if (cell) cell.focus();
}

function note(text) {
  $("edit-note").textContent = text;
}

function commitValue(row, field, text) {
  const { bytes } = encodeSjis(text);
  const blank = text.trim() === "";
  if (text.includes(";") || /[\r\n\x1a]/.test(text) || blank) {
    note(field === 0 ? t(blank ? "refusedEmpty" : "refusedSemicolon") : t("refusedValue"));
    renderTable();
    return;
  }
  note("");
  const { start, length } = rowValue(row, field);
  if (start < 0) {
    renderTable();
    return;
  }
  replaceBytes(start, start + length, bytes);
}

function setFlag(row, field, on) {
  const old = sjisDecoder.decode(valueBytes(row, field));
  // The new flag in the letter case of the old one.
  let word = on ? "TRUE" : "FALSE";
  if (/^[a-z]+$/.test(old)) word = word.toLowerCase();
  else if (/^[A-Z][a-z]+$/.test(old)) word = word[0] + word.slice(1).toLowerCase();
  const { start, length } = rowValue(row, field);
  if (start >= 0) replaceBytes(start, start + length, utf8Encoder.encode(word));
  focusFlag(row, field);
}

function focusFlag(row, field) {
  const box = $("table-body").querySelector(`[data-row="${row}"] input[data-field="${field}"]`);
  if (box) box.focus();
}

function endsLine(bytes) {
  return bytes.length === 0 || bytes[bytes.length - 1] === 13 || bytes[bytes.length - 1] === 10;
}

const kLineEnd = Uint8Array.of(13, 10);

function joined(...parts) {
  const size = parts.reduce((sum, part) => sum + part.length, 0);
  const out = new Uint8Array(size);
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

// An entry's bytes: from its first value's line to the line end of its last.
function entryBytes(row) {
  const base = row * kRowSize;
  const bytes = doc.def.subarray(doc.rows[base + 19], doc.rows[base + 18]);
  return endsLine(bytes) ? bytes : joined(bytes, kLineEnd);
}

function addEntry() {
  const count = rowCount();
  const at = count > 0 ? doc.rows[Math.min(doc.currentRow, count - 1) * kRowSize + 18] : doc.def.length;
  const lines = utf8Encoder.encode("NEW ENTRY\r\n0\r\nFALSE\r\nFALSE\r\n0\r\n0\r\n");
  const before = doc.def.subarray(0, at);
  replaceBytes(at, at, endsLine(before) ? lines : joined(kLineEnd, lines));
  doc.currentRow = count > 0 ? Math.min(doc.currentRow + 1, rowCount() - 1) : 0;
  scrollIntoRange($("table-scroll"), doc.currentRow, kRowHeight);
  renderTable();
  focusCell(doc.currentRow, 0);
}

function deleteEntry(row) {
  const base = row * kRowSize;
  replaceBytes(doc.rows[base + 19], doc.rows[base + 18], new Uint8Array(0));
  doc.currentRow = Math.min(row, rowCount() - 1);
}

// Swaps the entry with its neighbour; what stands between them stays.
function moveEntry(row, step) {
  const first = step < 0 ? row - 1 : row;
  const second = first + 1;
  if (first < 0 || second >= rowCount()) return;
  const a = entryBytes(first), b = entryBytes(second);
  const aStart = doc.rows[first * kRowSize + 19], aEnd = doc.rows[first * kRowSize + 18];
  const bStart = doc.rows[second * kRowSize + 19], bEnd = doc.rows[second * kRowSize + 18];
  const between = doc.def.subarray(aEnd, bStart);
  replaceBytes(aStart, bEnd, joined(b, between, a));
  doc.currentRow = row + step;
  const target = $("table-body").querySelector(`[data-row="${row + step}"] button[aria-label="${t(step < 0 ? "moveUp" : "moveDown", { n: row + step + 1 })}"]`);
  if (target && !target.disabled) target.focus(); else focusCell(row + step, 0);
}

function hexBytes(hex) {
  const bytes = new Uint8Array(hex.length / 2);
  for (let i = 0; i < bytes.length; ++i) bytes[i] = parseInt(hex.substr(2 * i, 2), 16);
  return bytes;
}

// One fix of a finding, as its button offers it.
function applyFix(fix) {
  replaceBytes(fix.at[0], fix.at[1], hexBytes(fix.bytes));
}

// The DEF mended as defcheck --fix mends a file, by the same code: the
// changes listed as --fix lists them, or where it refuses, why, and
// nothing changed.
function fixAll() {
  putInput(doc.def);
  const made = wasm.PageFixAll(langNumber());
  const lines = utf8Decoder.decode(output(kOutputs.said)).split("\n").filter((line) => line !== "");
  if (made > 0) {
    doc.def = output(kOutputs.mended);
    checkDef();
    renderAll();
  }
  showFixReport(lines, made < 0);
  say(made > 0 ? t("fixed", { n: made }) : lines[lines.length - 1]);
}

function showFixReport(lines, refused) {
  const report = $("fix-report");
  report.classList.toggle("refused", refused);
  report.replaceChildren(...lines.map((line) => element("li", { text: line })));
  report.hidden = lines.length === 0;
}

// --- saving --------------------------------------------------------------

function lossesOfCfg() {
  const lost = doc.findings.filter((f) => f.severity !== "note").map((f) => `${f.line}:${f.column}: ${f.message}`);
  const z = doc.def.indexOf(kCtrlZ);
  if (z >= 0 && z + 1 < doc.def.length && !doc.findings.some((f) => f.code === "ctrl-z-before-end")) {
    lost.push(t("tailLost", { n: doc.def.length - z - 1, at: z + 1 }));
  }
  if (doc.summary.stopLine >= 0) lost.unshift(t("stops", { line: doc.summary.stopLine, n: doc.cfg.length / 49 }));
  return lost;
}

function lossesOfDef() {
  if (doc.openedKind !== "cfg") return [];
  const lost = doc.cfgFindings.filter((f) => f.severity !== "note").map((f) => `PELODRIN.CFG:${f.line}:${f.column}: ${f.message}`);
  if (doc.cfgSummary && doc.cfgSummary.cfgError) lost.unshift(t("cfgStops", { n: doc.cfgSummary.entries }));
  return lost;
}

function askToSave(name, bytes, entries, lost, extra) {
  const dialog = $("save-dialog");
  $("save-title").textContent = t("willHold", { name, n: entries, size: bytes.length });
  const list = $("save-lost");
  list.replaceChildren(...lost.slice(0, 200).map((line) => element("li", { text: line })));
  $("save-lost-head").textContent = lost.length ? t("lost") : t("nothingLost");
  $("save-extra").textContent = extra;
  dialog.returnValue = "";
  dialog.onclose = () => {
    if (dialog.returnValue === "save") download(name, bytes);
  };
  dialog.showModal();
  $("save-confirm").focus();
}

function download(name, bytes) {
  const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  const link = element("a", { href: url, download: name });
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

function saveCfg() {
  askToSave("PELODRIN.CFG", doc.cfg, doc.cfg.length / 49, lossesOfCfg(), "");
}

function saveDef() {
  askToSave("PELODRIN.DEF", doc.def, rowCount(), lossesOfDef(), doc.openedKind === "def" ? t("defKept") : "");
}

// --- start ---------------------------------------------------------------

// How long the last file took, from the picker to its first rows drawn
// (the benchmark reads it).
const timing = { readMs: 0, shownMs: 0 };

async function openFile(file) {
  const started = performance.now();
  const bytes = new Uint8Array(await file.arrayBuffer());
  timing.readMs = performance.now() - started;
  openBytes(file.name, bytes, $("read-as").value);
  timing.shownMs = performance.now() - started;
  window.pageTiming = { ...timing };
}

function start() {
  buildSjisForms();
  $("file").addEventListener("change", () => {
    if ($("file").files.length) openFile($("file").files[0]);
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
    if (doc.openedKind === "cfg") checkCfg();
    if (doc.openedKind) checkDef();
    renderAll();
  });
  // Read the file opened again as the kind asked.
  $("read-as").addEventListener("change", () => {
    if (doc.opened) openBytes(doc.name, doc.opened, $("read-as").value);
  });
  $("save-cfg").addEventListener("click", saveCfg);
  $("save-def").addEventListener("click", saveDef);
  $("fix-all").addEventListener("click", fixAll);
  $("add-entry").addEventListener("click", addEntry);
  $("table-scroll").addEventListener("scroll", () => renderTable(true), { passive: true });
  $("text-scroll").addEventListener("scroll", () => renderText(true), { passive: true });
  window.addEventListener("resize", () => {
    renderTable();
    renderText();
  });
  renderAll();
  document.body.dataset.ready = "true";
}

startWasm().then(start);

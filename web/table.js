// The table of entries: one row an entry, its six values and its actions,
// drawn as it scrolls, walked by keyboard as a grid. It shows a document
// (rows, DEF bytes and findings, as the page keeps them) and tells its
// hooks what the user asks; it holds no element but those given to it.
"use strict";

const kFields = ["Text", "Int1", "Bool1", "Bool2", "Int2", "Int3"];
const kFieldKinds = ["text", "integer", "flag", "flag", "integer", "integer"];
const kColumns = 9;  // the six values, then move up, move down, delete
const kRowHeight = 40;

function rowAt(doc, row, key) {
  return doc.rows[row * rowLayout.size + rowLayout[key]];
}

function rowCount(doc) {
  return doc.rows.length / rowLayout.size;
}

function rowValue(doc, row, field) {
  const base = row * rowLayout.size;
  return { start: doc.rows[base + rowLayout.valueStart + field], length: doc.rows[base + rowLayout.valueLength + field] };
}

function valueBytes(doc, row, field) {
  const { start, length } = rowValue(doc, row, field);
  return start < 0 ? new Uint8Array(0) : doc.def.subarray(start, start + length);
}

function rowBad(doc, row, field) {
  return (rowAt(doc, row, "bad") & (1 << field)) !== 0;
}

// An entry's bytes: from its first value's line to the line end of its last.
function entrySpan(doc, row) {
  return [rowAt(doc, row, "start"), rowAt(doc, row, "end")];
}

function hex16(value) {
  return "$" + (value & 0xffff).toString(16).toUpperCase().padStart(4, "0");
}

function stored16(value) {
  return (value << 16) >> 16;
}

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

// A text with the letters that pass for digits beside a digit (3O, l0)
// marked, where a font draws them alike.
function lookAlikeNodes(text) {
  const nodes = [];
  let at = 0;
  for (const found of text.matchAll(/(?<=[0-9])[OoIl]|[OoIl](?=[0-9])/g)) {
    if (found.index > at) nodes.push(text.slice(at, found.index));
    nodes.push(element("span", { class: "letter", title: t("letterNotDigit", { c: found[0] }), text: found[0] }));
    at = found.index + 1;
  }
  if (at < text.length || nodes.length === 0) nodes.push(text.slice(at));
  return nodes;
}

// Shift-JIS bytes as text, a byte that is no character shown as its code.
function sjisNodes(bytes) {
  const nodes = [];
  let run = "";
  for (const character of sjisCharactersOf(bytes)) {
    if (!character.broken) {
      run += character.text;
      continue;
    }
    if (run) nodes.push(...lookAlikeNodes(run));
    run = "";
    const hex = hexByte(character.bytes[0]);
    nodes.push(element("span", { class: "broken", title: t("brokenByte", { hex }), text: hex }));
  }
  if (run || nodes.length === 0) nodes.push(...lookAlikeNodes(run));
  return nodes;
}

function makeTable(scroller, body, doc, hooks) {
  // anchor: where a selection of rows made with Shift and the arrows starts.
  const table = { doc, hooks, row: 0, col: 0, anchor: null, list: null, scroller, body };
  table.list = makeList(scroller, body, kRowHeight, (row) => drawTableRow(table, row), kRowHeight);
  body.addEventListener("keydown", (event) => tableKey(table, event));
  body.addEventListener("click", (event) => tableClick(table, event));
  body.addEventListener("focusin", (event) => {
    const place = cellPlace(event.target);
    if (place) placeFocus(table, place.row, place.col);
  });
  body.addEventListener("copy", (event) => {
    if (event.target.closest("input.editor")) return;
    event.preventDefault();
    const [first, last] = selectedRows(table);
    event.clipboardData.setData("text/plain", hooks.copy(first, last));
  });
  body.addEventListener("paste", (event) => {
    if (event.target.closest("input.editor")) return;
    event.preventDefault();
    hooks.paste(table.row, event.clipboardData.getData("text/plain"));
  });
  scroller.addEventListener("scroll", () => renderList(table.list, false), { passive: true });
  return table;
}

// The rows selected, first and last: the row in focus where none are.
function selectedRows(table) {
  const anchor = table.anchor ?? table.row;
  return [Math.min(anchor, table.row), Math.max(anchor, table.row)];
}

function isSelected(table, row) {
  const [first, last] = selectedRows(table);
  return table.anchor !== null && row >= first && row <= last;
}

function markSelected(table) {
  for (const line of table.body.querySelectorAll(".row")) {
    const row = Number(line.dataset.row);
    line.classList.toggle("selected", isSelected(table, row));
  }
}

function cellPlace(target) {
  const cell = target.closest("[data-col]");
  const row = target.closest("[data-row]");
  if (!cell || !row) return null;
  return { row: Number(row.dataset.row), col: Number(cell.dataset.col), cell };
}

// The cell in focus changes: the one tab stop of the grid moves with it.
function placeFocus(table, row, col) {
  const moved = table.row !== row;
  const before = tableCell(table, table.row, table.col);
  if (before) before.tabIndex = -1;
  table.row = row;
  table.col = col;
  const now = tableCell(table, row, col);
  if (now) now.tabIndex = 0;
  for (const other of table.body.querySelectorAll(".row.current")) other.classList.remove("current");
  listRowElement(table.list, row)?.classList.add("current");
  if (moved) table.hooks.focusRow(row);
}

function renderTable(table, changed = true) {
  table.list.count = rowCount(table.doc);
  if (table.row >= table.list.count) table.row = Math.max(0, table.list.count - 1);
  renderList(table.list, changed);
}

function tableCell(table, row, col) {
  return listRowElement(table.list, row)?.querySelector(`[data-col="${col}"]`) ?? null;
}

// Goes to a cell: scrolled into view, drawn, in focus.
function goToCell(table, row, col) {
  const count = rowCount(table.doc);
  if (count === 0) return;
  row = Math.max(0, Math.min(count - 1, row));
  col = Math.max(0, Math.min(kColumns - 1, col));
  listShowRow(table.list, row);
  renderList(table.list, false);
  placeFocus(table, row, col);
  tableCell(table, row, col)?.focus();
}

function tableClick(table, event) {
  const place = cellPlace(event.target);
  if (table.anchor !== null) {
    table.anchor = null;
    markSelected(table);
  }
  if (!place || place.cell.querySelector("input.editor")) return;
  const kind = kFieldKinds[place.col];
  if (place.col >= kFields.length) table.hooks.action(place.row, place.col);
  else if (kind === "flag") table.hooks.flag(place.row, place.col);
  else table.hooks.edit(place.row, place.col);
}

function tableKey(table, event) {
  const place = cellPlace(event.target);
  if (!place || event.target.closest("input.editor")) return;
  const { row, col } = place;
  const page = Math.max(1, Math.floor(listView(table.list) / kRowHeight) - 1);
  const moves = {
    ArrowUp: [row - 1, col], ArrowDown: [row + 1, col], ArrowLeft: [row, col - 1], ArrowRight: [row, col + 1],
    PageUp: [row - page, col], PageDown: [row + page, col],
    Home: event.ctrlKey ? [0, 0] : [row, 0], End: event.ctrlKey ? [rowCount(table.doc) - 1, kColumns - 1] : [row, kColumns - 1],
  };
  if (moves[event.key] && !event.altKey) {
    event.preventDefault();
    // Shift with a move selects the rows from where it started.
    table.anchor = event.shiftKey ? table.anchor ?? row : null;
    goToCell(table, ...moves[event.key]);
    markSelected(table);
  } else if (event.key === "Enter" || event.key === "F2" || (event.key === " " && col >= 2)) {
    event.preventDefault();
    if (col >= kFields.length) table.hooks.action(row, col);
    else if (kFieldKinds[col] === "flag") table.hooks.flag(row, col);
    else table.hooks.edit(row, col);
  }
}

// A CFG's findings are on its entries, which are the rows of its listing.
function rowFindings(doc, row) {
  const on = (finding) => finding.entry === row + 1;
  return [...doc.cfgFindings.filter(on), ...doc.findings.filter(on)];
}

function textCell(doc, row) {
  const bytes = valueBytes(doc, row, 0);
  const cell = element("div", { class: "cell text", role: "gridcell" });
  const line = element("span", { class: "text-line" }, element("span", { class: "value" }, ...sjisNodes(bytes.subarray(0, 40))));
  if (bytes.length > 40) {
    line.append(element("mark", { class: "cut", title: t("cut") }, ...sjisNodes(bytes.subarray(40))));
  }
  cell.append(line);
  cell.append(element("span", { class: bytes.length > 40 ? "count over" : "count", text: t("bytes", { n: bytes.length }) }));
  return cell;
}

function integerCell(doc, row, field, index) {
  const bad = rowBad(doc, row, field);
  const cell = element("div", { class: bad ? "cell integer bad" : "cell integer", role: "gridcell" });
  const missing = bad && rowValue(doc, row, field).start < 0;
  cell.append(element("span", { class: "value" }, ...(missing ? [t("missing")] : sjisNodes(valueBytes(doc, row, field)))));
  const value = stored16(doc.rows[row * rowLayout.size + rowLayout.integers + index]);
  cell.append(element("span", { class: "stored", text: bad ? t("malformed") : t("stored", { dec: value, hex: hex16(value) }) }));
  return cell;
}

function flagCell(doc, row, field, bit) {
  const bad = rowBad(doc, row, field);
  const cell = element("div", { class: bad ? "cell flag bad" : "cell flag", role: "gridcell" });
  const box = element("input", { type: "checkbox", tabindex: "-1", "aria-hidden": "true" });
  box.checked = !bad && (rowAt(doc, row, "flags") & (1 << bit)) !== 0;
  cell.setAttribute("aria-checked", String(box.checked));
  cell.append(box);
  if (bad) cell.append(element("span", { class: "stored" }, ...(rowValue(doc, row, field).start < 0 ? [t("missing")] : sjisNodes(valueBytes(doc, row, field)))));
  return cell;
}

function drawTableRow(table, row) {
  const doc = table.doc;
  const past = rowAt(doc, row, "bad") & rowLayout.pastStop;
  const findings = rowFindings(doc, row);
  const severity = findings.some((f) => f.severity === "error") ? " has-error" : findings.some((f) => f.severity === "warning") ? " has-warning" : "";
  const line = element("div", {
    class: `row${past ? " past-stop" : ""}${severity}${row === table.row ? " current" : ""}${isSelected(table, row) ? " selected" : ""}`,
    role: "row", "aria-rowindex": row + 2, "data-row": row,
  });
  line.append(element("div", { class: "cell number", role: "rowheader", text: String(row + 1), title: past ? t("pastStop") : "" }));
  line.append(textCell(doc, row), integerCell(doc, row, 1, 0), flagCell(doc, row, 2, 0), flagCell(doc, row, 3, 1),
    integerCell(doc, row, 4, 1), integerCell(doc, row, 5, 2));
  const count = rowCount(doc);
  const actions = element("div", { class: "cell actions", role: "gridcell" });
  actions.append(
    element("button", { type: "button", "aria-label": t("moveUp", { n: row + 1 }), "aria-disabled": row === 0 ? "true" : null }, "\u2191"),
    element("button", { type: "button", "aria-label": t("moveDown", { n: row + 1 }), "aria-disabled": row + 1 >= count ? "true" : null }, "\u2193"),
    element("button", { type: "button", "aria-label": t("remove", { n: row + 1 }) }, "\u2715"));
  line.append(actions);
  const cells = [...line.children].slice(1, 7);
  cells.forEach((cell, field) => {
    cell.dataset.col = field;
    cell.setAttribute("aria-label", `${t("edit", { field: kFields[field], n: row + 1 })}: ${cell.textContent}`);
    if (kFieldKinds[field] === "flag") cell.setAttribute("role", "checkbox");
  });
  [...actions.children].forEach((button, at) => {
    button.dataset.col = kFields.length + at;
  });
  for (const focusable of line.querySelectorAll("[data-col]")) {
    focusable.tabIndex = row === table.row && Number(focusable.dataset.col) === table.col ? 0 : -1;
  }
  return line;
}

// Editing one cell of the table: the value's text in an input, each
// character checked as it is typed, and on Enter (or Tab) the change given
// to the table's hooks as the bytes that changed: the characters not
// touched keep their bytes, so a text can be edited around a byte that is
// no character, or a character written in its other form.
"use strict";

function startEdit(table, row, field, note) {
  const cell = tableCell(table, row, field);
  if (!cell || cell.querySelector("input.editor")) return;
  const old = sjisCharactersOf(valueBytes(table.doc, row, field));
  const oldText = old.map((character) => character.text).join("");
  const input = element("input", {
    type: "text", value: oldText, class: "editor", spellcheck: "false",
    "aria-label": t("edit", { field: kFields[field], n: row + 1 }),
    "aria-describedby": "edit-note",
  });
  const count = element("span", { class: "count", "aria-live": "polite" });
  let accepted = oldText;
  const broken = old.find((character) => character.broken);
  note(broken ? t("brokenKept", { hex: hexByte(broken.bytes[0]) }) : "");
  const update = () => {
    let edit = encodeEdit(old, input.value);
    if (edit.refused) {
      // What was typed or pasted, less the characters with no form.
      const typed = [...input.value], before = [...accepted];
      let head = 0;
      while (head < before.length && head < typed.length && before[head] === typed[head]) ++head;
      let tail = 0;
      while (tail < before.length - head && tail < typed.length - head && before[before.length - 1 - tail] === typed[typed.length - 1 - tail]) ++tail;
      const inserted = typed.slice(head, typed.length - tail);
      const kept = inserted.filter((character) => sjisFormOf(character) && character !== "\ufffd");
      const refused = inserted.filter((character) => !sjisFormOf(character) || character === "\ufffd");
      const value = [...before.slice(0, head), ...kept, ...before.slice(before.length - tail)].join("");
      note(refusalText(refused));
      input.value = value;
      const caret = [...before.slice(0, head), ...kept].join("").length;
      input.setSelectionRange(caret, caret);
      edit = encodeEdit(old, value);
      if (edit.refused) return;
    }
    accepted = input.value;
    if (field === 0) {
      count.textContent = t("bytes", { n: edit.size });
      count.classList.toggle("over", edit.size > 40);
    } else {
      const read = readInteger(encodeSjis(input.value).bytes ?? new Uint8Array(0));
      count.textContent = read ? t("stored", { dec: read.stored, hex: hex16(read.stored) }) : t("malformed");
    }
  };
  input.addEventListener("input", update);
  let done = false;
  const finish = (keep) => {
    if (done) return false;
    done = true;
    if (keep && input.value !== oldText) return table.hooks.commit(row, field, old, input.value);
    renderTable(table);
    return true;
  };
  input.addEventListener("keydown", (event) => {
    event.stopPropagation();
    if (event.key === "Enter") {
      event.preventDefault();
      finish(true);
      goToCell(table, row, field);
    } else if (event.key === "Escape") {
      event.preventDefault();
      note("");
      finish(false);
      goToCell(table, row, field);
    } else if (event.key === "Tab") {
      event.preventDefault();
      finish(true);
      const next = field + (event.shiftKey ? -1 : 1);
      goToCell(table, row, Math.max(0, Math.min(kFields.length - 1, next)));
      if (next >= 0 && next < kFields.length && kFieldKinds[next] !== "flag") startEdit(table, row, next, note);
    }
  });
  input.addEventListener("blur", () => finish(true));
  cell.replaceChildren(input, count);
  update();
  input.focus();
  input.select();
}

// Why characters typed were not taken.
function refusalText(refused) {
  const first = refused[0];
  if (first === "\ufffd") return t("brokenTyped");
  const code = first.codePointAt(0);
  const u = "U+" + code.toString(16).toUpperCase().padStart(4, "0");
  const other = lookAlikeOf(code);
  if (other) {
    return t("noFormLookAlike", { c: first, u, o: String.fromCodePoint(other), lu: "U+" + other.toString(16).toUpperCase().padStart(4, "0") });
  }
  const emoji = /\p{Extended_Pictographic}/u.test(first);
  return t(emoji ? "noFormEmoji" : "noForm", { c: first, u });
}

// Whether a value typed can stand in the DEF: the reason where it cannot.
function valueRefusal(field, text) {
  const blank = text.trim() === "";
  if (field === 0) {
    if (blank) return t("refusedEmpty");
    if (text.includes(";") || /[\r\n\x1a]/.test(text)) return t("refusedSemicolon");
    return null;
  }
  if (blank || text.includes(";") || /[\r\n\x1a]/.test(text)) return t("refusedValue");
  return null;
}

// A flag turned over, in the letter case the old one had.
function flagWord(old, on) {
  const word = on ? "TRUE" : "FALSE";
  if (/^[a-z]+$/.test(old)) return word.toLowerCase();
  if (/^[A-Z][a-z]+$/.test(old)) return word[0] + word.slice(1).toLowerCase();
  return word;
}

// What a click or a typed value in the table does to the DEF, as the bytes
// it replaces: { start, end, bytes, what }. The page applies the edit
// itself; the table in VS Code sends it to its extension.

const kLineEnd = Uint8Array.of(13, 10);

function endsLine(bytes) {
  return bytes.length === 0 || bytes[bytes.length - 1] === 13 || bytes[bytes.length - 1] === 10;
}

// An entry's lines, the last one ended.
function entryBytes(doc, row) {
  const [start, end] = entrySpan(doc, row);
  const bytes = doc.def.subarray(start, end);
  return endsLine(bytes) ? bytes : joined(bytes, kLineEnd);
}

// The flag turned over, in the word its line already uses; null where the
// entry has no line for it.
function flagEdit(doc, row, field) {
  const bit = field === 2 ? 0 : 1;
  const on = !rowBad(doc, row, field) && (rowAt(doc, row, "flags") & (1 << bit)) !== 0;
  const { start, length } = rowValue(doc, row, field);
  if (start < 0) return null;
  const old = sjisText(valueBytes(doc, row, field));
  return { start, end: start + length, bytes: utf8Encoder.encode(flagWord(old, !on)),
    what: t("whatFlag", { field: kFields[field], n: row + 1 }) };
}

// A typed value: { refusal } where it cannot be stored, null where it
// changes nothing; only the characters typed are new bytes.
function valueEdit(doc, row, field, old, text) {
  const refusal = valueRefusal(field, text);
  if (refusal) return { refusal };
  const { start } = rowValue(doc, row, field);
  const edit = encodeEdit(old, text);
  if (start < 0 || !edit.bytes) return null;
  return { start: start + edit.start, end: start + edit.end, bytes: edit.bytes,
    what: t("whatEdit", { field: kFields[field], n: row + 1 }) };
}

// Swaps the entry with its neighbour; what stands between them stays.
function moveEdit(doc, row, step) {
  const first = step < 0 ? row - 1 : row;
  const second = first + 1;
  if (first < 0 || second >= rowCount(doc)) return null;
  const [aStart, aEnd] = entrySpan(doc, first);
  const [bStart, bEnd] = entrySpan(doc, second);
  return { start: aStart, end: bEnd,
    bytes: joined(entryBytes(doc, second), doc.def.subarray(aEnd, bStart), entryBytes(doc, first)),
    what: t("whatMove", { n: row + 1 }) };
}

function deleteEdit(doc, row) {
  const [start, end] = entrySpan(doc, row);
  return { start, end, bytes: new Uint8Array(0), what: t("whatDelete", { n: row + 1 }) };
}

// Entries as spreadsheet rows: six values a row, tab-separated.
function rowsText(doc, first, last) {
  let text = "";
  for (let row = first; row <= Math.min(last, rowCount(doc) - 1); ++row) {
    text += kFields.map((_, field) => sjisText(valueBytes(doc, row, field))).join("\t") + "\r\n";
  }
  return text;
}

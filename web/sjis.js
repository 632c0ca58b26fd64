// Shift-JIS as the browser's decoder reads it, both ways: every character's
// byte form, to encode what is typed, and the character of every code, to
// split a value's bytes into characters that each keep their own bytes (a
// character with two forms, as the NEC and IBM rows give some, keeps the
// form it had; a byte that is no character stays that byte).
"use strict";

const sjisDecoder = new TextDecoder("shift_jis");
const sjisForms = new Map();             // code point -> its bytes, lowest code first, rows ED and EE last
const sjisCharacters = new Int32Array(0x10000).fill(-1);  // byte or lead << 8 | trail -> code point

function isSjisLead(byte) {
  return (byte >= 0x81 && byte <= 0x9f) || (byte >= 0xe0 && byte <= 0xfc);
}

function buildSjisTables() {
  const one = new Uint8Array(1);
  for (let byte = 0; byte < 0x100; ++byte) {
    if (isSjisLead(byte)) continue;
    one[0] = byte;
    const text = sjisDecoder.decode(one);
    if (text.length === 1 && text !== "\ufffd") sjisCharacters[byte] = text.codePointAt(0);
  }
  for (let byte = 0; byte < 0x80; ++byte) sjisForms.set(byte, [byte]);
  for (let byte = 0xa1; byte <= 0xdf; ++byte) sjisForms.set(sjisCharacters[byte], [byte]);
  const leads = [];
  for (let lead = 0x81; lead <= 0xfc; ++lead) {
    if (isSjisLead(lead) && lead !== 0xed && lead !== 0xee) leads.push(lead);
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
      if (text.length > 2 || [...text].length !== 1 || code === 0xfffd) continue;
      sjisCharacters[(lead << 8) | trail] = code;
      if (!sjisForms.has(code)) sjisForms.set(code, [lead, trail]);
    }
  }
}

// The characters of Shift-JIS bytes, each with the bytes it stands for; a
// byte that is no character is "\ufffd" with broken set.
function sjisCharactersOf(bytes) {
  const characters = [];
  for (let at = 0; at < bytes.length;) {
    const byte = bytes[at];
    const pair = at + 1 < bytes.length && isSjisLead(byte) ? sjisCharacters[(byte << 8) | bytes[at + 1]] : -1;
    const code = pair >= 0 ? pair : isSjisLead(byte) ? -1 : sjisCharacters[byte];
    const size = pair >= 0 ? 2 : 1;
    characters.push({ text: code >= 0 ? String.fromCodePoint(code) : "\ufffd", bytes: bytes.subarray(at, at + size), broken: code < 0 });
    at += size;
  }
  return characters;
}

function sjisText(bytes) {
  return sjisDecoder.decode(bytes);
}

function sjisFormOf(character) {
  return sjisForms.get(character.codePointAt(0)) ?? null;
}

// The Shift-JIS bytes of a text, or the first character without a form.
function encodeSjis(text) {
  const bytes = [];
  for (const character of text) {
    const form = sjisFormOf(character);
    if (!form) return { bytes: null, refused: character };
    bytes.push(...form);
  }
  return { bytes: Uint8Array.from(bytes), refused: null };
}

// A value edited from old (its characters as sjisCharactersOf gives them)
// to the text typed: the characters before and after the part changed keep
// their bytes, and only that part is encoded. Where in the old bytes the
// change is, and its bytes; null bytes where a new character has no form.
function encodeEdit(old, typed) {
  const now = [...typed];
  let head = 0;
  while (head < old.length && head < now.length && old[head].text === now[head]) ++head;
  let tail = 0;
  while (tail < old.length - head && tail < now.length - head && old[old.length - 1 - tail].text === now[now.length - 1 - tail]) ++tail;
  const sizeOf = (characters) => characters.reduce((sum, character) => sum + character.bytes.length, 0);
  const start = sizeOf(old.slice(0, head));
  const end = sizeOf(old.slice(0, old.length - tail));
  const { bytes, refused } = encodeSjis(now.slice(head, now.length - tail).join(""));
  return { start, end, bytes, refused, size: sizeOf(old) - (end - start) + (bytes ? bytes.length : 0) };
}

function hexByte(byte) {
  return byte.toString(16).toUpperCase().padStart(2, "0");
}

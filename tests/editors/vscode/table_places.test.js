// Where the table editor puts a DEF's findings in the Problems view: a
// byte's line as VS Code breaks lines, and its character in UTF-16 units
// of the Shift-JIS text before it.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const path = require('node:path');

const { LineStarts, PositionOf } = require(path.join(__dirname, '..', '..', '..', 'editors', 'vscode', 'src', 'table_places.js'));
const sjis = new TextDecoder('shift_jis');
const text = bytes => sjis.decode(bytes);

test('a byte\'s place: lines end at CR LF, CR or LF; characters count the text before it', () => {
  // "音楽" is four bytes, two characters; "𠀋" does not occur in Shift-JIS.
  const bytes = Uint8Array.from([0x89, 0xb9, 0x8a, 0x79, 0x0d, 0x0a, 0x33, 0x4f, 0x0d, 0x61, 0x0a, 0x0d, 0x0a]);
  assert.deepEqual(LineStarts(bytes), [0, 6, 9, 11, 13]);
  const cases = [
    [0, [0, 0]], [2, [0, 1]], [4, [0, 2]], [5, [0, 2]],  // between the CR and its LF: the line's end
    [6, [1, 0]], [7, [1, 1]], [8, [1, 2]], [9, [2, 0]], [10, [2, 1]], [11, [3, 0]], [13, [4, 0]], [99, [4, 0]],
  ];
  const starts = LineStarts(bytes);
  for (const [offset, place] of cases) {
    assert.deepEqual(PositionOf(bytes, starts, offset, text), place, `byte ${offset}`);
  }
  assert.deepEqual(LineStarts(new Uint8Array(0)), [0]);
  assert.deepEqual(PositionOf(new Uint8Array(0), [0], 0, text), [0, 0]);
});

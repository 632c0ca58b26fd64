// Where a byte of a DEF is in VS Code's terms: its line, as VS Code breaks
// lines (at CR LF, CR or LF), and its character, counted in UTF-16 units of
// the line's Shift-JIS text before it. Plain functions, tested under Node.
'use strict';

// The offsets at which the lines start.
function LineStarts(bytes) {
  const starts = [0];
  for (let at = 0; at < bytes.length; at++) {
    if (bytes[at] === 13 && bytes[at + 1] === 10) {
      at++;
    } else if (bytes[at] !== 13 && bytes[at] !== 10) {
      continue;
    }
    starts.push(at + 1);
  }
  return starts;
}

// [line, character] of the byte at offset (from 0). sjisText gives the
// text of Shift-JIS bytes.
function PositionOf(bytes, starts, offset, sjisText) {
  offset = Math.max(0, Math.min(offset, bytes.length));
  let low = 0;
  let high = starts.length - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (starts[middle] <= offset) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  // An offset between a CR and its LF is the end of the line.
  const text = sjisText(bytes.subarray(starts[low], offset)).replace(/\r$/, '');
  return [low, text.length];
}

module.exports = { LineStarts, PositionOf };

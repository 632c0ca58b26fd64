// The DEF's lines as def2cfg counts them: each ends at a CR (and the LF
// right after it).
"use strict";

function lineStarts(bytes) {
  let count = bytes.length === 0 ? 0 : 1;
  for (let at = bytes.indexOf(13); at >= 0; at = bytes.indexOf(13, at + 1)) {
    const next = bytes[at + 1] === 10 ? at + 2 : at + 1;
    if (next < bytes.length) ++count;
  }
  const starts = new Uint32Array(Math.max(count, 1));
  let line = 1;
  for (let at = bytes.indexOf(13); at >= 0 && line < count; at = bytes.indexOf(13, at + 1)) {
    const next = bytes[at + 1] === 10 ? at + 2 : at + 1;
    if (next < bytes.length) starts[line++] = next;
  }
  return { starts, count };
}

// The line (from 0) that holds the byte at offset.
function lineOfOffset(lines, offset) {
  let low = 0, high = lines.count - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (lines.starts[middle] <= offset) low = middle; else high = middle - 1;
  }
  return low;
}

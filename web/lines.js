// The DEF's lines as def2cfg counts them: each ends at a CR (and the LF
// right after it). Found once when a file is opened; an edit finds again
// only the lines it touched and moves the others.
"use strict";

// The starts of the lines from offset from on, up to and including the
// first line that starts past until (all of them where until is the end).
function scanLines(bytes, from, until, starts, count) {
  let size = starts.length;
  for (let at = from; at < bytes.length; ++at) {
    if (bytes[at] !== 13) continue;
    const next = bytes[at + 1] === 10 ? at + 2 : at + 1;
    if (next >= bytes.length) break;
    if (count === size) {
      size *= 2;
      const grown = new Uint32Array(size);
      grown.set(starts);
      starts = grown;
    }
    starts[count++] = next;
    at = next - 1;
    if (next > until) break;
  }
  return { starts, count };
}

function lineStarts(bytes) {
  const first = new Uint32Array(Math.max(16, bytes.length >> 5));
  const found = scanLines(bytes, 0, bytes.length, first, bytes.length === 0 ? 0 : 1);
  return { starts: found.starts, count: found.count };
}

// The lines after bytes [start, start + removed) became inserted: those
// before the edit's line stay, those after it move by the size changed, in
// place; the lines are found again only around the edit.
function editLines(lines, bytes, start, removed, inserted) {
  if (lines.count === 0 || bytes.length === 0) return lineStarts(bytes);
  const delta = inserted - removed;
  const first = lineOfOffset(lines, Math.max(0, start - 1));
  const found = scanLines(bytes, lines.starts[first], start + inserted + 1, new Uint32Array(64), 0);
  const last = found.count > 0 ? found.starts[found.count - 1] : 0;
  // The first line found past the edit is an old line moved, unless the
  // edit's line is the last.
  const past = last > start + inserted + 1;
  const old = past ? lineOfOffset(lines, last - delta) : lines.count - 1;
  if (past && lines.starts[old] !== last - delta) return lineStarts(bytes);
  const rest = lines.count - old - 1;
  const count = first + 1 + found.count + rest;
  let starts = lines.starts;
  if (count <= starts.length) {
    starts.copyWithin(first + 1 + found.count, old + 1, lines.count);
  } else {
    starts = new Uint32Array(count + (count >> 3) + 64);
    starts.set(lines.starts.subarray(0, first + 1));
    starts.set(lines.starts.subarray(old + 1, lines.count), first + 1 + found.count);
  }
  if (delta !== 0) {
    for (let at = first + 1 + found.count; at < count; ++at) starts[at] += delta;
  }
  starts.set(found.starts.subarray(0, found.count), first + 1);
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

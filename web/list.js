// A long list drawn as it scrolls: only the rows in view (and a few either
// side) are elements. A list taller than the browser lets an element be is
// drawn on a shorter body, its scroll position mapped onto the rows, so that
// every row can be reached.
"use strict";

const kMaxListHeight = 4000000;

function makeList(scroller, body, height, draw, headHeight = 0) {
  return { scroller, body, height, draw, headHeight, count: 0, version: 0 };
}

function listView(list) {
  return Math.max(list.height, list.scroller.clientHeight - list.headHeight);
}

function listSize(list) {
  return Math.min(list.count * list.height, kMaxListHeight);
}

// How far the body scrolls for how many rows: the row at the top when the
// scroller is at the top, the rows below it when at the bottom.
function listScale(list) {
  const room = Math.max(0, listSize(list) - listView(list));
  const rows = Math.max(0, list.count - listView(list) / list.height);
  return { room, rows };
}

// The row at the top of the view, with its fraction.
function listTopRow(list) {
  if (list.count * list.height <= kMaxListHeight) return list.scroller.scrollTop / list.height;
  const { room, rows } = listScale(list);
  return room > 0 ? (Math.min(list.scroller.scrollTop, room) / room) * rows : 0;
}

function listScrollToRow(list, row) {
  if (list.count * list.height <= kMaxListHeight) {
    list.scroller.scrollTop = row * list.height;
  } else {
    const { room, rows } = listScale(list);
    list.scroller.scrollTop = rows > 0 ? Math.round((Math.min(row, rows) / rows) * room) : 0;
  }
}

// Scrolls only where the row is out of view, to a third of the view.
function listShowRow(list, row) {
  const top = listTopRow(list);
  const shown = listView(list) / list.height;
  if (row < top || row + 1 > top + shown) listScrollToRow(list, Math.max(0, row - Math.floor(shown / 3)));
}

// Draws the rows in view where they, or what they show, changed.
function renderList(list, changed) {
  if (changed) ++list.version;
  const top = listTopRow(list);
  const shown = listView(list) / list.height;
  const first = Math.max(0, Math.floor(top) - 10);
  const last = Math.min(list.count, Math.ceil(top + shown) + 10);
  const scaled = list.count * list.height > kMaxListHeight;
  // A scaled list moves its rows with every scroll.
  const key = `${list.version} ${first} ${last} ${list.count} ${scaled ? list.scroller.scrollTop : ""}`;
  if (list.body.dataset.shown === key) return;
  list.body.dataset.shown = key;
  list.body.style.height = `${listSize(list)}px`;
  const rows = [];
  for (let at = first; at < last; ++at) {
    const row = list.draw(at);
    const offset = scaled ? list.scroller.scrollTop + (at - top) * list.height : at * list.height;
    row.style.top = `${Math.round(offset)}px`;
    rows.push(row);
  }
  list.body.replaceChildren(...rows);
}

// The element of a row drawn now, if it is in view.
function listRowElement(list, row) {
  return list.body.querySelector(`[data-row="${row}"]`);
}

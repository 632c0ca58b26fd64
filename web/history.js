// Every edit as the bytes it replaced and put in, so that it can be undone
// and done again; and the edits not saved kept in the browser's own storage
// (IndexedDB, on this computer), to be offered back after a reload.
"use strict";

// An edit: at start, removed (the bytes that were there) became inserted.
function makeHistory() {
  return { done: [], undone: [], clean: 0, kept: false };
}

function recordEdit(history, edit) {
  if (history.clean > history.done.length) history.clean = -1;
  history.done.push(edit);
  history.undone = [];
}

// How many edits stand between the DEF shown and the one last saved (or
// opened); where that one is past reach (undone, then edited), every edit.
function unsavedEdits(history) {
  if (history.clean < 0) return Math.max(1, history.done.length);
  return history.done.length === history.clean ? 0 : Math.max(1, Math.abs(history.done.length - history.clean));
}

function markSaved(history) {
  history.clean = history.done.length;
}

// The edit that makes before into after: the bytes between their common
// start and end.
function editBetween(before, after) {
  let head = 0;
  const most = Math.min(before.length, after.length);
  while (head < most && before[head] === after[head]) ++head;
  let tail = 0;
  while (tail < most - head && before[before.length - 1 - tail] === after[after.length - 1 - tail]) ++tail;
  return { start: head, removed: before.slice(head, before.length - tail), inserted: after.slice(head, after.length - tail) };
}

// --- the browser's storage ------------------------------------------------

const kStoreName = "pelodrin-page";

function openStore() {
  return new Promise((resolve, reject) => {
    if (!window.indexedDB) {
      reject(new Error("no IndexedDB"));
      return;
    }
    const request = indexedDB.open(kStoreName, 1);
    request.onupgradeneeded = () => request.result.createObjectStore("kept");
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

let storeReady = null;
function store() {
  storeReady ??= openStore();
  return storeReady;
}

async function storeDo(write) {
  const db = await store();
  return new Promise((resolve, reject) => {
    const transaction = db.transaction("kept", "readwrite");
    const result = write(transaction.objectStore("kept"));
    transaction.oncomplete = () => resolve(result?.result);
    transaction.onerror = () => reject(transaction.error);
  });
}

// The file opened (once, at its first edit) and the edits so far.
function keepEdits(history, file) {
  const edits = history.done.map(({ start, removed, inserted, what }) => ({ start, removed, inserted, what }));
  const fileKept = history.kept;
  history.kept = true;
  return storeDo((kept) => {
    if (!fileKept) kept.put(file, "file");
    kept.put({ edits, when: Date.now() }, "edits");
  }).catch(() => {});
}

function forgetEdits(history) {
  history.kept = false;
  return storeDo((kept) => {
    kept.delete("file");
    kept.delete("edits");
  }).catch(() => {});
}

async function recallEdits() {
  try {
    const db = await store();
    return await new Promise((resolve) => {
      const kept = db.transaction("kept", "readonly").objectStore("kept");
      const file = kept.get("file");
      const edits = kept.get("edits");
      edits.onsuccess = () => resolve(file.result && edits.result && edits.result.edits.length ? { file: file.result, ...edits.result } : null);
      edits.onerror = () => resolve(null);
    });
  } catch {
    return null;
  }
}

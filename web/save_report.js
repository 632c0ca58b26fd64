// Saving: what a file will hold and what it loses, said before it is
// downloaded; and the report of "Fix all".
"use strict";

const kCtrlZ = 0x1a;
const kEntryBytes = 49;

function lossesOfCfg(doc) {
  const lost = doc.findings.filter((f) => f.severity !== "note").map((f) => `${f.line}:${f.column}: ${f.message}`);
  const z = doc.def.indexOf(kCtrlZ);
  if (z >= 0 && z + 1 < doc.def.length && !doc.findings.some((f) => f.code === "ctrl-z-before-end")) {
    lost.push(t("tailLost", { n: doc.def.length - z - 1, at: z + 1 }));
  }
  if (doc.summary.stopLine >= 0) lost.unshift(t("stops", { line: doc.summary.stopLine, entries: entriesText(doc.cfg.length / kEntryBytes) }));
  return lost;
}

function lossesOfDef(doc) {
  if (doc.openedKind !== "cfg") return [];
  const lost = doc.cfgFindings.filter((f) => f.severity !== "note").map((f) => `PELODRIN.CFG:${f.line}:${f.column}: ${f.message}`);
  if (doc.cfgSummary && doc.cfgSummary.cfgError) lost.unshift(t("cfgStops", { entries: entriesText(doc.cfgSummary.entries) }));
  return lost;
}

// The save dialog: what the file holds, what it loses; saved on "Save".
function askToSave(dialog, name, bytes, entries, lost, extra, saved) {
  dialog.querySelector("#save-title").textContent = t("willHold", { name, entries: entriesText(entries), size: bytes.length });
  dialog.querySelector("#save-lost").replaceChildren(...lost.slice(0, 200).map((line) => element("li", { text: line })));
  dialog.querySelector("#save-lost-head").textContent = lost.length ? t("lost") : t("nothingLost");
  dialog.querySelector("#save-extra").textContent = extra;
  dialog.returnValue = "";
  dialog.onclose = () => {
    if (dialog.returnValue !== "save") return;
    download(name, bytes);
    saved();
  };
  dialog.showModal();
  dialog.querySelector("#save-confirm").focus();
}

function download(name, bytes) {
  const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  const link = element("a", { href: url, download: name });
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

function showFixReport(report, lines, refused) {
  report.classList.toggle("refused", refused);
  report.replaceChildren(...lines.map((line) => element("li", { text: line })));
  report.hidden = lines.length === 0;
}

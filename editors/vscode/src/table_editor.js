// PELODRIN.CFG (and PELODRIN.DEF, on request) as the page's table, in a
// webview. The document lives here: the DEF shown (for a CFG, the one
// cfg2def lists), every edit of it as the bytes it replaced and put in, for
// VS Code to undo and redo; the page's module (dist/table_module.js, the
// programs' own C++ as WebAssembly) checks it after each edit, and the
// findings go to the Problems view. Saving writes def2cfg's CFG of the DEF
// shown, or the DEF itself, whose bytes no edit touched stay as they were.
// The webview draws the rows and sends the edits typed; it holds no state
// of its own that a save or a backup needs.
'use strict';

const vscode = require('vscode');
const path = require('path');
const { LineStarts, PositionOf } = require('./table_places');

const CFG_VIEW = 'pelodrin.cfgTable';
const DEF_VIEW = 'pelodrin.defTable';

// The module, started once, in the language VS Code speaks.
let started;
function PageModule(extensionPath) {
  if (!started) {
    started = (async () => {
      const page = require(path.join(extensionPath, 'dist', 'table_module.js'))({ language: vscode.env.language });
      page.buildSjisTables();
      await page.startModule(page.PAGE_WASM);
      return page;
    })();
  }
  return started;
}

// A file's bytes in an array of their own: what VS Code reads may be a
// view of a larger buffer, which a webview would be sent whole.
async function ReadBytes(uri, given) {
  return Uint8Array.from(given || await vscode.workspace.fs.readFile(uri));
}

class TableDocument {
  constructor(uri, page, kind, opened, def) {
    this.uri = uri;
    this.page = page;
    this.kind = kind;          // 'cfg' or 'def': what the file is read as
    this.opened = opened;      // the file's bytes, as last read or saved
    this.def = def;            // the DEF shown and edited
    this.version = 0;          // counts the changes, so that a webview's edit of an older DEF is refused
    this.views = new Set();
    this.cfgRead = null;       // a CFG's own findings and counts
    this.checked = null;       // the DEF's findings, counts and def2cfg's CFG
    this.disposed = new vscode.EventEmitter();
    this.onDidDispose = this.disposed.event;
  }

  dispose() {
    this.disposed.fire();
    this.disposed.dispose();
  }
}

class TableEditorProvider {
  constructor(context, diagnostics) {
    this.context = context;
    this.diagnostics = diagnostics;
    this.changed = new vscode.EventEmitter();
    this.onDidChangeCustomDocument = this.changed.event;
  }

  async openCustomDocument(uri, openContext) {
    const page = await PageModule(this.context.extensionPath);
    const opened = await ReadBytes(uri, openContext.untitledDocumentData);
    const kind = page.readsAsCfg(path.posix.basename(uri.path), 'name') ? 'cfg' : 'def';
    const document = new TableDocument(uri, page, kind, opened, opened);
    this.ReadOpened(document);
    // After a hot exit the DEF comes back from its backup: the edits
    // not saved are there again, and VS Code shows the document dirty.
    if (openContext.backupId) {
      document.def = await ReadBytes(vscode.Uri.parse(openContext.backupId));
    }
    this.Check(document);
    document.onDidDispose(() => this.diagnostics.delete(uri));
    return document;
  }

  // The file as read: a CFG's own findings and the DEF cfg2def lists.
  ReadOpened(document) {
    if (document.kind !== 'cfg') {
      document.def = document.opened;
      return;
    }
    const read = document.page.checkCfgBytes(document.opened);
    document.cfgRead = { findings: read.findings, summary: read.summary };
    document.def = read.def.slice();
  }

  Check(document) {
    const checked = document.page.checkDefBytes(document.def);
    document.checked = { findings: checked.findings, summary: checked.summary, cfg: checked.cfg.slice(), entries: checked.cfg.length / document.page.kEntryBytes };
    this.diagnostics.set(document.uri, this.Diagnostics(document));
  }

  // The findings where the Problems view lists them: a DEF's at their
  // places, a CFG's on its first line (a CFG file has no lines), the
  // entry named in the message.
  Diagnostics(document) {
    const severities = { error: vscode.DiagnosticSeverity.Error, warning: vscode.DiagnosticSeverity.Warning, note: vscode.DiagnosticSeverity.Information };
    const Made = (finding, range, prefix) => {
      const made = new vscode.Diagnostic(range, prefix + finding.message, severities[finding.severity]);
      made.source = 'defcheck';
      made.code = finding.code;
      return made;
    };
    const start = new vscode.Range(0, 0, 0, 0);
    if (document.kind === 'cfg') {
      const own = document.cfgRead.findings.map(finding => Made(finding, start, ''));
      const listed = document.checked.findings.map(finding => Made(finding, start, ''));
      return [...own, ...listed];
    }
    const lines = LineStarts(document.def);
    return document.checked.findings.map(finding => {
      const from = PositionOf(document.def, lines, finding.at[0], document.page.sjisText);
      const to = PositionOf(document.def, lines, finding.at[1], document.page.sjisText);
      return Made(finding, new vscode.Range(from[0], from[1], to[0], to[1]), '');
    });
  }

  // An edit of bytes [start, start + removed) into inserted, told to VS
  // Code as one step to undo.
  Edit(document, start, end, inserted, label) {
    const edit = { start, removed: document.def.slice(start, end), inserted: Uint8Array.from(inserted) };
    if (edit.removed.length === 0 && edit.inserted.length === 0) {
      return;
    }
    this.Apply(document, edit.start, edit.removed.length, edit.inserted);
    this.changed.fire({
      document, label,
      undo: () => this.Apply(document, edit.start, edit.inserted.length, edit.removed),
      redo: () => this.Apply(document, edit.start, edit.removed.length, edit.inserted),
    });
  }

  Apply(document, start, removedSize, inserted) {
    const def = document.def;
    document.def = document.page.joined(def.subarray(0, start), inserted, def.subarray(start + removedSize));
    document.version++;
    this.Check(document);
    for (const view of document.views) {
      view.webview.postMessage({ type: 'edit', version: document.version, start, removed: removedSize, inserted });
    }
  }

  Show(document, view) {
    view.webview.postMessage({
      type: 'show', version: document.version, def: document.def, kind: document.kind,
      cfgFindings: document.cfgRead ? document.cfgRead.findings : [], lang: vscode.env.language,
    });
  }

  resolveCustomEditor(document, panel) {
    const webview = panel.webview;
    const dist = vscode.Uri.joinPath(this.context.extensionUri, 'dist');
    webview.options = { enableScripts: true, localResourceRoots: [dist] };
    webview.html = this.Html(webview, dist);
    document.views.add(panel);
    panel.onDidDispose(() => document.views.delete(panel));
    webview.onDidReceiveMessage(message => {
      if (message.type === 'ready') {
        this.Show(document, panel);
      } else if (message.type === 'edit') {
        // An edit of a DEF that has changed since is not applied: the
        // webview is shown the DEF as it is.
        if (message.version !== document.version) {
          this.Show(document, panel);
          return;
        }
        this.Edit(document, message.start, message.end, message.inserted, message.label);
      }
    });
  }

  Html(webview, dist) {
    const script = webview.asWebviewUri(vscode.Uri.joinPath(dist, 'table_view.js'));
    const style = webview.asWebviewUri(vscode.Uri.joinPath(dist, 'table_view.css'));
    const lang = vscode.env.language.startsWith('ja') ? 'ja' : 'en';
    // Nothing but the extension's own files: no network, no inline script;
    // WebAssembly compiled from the script's own bytes.
    const policy = `default-src 'none'; script-src ${webview.cspSource} 'wasm-unsafe-eval'; style-src ${webview.cspSource}; ` +
      `img-src ${webview.cspSource} data:; font-src ${webview.cspSource}`;
    return `<!DOCTYPE html>
<html lang="${lang}">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="${policy}">
<meta name="viewport" content="width=device-width, initial-scale=1">
<link rel="stylesheet" href="${style}">
</head>
<body>
<p id="status" role="status" aria-live="polite"></p>
<div id="summary" aria-live="polite"></div>
<p id="edit-note" role="alert"></p>
<div id="table" role="grid" aria-labelledby="status">
  <div id="table-scroll" class="scroll">
    <div class="row head" role="row" aria-rowindex="1">
      <div class="cell number" role="columnheader">#</div>
      <div class="cell text" role="columnheader" data-text="text">Text</div>
      <div class="cell integer" role="columnheader">Int1</div>
      <div class="cell flag" role="columnheader">Bool1</div>
      <div class="cell flag" role="columnheader">Bool2</div>
      <div class="cell integer" role="columnheader">Int2</div>
      <div class="cell integer" role="columnheader">Int3</div>
      <div class="cell actions" role="columnheader" data-text="actions">Actions</div>
    </div>
    <div id="table-body" class="scroll-body" role="rowgroup"></div>
  </div>
</div>
<script src="${script}"></script>
</body>
</html>`;
  }

  // What saving the document as the file named writes: def2cfg's CFG, or
  // the DEF. Where that loses what the table shows (def2cfg stops early, a
  // text is cut, the CFG read ended in a part of an entry), the file is
  // written only when the user says so.
  async Bytes(document, uri) {
    const page = document.page;
    const name = path.posix.basename(uri.path);
    const cfg = page.readsAsCfg(name, 'name');
    const shown = {
      openedKind: document.kind, def: document.def, findings: document.checked.findings, summary: document.checked.summary,
      cfg: document.checked.cfg, cfgFindings: document.cfgRead ? document.cfgRead.findings : [],
      cfgSummary: document.cfgRead ? document.cfgRead.summary : null,
    };
    const lost = cfg ? [...page.lossesOfDef(shown), ...page.lossesOfCfg(shown)] : page.lossesOfDef(shown);
    if (lost.length) {
      const save = vscode.l10n.t('Save');
      const detail = lost.slice(0, 20).join('\n') + (lost.length > 20 ? '\n…' : '');
      const entries = cfg ? document.checked.entries : document.checked.summary.rows;
      const chosen = await vscode.window.showWarningMessage(vscode.l10n.t('{0} will hold {1} entries, and lose:', name, entries),
        { modal: true, detail }, save);
      if (chosen !== save) {
        throw new vscode.CancellationError();
      }
    }
    return cfg ? document.checked.cfg : document.def;
  }

  async Write(document, uri) {
    const bytes = await this.Bytes(document, uri);
    await vscode.workspace.fs.writeFile(uri, bytes);
    return bytes;
  }

  async saveCustomDocument(document) {
    const bytes = await this.Write(document, document.uri);
    // The CFG's own findings are of the file as now written; the DEF shown
    // stays, and so do its edits to undo.
    document.opened = bytes;
    if (document.kind === 'cfg') {
      const read = document.page.checkCfgBytes(bytes);
      document.cfgRead = { findings: read.findings, summary: read.summary };
      this.Check(document);
    }
  }

  async saveCustomDocumentAs(document, destination) {
    await this.Write(document, destination);
  }

  async revertCustomDocument(document) {
    document.opened = await ReadBytes(document.uri);
    this.ReadOpened(document);
    document.version++;
    this.Check(document);
    for (const view of document.views) {
      this.Show(document, view);
    }
  }

  // The DEF shown, edits and all, in the backup VS Code asks for.
  async backupCustomDocument(document, context) {
    await vscode.workspace.fs.writeFile(context.destination, document.def);
    return {
      id: context.destination.toString(),
      delete: async () => {
        try {
          await vscode.workspace.fs.delete(context.destination);
        } catch {
          // Gone already.
        }
      },
    };
  }
}

function RegisterTableEditors(context) {
  const diagnostics = vscode.languages.createDiagnosticCollection('defcheck-table');
  const provider = new TableEditorProvider(context, diagnostics);
  const options = { supportsMultipleEditorsPerDocument: true, webviewOptions: { enableFindWidget: false } };
  context.subscriptions.push(diagnostics,
    vscode.window.registerCustomEditorProvider(CFG_VIEW, provider, options),
    vscode.window.registerCustomEditorProvider(DEF_VIEW, provider, options),
    vscode.commands.registerCommand('pelodrin.openAsTable', uri => {
      const target = uri instanceof vscode.Uri ? uri : vscode.window.activeTextEditor && vscode.window.activeTextEditor.document.uri;
      return target ? vscode.commands.executeCommand('vscode.openWith', target, DEF_VIEW) : undefined;
    }));
}

module.exports = { RegisterTableEditors };

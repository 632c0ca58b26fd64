// The PELODRIN.DEF extension: gives .def files of the right shape their
// language, runs `defcheck --lsp` as the language server for them, offers
// the conversion to CR LF line ends that def2cfg needs, and opens
// PELODRIN.CFG (and PELODRIN.DEF, on request) as the table of its entries.
'use strict';

const vscode = require('vscode');
const fs = require('fs');
const { LanguageClient } = require('vscode-languageclient/node');
const { FindServer, ShouldClaim, PickEditor, ConvertToCrLf } = require('./logic');
const { RegisterTableEditors } = require('./table_editor');

const LANGUAGE = 'pelodrindef';

let client;

// The inlay hints are asked of the server while the setting is on.
function HintsOn() {
  return vscode.workspace.getConfiguration('pelodrin.inlayHints').get('enabled', true);
}

// The editors ask for the hints again once the setting changes.
function HintsChanged() {
  const feature = client && client.getFeature('textDocument/inlayHint');
  for (const editor of vscode.window.visibleTextEditors) {
    const provider = feature && feature.getProvider(editor.document);
    if (provider) {
      provider.onDidChangeInlayHints.fire();
    }
  }
}
let reportedMissing = false;
let failedToStart = false;

function IsFile(candidate) {
  try {
    return fs.statSync(candidate).isFile();
  } catch {
    return false;
  }
}

function ServerPath(context) {
  return FindServer({
    extensionDir: context.extensionPath,
    setting: vscode.workspace.getConfiguration('pelodrin.defcheck').get('path'),
    pathVariable: process.env.PATH,
    platform: process.platform,
    isFile: IsFile,
  });
}

// An unpacked .vsix may have lost the program's execute bit.
function MakeExecutable(program) {
  if (process.platform === 'win32') {
    return;
  }
  try {
    fs.accessSync(program, fs.constants.X_OK);
  } catch {
    try {
      fs.chmodSync(program, 0o755);
    } catch {
      // Left as it is: the start then fails with the reason.
    }
  }
}

// The server starts with the first PELODRIN.DEF document, once.
function StartServer(context) {
  if (client || failedToStart) {
    return;
  }
  const program = ServerPath(context);
  if (!program) {
    if (!reportedMissing) {
      reportedMissing = true;
      vscode.window.showErrorMessage(vscode.l10n.t(
        'PELODRIN.DEF: no defcheck found (in the extension, the setting pelodrin.defcheck.path, or on PATH); files are highlighted but not checked.'));
    }
    return;
  }
  MakeExecutable(program);
  // A program that is not there or cannot run is told once, by its path,
  // before the client would try it.
  try {
    fs.accessSync(program, process.platform === 'win32' ? fs.constants.F_OK : fs.constants.X_OK);
  } catch (error) {
    failedToStart = true;
    vscode.window.showErrorMessage(vscode.l10n.t('PELODRIN.DEF: {0} --lsp did not start: {1}', program, error.message));
    return;
  }
  client = new LanguageClient('defcheck', 'defcheck',
    { command: program, args: ['--lsp'] },
    {
      documentSelector: [{ scheme: 'file', language: LANGUAGE }, { scheme: 'untitled', language: LANGUAGE }],
      // VS Code saves Shift-JIS through iconv-lite: the server then judges
      // the characters by what it writes.
      initializationOptions: { shiftJisWriter: 'iconv-lite' },
      middleware: {
        provideInlayHints: (document, range, token, next) => HintsOn() ? next(document, range, token) : [],
      },
    });
  client.start().catch(error => {
    vscode.window.showErrorMessage(vscode.l10n.t('PELODRIN.DEF: {0} --lsp did not start: {1}', program, error.message));
  });
}

function OnDocument(context, document) {
  if (document.languageId === LANGUAGE) {
    StartServer(context);
    return;
  }
  const readLines = count => {
    const lines = [];
    for (let line = 0; line < Math.min(count, document.lineCount); line++) {
      lines.push(document.lineAt(line).text);
    }
    return lines;
  };
  if (document.uri.scheme === 'file' && ShouldClaim(document.fileName, document.languageId, readLines)) {
    // Unsaved changes aside, VS Code then reads the file again in the
    // language's encoding; opening it again fires this handler once more.
    vscode.languages.setTextDocumentLanguage(document, LANGUAGE);
  }
}

async function ConvertCommand(uriString) {
  let editor = PickEditor(uriString, vscode.window.visibleTextEditors, vscode.window.activeTextEditor);
  if (!editor && uriString) {
    editor = await vscode.window.showTextDocument(vscode.Uri.parse(uriString));
  }
  return editor ? ConvertToCrLf(editor, vscode.EndOfLine.CRLF) : false;
}

function activate(context) {
  // The server offers this command in a code action for LF line ends; it
  // must not list it among its own commands, or the client would register
  // it a second time.
  context.subscriptions.push(vscode.commands.registerCommand('pelodrin.convertToCrLf', ConvertCommand));
  context.subscriptions.push(vscode.workspace.onDidOpenTextDocument(document => OnDocument(context, document)));
  RegisterTableEditors(context);
  context.subscriptions.push(vscode.workspace.onDidChangeConfiguration(change => {
    if (change.affectsConfiguration('pelodrin.inlayHints.enabled')) {
      HintsChanged();
    }
  }));
  for (const document of vscode.workspace.textDocuments) {
    OnDocument(context, document);
  }
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };

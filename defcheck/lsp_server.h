// defcheck --lsp: a language server on standard input and output. It keeps
// the documents the editor opens, checks each as the DEF file it would be
// saved as (Shift-JIS) and pushes the findings as diagnostics; their fixes
// come back as code actions, the entries as document symbols. Logs go to
// standard error only.
#pragma once

// Runs until the client says exit or the input ends; the exit status.
int RunLanguageServer();

// defcheck --lsp: a language server on standard input and output. It keeps
// the documents the editor opens, checks each as the DEF file it would be
// saved as (Shift-JIS) and pushes the findings as diagnostics; their fixes
// come back as code actions, the entries as document symbols. Logs go to
// standard error only.
#pragma once

#include "lsp_framing.h"
#include "messages.h"

#include <string_view>

// Where a session's messages go, each whole with its header: Write returns
// false once the client takes no more.
struct MessageSink {
    bool (*Write)(void* context, std::string_view frame);
    void* Context;
};

struct SessionIo {
    ByteSource Input;
    MessageSink Output;
    TextOut Log;
};

// One session over the given input and output, until the client says exit
// or the input ends; the exit status. conversion: whether the system's
// Shift-JIS conversion has been started; lang: the messages' language where
// the client names no locale.
int RunLanguageSession(const SessionIo& io, bool conversion, Language lang = Language::English);

// The session on standard input and output.
int RunLanguageServer(Language lang);

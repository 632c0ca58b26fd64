// The language server's parts and what they share, each calling only those
// before it: what every part uses (lsp_base.cpp), the one renderer from
// findings to diagnostics (lsp_diagnostics.cpp), the open documents and
// their checks (lsp_documents.cpp), the features that answer the editor
// (lsp_features.cpp, lsp_hints.cpp), the table of the methods
// (lsp_methods.cpp) and the session loop (lsp_session.cpp).
#pragma once

#include "check_def.h"
#include "lsp_server.h"
#include "lsp_text.h"
#include "messages.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using json = nlohmann::json;

// A document may hold a finding a line: what an editor can show is listed,
// and the server's memory stays a small multiple of the document's.
constexpr size_t kMaxFindings = 1000;
constexpr size_t kMaxSymbols = 10000;

// An entry listed as a symbol: where its lines stand in the Shift-JIS
// text, and its Shift-JIS text.
struct EntrySymbol {
    uint64_t Start;
    uint64_t End;
    std::string Text;
};

struct Document {
    int64_t Version = 0;
    bool HasVersion = false;  // the client gave one
    SjisDocument Text;
    std::string FileName;  // as the messages name it
    // What the last check found: first the characters the file cannot
    // hold as they are, then the check's findings, the first kMaxFindings,
    // each kind followed by how many more there are where any; their
    // places are Shift-JIS offsets.
    std::vector<Finding> Findings;
    // Where each entry read whole starts, entry 1 first.
    std::vector<uint64_t> EntryStarts;
    std::vector<EntrySymbol> Symbols;  // the first entries
    bool SymbolsCutTold = false;  // the log says once that not all are listed
};

struct Server {
    SessionIo Io;
    bool Initialized = false;
    bool ShutDown = false;
    bool Conversion = false;
    PositionEncoding Encoding = PositionEncoding::Utf16;
    Language Lang = Language::English;  // as the client's locale asks, else the user's
    bool IconvLiteWriter = false;       // the editor writes the file through iconv-lite
    size_t FoldingRangeLimit = 0;       // the most folding ranges the client takes; 0: no limit given
    SjisTable Table;
    std::map<std::string, Document> Documents;
    std::unique_ptr<DefCheckRoom> CheckRoom = std::make_unique<DefCheckRoom>();  // one check at a time
};

// A parameter of the wrong form, and what is wrong with it.
struct WrongForm {
    const char* What;
};

// What every part uses (lsp_base.cpp).
Utf8Converter ShowConverter(const Server& server);
MessageStyle StyleOf(const Server& server, std::string_view fileName = {});
// A message of the catalog in the client's language, written from what the
// value holds.
std::string Say(const Server& server, const Finding& said);
// A message of no finding: a title.
std::string Say(const Server& server, Message what);
void Log(const Server& server, std::string_view a, std::string_view b = {});
// false when the client no longer takes messages.
bool Send(const Server& server, const json& message);
// A client's position; throws WrongForm where it is none.
DocumentPosition PositionOf(const json& position);
json PositionJson(DocumentPosition position);

// The documents (lsp_documents.cpp): the notifications that open, change,
// save and close them, each checked again; false when the client no
// longer takes messages.
bool DidOpen(Server& server, json& params);
bool DidChange(Server& server, json& params);
bool DidSave(Server& server, json& params);
bool DidClose(Server& server, json& params);
// The open document of the URI, null (and a line in the log) for none.
Document* Find(Server& server, const std::string& uri);
// The conversion the Shift-JIS table asks, 0 where a character has no form.

// The renderer (lsp_diagnostics.cpp).
// A range of Shift-JIS offsets in the client's positions.
json RangeJson(const SjisDocument& text, PositionEncoding encoding, uint64_t start, uint64_t end);
json RangeOf(const Server& server, const Document& doc, const FileRange& range);
json DiagnosticOf(const Server& server, const std::string& uri, const Document& doc, const Finding& finding);
// A fix as its title and its edits.
json FixJson(const Server& server, const Document& doc, const Fix& fix);
// How many findings of a kind are not listed, told at the range of the
// last one that is.
Finding UntoldFinding(Message what, const FileRange& range, size_t untold);
// The characters the file cannot hold as they are, as findings, before the
// check's; those past the first kMaxKeptProblems as one finding.
void AddCharacterFindings(const Server& server, Document& doc);
bool Publish(const Server& server, const std::string& uri, const Document& doc);
// The form iconv-lite gives a character where it differs from code page 932.
uint16_t IconvLiteForm(uint32_t codePoint);

// The features (lsp_features.cpp).
json CodeActions(const Server& server, const Document& doc, const std::string& uri, const json& params);
json Symbols(const Server& server, const Document& doc);
json Hover(const Server& server, const Document& doc, const json& position);

// The hints and folds (lsp_hints.cpp). The inlay hints of a range: before
// each value line its field, after it what def2cfg stores where that is not
// what is written; a check of the entries around the range runs in the
// server's room.
json InlayHints(Server& server, const Document& doc, const json& params);
// An entry's fold, from the comment lines right above it.
json FoldingRanges(const Server& server, const Document& doc);

// The methods (lsp_methods.cpp), each bound once: a request's answer,
// which throws a json exception or WrongForm on parameters of the wrong
// form, or a notification's handler, false when the client no longer takes
// messages; and the capability the server tells of it, as JSON under its
// key (none where Capability is empty).
struct ServerMethod {
    std::string_view Name;
    json (*Answer)(Server& server, const json& params);
    bool (*Notice)(Server& server, json& params);
    std::string_view Capability;
    const char* CapabilityJson;
};
// The method of the name, null for one the server does not know.
const ServerMethod* FindMethod(std::string_view name);
json Capabilities(const Server& server);

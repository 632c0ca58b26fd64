#include "lsp_server.h"

#include "check_def.h"
#include "lsp_framing.h"
#include "lsp_hover.h"
#include "lsp_json.h"
#include "lsp_text.h"
#include "mend.h"
#include "messages.h"
#include "os.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kServerNotInitialized = -32002;

constexpr std::string_view kSource = "defcheck";
constexpr std::string_view kConvertCommand = "pelodrin.convertToCrLf";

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
    json Diagnostics = json::array();
    // For each diagnostic, its fixes: each a title and an array of TextEdits.
    std::vector<json> Fixes;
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
    SjisTable Table;
    std::map<std::string, Document> Documents;
};

Utf8Converter ShowConverter(const Server& server) {
    return server.Conversion ? OsShowSjisCharacter : nullptr;
}

MessageStyle StyleOf(const Server& server, std::string_view fileName = {}) {
    MessageStyle style;
    style.Lang = server.Lang;
    style.ShowSjisAsUtf8 = server.Conversion;
    style.FileName = fileName;
    return style;
}

void AppendText(void* context, std::string_view bytes);

// A message of the catalog in the client's language, written from what the
// value holds.
std::string Say(const Server& server, const Finding& said) {
    std::string text;
    WriteFindingMessage({AppendText, &text}, said, StyleOf(server));
    return text;
}

std::string Say(const Server& server, Message what, int64_t number = 0) {
    Finding said{};
    said.What = what;
    said.Numbers[0] = number;
    return Say(server, said);
}

void Log(const Server& server, std::string_view a, std::string_view b = {}) {

    std::string line = "defcheck: ";
    line.append(a).append(b).append("\n");
    server.Io.Log.Write(server.Io.Log.Context, line);
}

// false when the client no longer takes messages.
bool Send(const Server& server, const json& message) {
    std::string frame = FrameOf(message.dump(-1, ' ', false, json::error_handler_t::replace));
    return server.Io.Output.Write(server.Io.Output.Context, frame);
}

bool SendResult(const Server& server, const json& id, const json& result) {
    return Send(server, {{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

bool SendError(const Server& server, const json& id, int code, std::string_view message) {
    return Send(server, {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

void AppendText(void* context, std::string_view bytes) {
    static_cast<std::string*>(context)->append(bytes);
}

// The last part of the URI's path, with its %XX escapes undone, for the
// messages that name the file.
std::string FileNameOf(std::string_view uri) {
    std::string_view last = uri.substr(uri.rfind('/') + 1);
    std::string name;
    for (size_t at = 0; at < last.size(); ++at) {
        int high = at + 2 < last.size() ? HexDigit(last[at + 1]) : -1;
        int low = at + 2 < last.size() ? HexDigit(last[at + 2]) : -1;
        if (last[at] == '%' && high >= 0 && low >= 0) {
            name.push_back(static_cast<char>(high * 16 + low));
            at += 2;
        } else {
            name.push_back(last[at]);
        }
    }
    return name;
}

// A parameter of the wrong form, and what is wrong with it.
struct WrongForm {
    const char* What;
};

// Lines and characters are unsigned 31-bit integers.
constexpr uint64_t kMaxPositionNumber = 0x7FFFFFFF;

int64_t PositionNumber(const json& number) {
    bool fits = number.is_number_unsigned() ? number.get<uint64_t>() <= kMaxPositionNumber
                : number.is_number_integer() && number.get<int64_t>() >= 0 &&
                      number.get<int64_t>() <= static_cast<int64_t>(kMaxPositionNumber);
    if (!fits) {
        throw WrongForm{"a position that is no pair of integers from 0 to 2147483647"};
    }
    return number.get<int64_t>();
}

// A client's position.
DocumentPosition PositionOf(const json& position) {
    return {PositionNumber(position.at("line")), PositionNumber(position.at("character"))};
}

// A document's version as the client gives it, false when it gives none:
// an integer, else the parameters are of the wrong form; nothing else in
// it is read.
bool VersionOf(const json& item, int64_t& version) {
    auto given = item.find("version");
    if (given == item.end()) return false;
    bool integer = given->is_number_integer() &&
                   (!given->is_number_unsigned() || given->get<uint64_t>() <= uint64_t{INT64_MAX});
    if (!integer) throw WrongForm{"a version that is no integer"};
    version = given->get<int64_t>();
    return true;
}

json PositionJson(DocumentPosition position) {
    return {{"line", position.Line}, {"character", position.Character}};
}

// A document may hold a finding a line: what an editor can show is listed,
// and the server's memory stays a small multiple of the document's.
constexpr size_t kMaxFindings = 1000;
constexpr size_t kMaxSymbols = 10000;

// What a check of one document collects.
struct CheckRun {
    const Server* Host;
    const std::string* Uri;
    Document* Doc;
    std::string FileName;
    size_t Findings = 0;  // those past kMaxFindings counted only
};

json RangeJson(const SjisDocument& text, PositionEncoding encoding, uint64_t start, uint64_t end) {
    return {{"start", PositionJson(PositionOfSjis(text, start, encoding))},
            {"end", PositionJson(PositionOfSjis(text, end, encoding))}};
}

json SjisRangeJson(const CheckRun& run, const TextRange& range) {
    return RangeJson(run.Doc->Text, run.Host->Encoding, range.Start.Offset, range.End.Offset);
}

int SeverityNumber(Severity severity) {
    return severity == Severity::Error ? 1 : severity == Severity::Warning ? 2 : 3;
}

// A text for a title, a long one cut at a character's start; the quoting
// shows line ends and tabs as escapes.
std::string Shown(std::string_view text) {
    constexpr size_t kMaxShownBytes = 40;
    size_t cut = std::min(text.size(), kMaxShownBytes);
    while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    std::string shown(text.substr(0, cut));
    return cut < text.size() ? shown + "..." : shown;
}

std::string FixTitle(const Server& server, const SjisDocument& text, const Fix& fix, const std::string& bytes) {
    size_t start = Utf8OffsetOfSjis(text, fix.Range.Start.Offset);
    size_t end = Utf8OffsetOfSjis(text, fix.Range.End.Offset);
    std::string_view old = std::string_view(text.Utf8).substr(start, end > start ? end - start : 0);
    Finding said{};
    said.What = bytes.empty() ? Message::LspFixDelete : old.empty() ? Message::LspFixInsert : Message::LspFixReplace;
    said.Value.Assign(Shown(bytes.empty() ? old : std::string_view(bytes)));
    said.ValueForm = TextForm::Utf8;
    return Say(server, said);
}

void TakeFinding(void* context, const Finding& finding) {
    CheckRun& run = *static_cast<CheckRun*>(context);
    if (++run.Findings > kMaxFindings) return;
    MessageStyle style = StyleOf(*run.Host, run.FileName);
    std::string message;
    WriteFindingMessage({AppendText, &message}, finding, style);
    json diagnostic = {{"range", SjisRangeJson(run, finding.Range)},
                       {"severity", SeverityNumber(SeverityOf(finding.What))},
                       {"code", CodeOf(finding.What)},
                       {"source", kSource},
                       {"message", message}};
    if (finding.NoteCount > 0) {
        json related = json::array();
        for (size_t i = 0; i < finding.NoteCount; ++i) {
            std::string note;
            WriteNoteMessage({AppendText, &note}, finding, finding.Notes[i], style);
            related.push_back({{"location", {{"uri", *run.Uri}, {"range", SjisRangeJson(run, finding.Notes[i].Range)}}},
                               {"message", note}});
        }
        diagnostic["relatedInformation"] = related;
    }
    json fixes = json::array();
    for (size_t i = 0; i < finding.FixCount; ++i) {
        const Fix& fix = finding.Fixes[i];
        std::string bytes = Utf8FromSjis(fix.Bytes.View(), ShowConverter(*run.Host));
        fixes.push_back({{"title", FixTitle(*run.Host, run.Doc->Text, fix, bytes)},
                         {"edits", json::array({{{"range", SjisRangeJson(run, fix.Range)}, {"newText", bytes}}})}});
    }
    run.Doc->Diagnostics.push_back(diagnostic);
    run.Doc->Fixes.push_back(fixes);
}

void TakeEntry(void* context, const EntrySpan& entry) {
    CheckRun& run = *static_cast<CheckRun*>(context);
    run.Doc->EntryStarts.push_back(entry.Start.Offset);
    if (run.Doc->Symbols.size() < kMaxSymbols) {
        run.Doc->Symbols.push_back({entry.Start.Offset, entry.End.Offset, std::string(entry.Text.View())});
    }
}

json Symbols(const Server& server, const Document& doc) {
    json symbols = json::array();
    for (size_t i = 0; i < doc.Symbols.size(); ++i) {
        const EntrySymbol& entry = doc.Symbols[i];
        std::string name = Utf8FromSjis(entry.Text, ShowConverter(server));
        Finding said{};
        said.What = Message::LspEntry;
        said.EntryNo = static_cast<int64_t>(i) + 1;
        std::string detail = Say(server, said);
        // Editors refuse a symbol without a name.
        if (name.find_first_not_of(" \t") == std::string::npos) name = detail;
        json range = RangeJson(doc.Text, server.Encoding, entry.Start, entry.End);
        symbols.push_back({{"name", name}, {"detail", detail}, {"kind", 23}, {"range", range}, {"selectionRange", range}});
    }
    return symbols;
}

void AppendToLastMessage(json& diagnostics, const std::string& text) {
    json& last = diagnostics.back()["message"];
    last = last.get<std::string>() + text;
}

// VS Code writes Shift-JIS through the iconv-lite library's table, which is
// code page 932 but for these: it has no form for the characters that code
// page 932 writes as a look-alike (LookAlikeOf), nor for the user-defined
// characters, and it writes U+0080 as the byte 80.
constexpr uint32_t kFirstUserDefined = 0xE000, kLastUserDefined = 0xE757;

bool IsUserDefined(uint32_t codePoint) {
    return codePoint >= kFirstUserDefined && codePoint <= kLastUserDefined;
}

uint16_t IconvLiteForm(uint32_t codePoint) {
    if (codePoint == 0x80) return 0x80;
    return LookAlikeOf(codePoint) || IsUserDefined(codePoint) ? kNoSjisForm : 0;
}

// What is said of a character the file cannot hold as it is; where the
// writer has a look-alike for it, that is its other text, the fix's.
Finding TextProblemFinding(const Server& server, const TextProblem& problem, std::string_view character) {
    Finding said{};
    said.What = problem.Replacement ? Message::ReplacementCharacter : Message::NotShiftJis;
    said.Value.Assign(character);
    said.ValueForm = TextForm::Utf8;
    said.Numbers[0] = problem.CodePoint;
    if (!server.IconvLiteWriter || problem.Replacement) return said;
    uint32_t lookAlike = LookAlikeOf(problem.CodePoint);
    if (lookAlike) {
        said.What = Message::NotShiftJisLookAlike;
        said.Numbers[1] = lookAlike;
        char written[4];
        said.Other.Assign(std::string_view(written, PutUtf8(written, lookAlike)));
    } else if (IsUserDefined(problem.CodePoint)) {
        said.What = Message::NotShiftJisUserDefined;
    }
    return said;
}

// The characters the file cannot hold as they are, listed first.
void AddTextProblems(const CheckRun& run) {
    Document& doc = *run.Doc;
    json problems = json::array();
    std::vector<json> fixes;
    for (const TextProblem& problem : doc.Text.Problems) {
        json range = {{"start", PositionJson(PositionOfUtf8(doc.Text, problem.Utf8Start, run.Host->Encoding))},
                      {"end", PositionJson(PositionOfUtf8(doc.Text, problem.Utf8End, run.Host->Encoding))}};
        std::string character = doc.Text.Utf8.substr(problem.Utf8Start, problem.Utf8End - problem.Utf8Start);
        Finding said = TextProblemFinding(*run.Host, problem, character);
        problems.push_back({{"range", range},
                            {"severity", SeverityNumber(SeverityOf(said.What))},
                            {"code", CodeOf(said.What)},
                            {"source", kSource},
                            {"message", Say(*run.Host, said)}});
        json fix = json::array();
        if (said.What == Message::NotShiftJisLookAlike) {
            std::string written(said.Other.View());
            Finding title{};
            title.What = Message::LspFixReplace;
            title.Value.Assign(written);
            title.ValueForm = TextForm::Utf8;
            fix.push_back({{"title", Say(*run.Host, title)}, {"edits", json::array({{{"range", range}, {"newText", written}}})}});
        }
        fixes.push_back(fix);
    }
    size_t untold = doc.Text.ProblemCount - doc.Text.Problems.size();
    if (untold > 0) AppendToLastMessage(problems, Say(*run.Host, Message::LspMoreCharacters, static_cast<int64_t>(untold)));
    doc.Diagnostics.insert(doc.Diagnostics.begin(), problems.begin(), problems.end());
    doc.Fixes.insert(doc.Fixes.begin(), fixes.begin(), fixes.end());
}

bool Publish(const Server& server, const std::string& uri, const Document& doc) {
    json params = {{"uri", uri}, {"diagnostics", doc.Diagnostics}};
    if (doc.HasVersion) params["version"] = doc.Version;
    return Send(server, {{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"}, {"params", params}});
}

bool CheckAndPublish(const Server& server, const std::string& uri, Document& doc) {
    doc.Diagnostics = json::array();
    doc.Fixes.clear();
    doc.EntryStarts.clear();
    doc.Symbols.clear();
    CheckRun run{&server, &uri, &doc, FileNameOf(uri)};
    DefCheckOutput output;
    output.Findings = {TakeFinding, &run};
    output.EntryRead = TakeEntry;
    output.Context = &run;
    // The size of the bytes tells only what a Ctrl-Z leaves unread: without
    // one, the check's reading is the first time over the text.
    if (doc.Text.Utf8.find(kCtrlZ) != std::string::npos) FinishSjisDocument(doc.Text);
    SjisReader reader{&doc.Text};
    CheckDefFrom({ReadSjis, &reader}, IsMade(doc.Text) ? static_cast<int64_t>(SjisSizeOf(doc.Text)) : -1, output);
    FinishSjisDocument(doc.Text);
    if (run.Findings > kMaxFindings) {
        AppendToLastMessage(doc.Diagnostics, Say(*run.Host, Message::LspMoreFindings, static_cast<int64_t>(run.Findings - kMaxFindings)));
    }
    AddTextProblems(run);
    if (doc.EntryStarts.size() > kMaxSymbols && !doc.SymbolsCutTold) {
        Log(server, "only the first " + std::to_string(kMaxSymbols) + " entries are listed as symbols in ", uri);
        doc.SymbolsCutTold = true;
    }
    return Publish(server, uri, doc);
}

size_t SjisFromUtf8(const char* utf8, size_t size, char* out, size_t room) {
    size_t made = OsUtf8ToSjis(utf8, size, out, room);
    return made == kOsNoConversion ? 0 : made;
}

void SetText(Server& server, Document& doc, std::string utf8) {
    StartSjisDocument(std::move(utf8), server.Table, doc.Text);
}

// A document's text taken out of the message, not copied.
std::string TakeText(json& text) {
    if (!text.is_string()) return text.get<std::string>();  // throws
    return std::move(text.get_ref<std::string&>());
}

bool SameOrBefore(const json& a, const json& b) {
    DocumentPosition x = PositionOf(a), y = PositionOf(b);
    return x.Line < y.Line || (x.Line == y.Line && x.Character <= y.Character);
}

bool Overlaps(const json& range, const json& other) {
    return SameOrBefore(range.at("start"), other.at("end")) && SameOrBefore(other.at("start"), range.at("end"));
}

// The text with a CR before each LF that has none, as the whole-text edit
// that makes it.
json CrLfEdit(const Server& server, const SjisDocument& text) {
    std::string converted;
    converted.reserve(text.Utf8.size() + text.Utf8.size() / 16);
    for (size_t at = 0; at < text.Utf8.size(); ++at) {
        if (text.Utf8[at] == kLineFeed && (at == 0 || text.Utf8[at - 1] != kCarriageReturn)) converted.push_back(kCarriageReturn);
        converted.push_back(text.Utf8[at]);
    }
    json end = PositionJson(PositionOfUtf8(text, text.Utf8.size(), server.Encoding));
    return json::array({{{"range", {{"start", PositionJson({0, 0})}, {"end", end}}}, {"newText", converted}}});
}

// The line ends converted, a fix of the whole text for the line-end
// findings under the range. VS Code (the client that writes through
// iconv-lite) keeps one kind of line end a document, which an edit cannot
// change: its extension's command converts them there.
json ConvertLineEndsAction(const Server& server, const Document& doc, const std::string& uri, const json& diagnostics) {
    std::string title = Say(server, Message::LspConvertLineEnds);
    json action = {{"title", title}, {"kind", "quickfix"}, {"isPreferred", true}, {"diagnostics", diagnostics}};
    if (server.IconvLiteWriter) {
        action["command"] = {{"title", title}, {"command", kConvertCommand}, {"arguments", json::array({uri})}};
    } else {
        action["edit"] = {{"changes", {{uri, CrLfEdit(server, doc.Text)}}}};
    }
    return action;
}

json CodeActions(const Server& server, const Document& doc, const std::string& uri, const json& range) {
    json actions = json::array();
    json lineEndFindings = json::array();
    for (size_t i = 0; i < doc.Fixes.size(); ++i) {
        const json& diagnostic = doc.Diagnostics[i];
        if (!Overlaps(diagnostic.at("range"), range)) continue;
        const json& fixes = doc.Fixes[i];
        for (const json& fix : fixes) {
            actions.push_back({{"title", fix.at("title")},
                               {"kind", "quickfix"},
                               {"isPreferred", fixes.size() == 1},
                               {"diagnostics", json::array({diagnostic})},
                               {"edit", {{"changes", {{uri, fix.at("edits")}}}}}});
        }
        const auto& code = diagnostic.at("code");
        bool lineEnds = code == "lf-line-end" || code == "lf-line-ends" || code == "mixed-line-ends";
        if (lineEnds) lineEndFindings.push_back(diagnostic);
    }
    if (!lineEndFindings.empty()) actions.push_back(ConvertLineEndsAction(server, doc, uri, lineEndFindings));
    return actions;
}

// "Fix all" (source.fixAll) makes the edits defcheck --fix makes, as one
// edit of the part of the text they change. Offered where the client asks
// for source actions, and not where some character has no Shift-JIS form:
// mending would write it as "?".
bool WantsFixAll(const json& params) {
    if (!params.contains("context") || !params["context"].contains("only")) return false;
    for (const json& kind : params["context"]["only"]) {
        if (kind == "source" || kind == "source.fixAll") return true;
    }
    return false;
}

void AddFixAll(const Server& server, const Document& doc, const std::string& uri, json& actions) {
    if (doc.Text.ProblemCount > 0 || !IsMade(doc.Text)) return;
    std::string sjis = SjisBytes(doc.Text, 0, SjisSizeOf(doc.Text));
    MendResult mended = MendDef(sjis, nullptr);
    if (!mended.Refusals.empty() || mended.Text == sjis) return;
    const std::string& before = doc.Text.Utf8;
    std::string after = Utf8FromSjis(mended.Text, ShowConverter(server));
    size_t head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
    while (head > 0 && (static_cast<unsigned char>(before[head]) & 0xC0) == 0x80) --head;
    size_t tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) ++tail;
    while (tail > 0 && (static_cast<unsigned char>(before[before.size() - tail]) & 0xC0) == 0x80) --tail;
    json range = {{"start", PositionJson(PositionOfUtf8(doc.Text, head, server.Encoding))},
                  {"end", PositionJson(PositionOfUtf8(doc.Text, before.size() - tail, server.Encoding))}};
    std::string newText = after.substr(head, after.size() - tail - head);
    actions.push_back({{"title", Say(server, Message::LspFixAll)},
                       {"kind", "source.fixAll"},
                       {"edit", {{"changes", {{uri, json::array({{{"range", range}, {"newText", newText}}})}}}}}});
}

// The value line under the position: its entry, field and what def2cfg
// stores from it; null elsewhere.
json Hover(const Server& server, const Document& doc, const json& position) {
    const SjisDocument& text = doc.Text;
    size_t utf8 = Utf8OffsetOf(text, PositionOf(position), server.Encoding);
    uint64_t sjis = SjisOffsetOfUtf8(text, utf8);
    auto after = std::upper_bound(doc.EntryStarts.begin(), doc.EntryStarts.end(), sjis);
    if (after == doc.EntryStarts.begin()) return nullptr;
    uint64_t start = *(after - 1);
    auto entryNo = static_cast<int64_t>(after - doc.EntryStarts.begin());
    // The entry's lines up to the end of the one under the position, as
    // def2cfg ends lines: at a CR, with an LF right after it.
    size_t lineEnd = text.Utf8.find(kCarriageReturn, utf8);
    lineEnd = lineEnd == std::string::npos ? text.Utf8.size() : lineEnd + 1;
    if (lineEnd < text.Utf8.size() && text.Utf8[lineEnd] == kLineFeed) ++lineEnd;
    std::string lines = SjisBytes(text, start, SjisOffsetOfUtf8(text, lineEnd));
    ValueAt value;
    if (!FindValueAt(lines, 0, sjis - start, value)) return nullptr;
    return {{"contents", {{"kind", "plaintext"}, {"value", Say(server, DescribeValue(entryNo, value))}}},
            {"range", RangeJson(text, server.Encoding, start + value.Start, start + value.End)}};
}

json Capabilities(const Server& server) {
    return {{"positionEncoding", server.Encoding == PositionEncoding::Utf8 ? "utf-8" : "utf-16"},
            {"textDocumentSync", {{"openClose", true}, {"change", 1}, {"save", {{"includeText", true}}}}},
            {"codeActionProvider", {{"codeActionKinds", json::array({"quickfix", "source.fixAll"})}}},
            {"documentSymbolProvider", true},
            {"hoverProvider", true}};
}

void ChooseEncoding(Server& server, const json& params) {
    const json* encodings = &params;
    for (const char* key : {"capabilities", "general", "positionEncodings"}) {
        if (!encodings->is_object() || !encodings->contains(key)) return;
        encodings = &(*encodings)[key];
    }
    if (!encodings->is_array()) return;
    for (const json& offered : *encodings) {
        if (offered == "utf-8") server.Encoding = PositionEncoding::Utf8;
    }
}

// The client's locale ("ja", "ja-JP" for Japanese, any other for English)
// wins over the user's language.
void ChooseLanguage(Server& server, const json& params) {
    if (!params.is_object()) return;
    auto locale = params.find("locale");
    if (locale == params.end() || !locale->is_string()) return;
    server.Lang = locale->get_ref<const std::string&>().rfind("ja", 0) == 0 ? Language::Japanese : Language::English;
}

// The client says it writes files through iconv-lite, as VS Code does:
// {"initializationOptions": {"shiftJisWriter": "iconv-lite"}}.
void ChooseWriter(Server& server, const json& params) {
    if (!params.is_object() || !params.contains("initializationOptions")) return;
    const json& options = params["initializationOptions"];
    if (!options.is_object()) return;
    auto writer = options.find("shiftJisWriter");
    if (writer == options.end() || !writer->is_string() || *writer != "iconv-lite") return;
    server.IconvLiteWriter = true;
    StartSjisTable(server.Table, server.Table.Convert, IconvLiteForm);
}

Document* Find(Server& server, const std::string& uri) {
    auto found = server.Documents.find(uri);
    if (found == server.Documents.end()) {
        Log(server, "no open document ", uri);
        return nullptr;
    }
    return &found->second;
}

// A request's result; throws a json exception on parameters of the wrong
// shape, and sets code for a method it does not know.
json Answer(Server& server, const std::string& method, const json& params, int& code) {
    if (method == "initialize") {
        ChooseEncoding(server, params);
        ChooseLanguage(server, params);
        ChooseWriter(server, params);
        server.Initialized = true;
        return {{"capabilities", Capabilities(server)}, {"serverInfo", {{"name", "defcheck"}, {"version", "1.0.0"}}}};
    }
    if (method == "shutdown") {
        server.ShutDown = true;
        return nullptr;
    }
    if (method == "textDocument/codeAction") {
        std::string uri = params.at("textDocument").at("uri");
        const json& range = params.at("range");
        Document* doc = Find(server, uri);
        json actions = doc ? CodeActions(server, *doc, uri, range) : json::array();
        if (doc && WantsFixAll(params)) AddFixAll(server, *doc, uri, actions);
        return actions;
    }
    if (method == "textDocument/documentSymbol") {
        Document* doc = Find(server, params.at("textDocument").at("uri"));
        return doc ? Symbols(server, *doc) : json::array();
    }
    if (method == "textDocument/hover") {
        Document* doc = Find(server, params.at("textDocument").at("uri"));
        return doc ? Hover(server, *doc, params.at("position")) : json();
    }
    code = kMethodNotFound;
    return nullptr;
}

// One change made on the text the changes before it left: a whole text,
// or a range's; the index is made when the first range comes.
void ApplyChange(const Server& server, std::string& text, LineIndex& index, bool& indexed, json& change) {
    std::string changed = TakeText(change.at("text"));
    if (!change.contains("range")) {
        text = std::move(changed);
        indexed = false;
        return;
    }
    const json& range = change.at("range");
    DocumentPosition from = PositionOf(range.at("start")), to = PositionOf(range.at("end"));
    if (!indexed) StartLineIndex(text, index);
    indexed = true;
    size_t start = Utf8OffsetIn(text, index, from, server.Encoding);
    size_t end = std::max(start, Utf8OffsetIn(text, index, to, server.Encoding));
    EditText(text, index, start, end, changed);
}

// The changes made in order, each range at a cost of what it touches; on
// a change of the wrong form the document keeps those before it.
void ApplyChanges(Server& server, Document& doc, json& changes) {
    std::string text = std::move(doc.Text.Utf8);
    LineIndex index;
    bool indexed = false;
    try {
        for (json& change : changes) ApplyChange(server, text, index, indexed, change);
    } catch (...) {
        SetText(server, doc, std::move(text));
        throw;
    }
    SetText(server, doc, std::move(text));
}

// false when the client no longer takes messages.
bool Notice(Server& server, const std::string& method, json& params) {
    if (method == "textDocument/didOpen") {
        json& item = params.at("textDocument");
        std::string uri = item.at("uri");
        // The text before the document: a didOpen without one opens none.
        std::string text = TakeText(item.at("text"));
        int64_t version = 0;
        bool hasVersion = VersionOf(item, version);
        Document& doc = server.Documents[uri] = Document{};
        doc.Version = version;
        doc.HasVersion = hasVersion;
        SetText(server, doc, std::move(text));
        return CheckAndPublish(server, uri, doc);
    }
    if (method == "textDocument/didChange") {
        std::string uri = params.at("textDocument").at("uri");
        Document* doc = Find(server, uri);
        if (!doc) return true;
        int64_t version = 0;
        bool hasVersion = VersionOf(params.at("textDocument"), version);
        json& changes = params.at("contentChanges");
        if (!changes.is_array()) throw WrongForm{"contentChanges that are no array"};
        ApplyChanges(server, *doc, changes);
        doc->Version = version;
        doc->HasVersion = hasVersion;
        return CheckAndPublish(server, uri, *doc);
    }
    if (method == "textDocument/didSave") {
        std::string uri = params.at("textDocument").at("uri");
        Document* doc = Find(server, uri);
        if (!doc) return true;
        if (params.contains("text")) SetText(server, *doc, TakeText(params.at("text")));
        return CheckAndPublish(server, uri, *doc);
    }
    if (method == "textDocument/didClose") {
        std::string uri = params.at("textDocument").at("uri");
        if (!server.Documents.erase(uri)) Log(server, "no open document ", uri);
        Document closed;
        return Publish(server, uri, closed);
    }
    return true;
}

bool IsValidId(const json& id) {
    return id.is_string() || id.is_number_integer() || id.is_number_unsigned();
}

enum class Outcome { GoOn, Exit, OutputBroken };

Outcome HandleRequest(Server& server, const json& id, const std::string& method, const json& params) {
    bool sent;
    if (server.ShutDown) sent = SendError(server, id, kInvalidRequest, "the server is shut down");
    else if (!server.Initialized && method != "initialize") sent = SendError(server, id, kServerNotInitialized, "not initialized");
    else if (server.Initialized && method == "initialize") sent = SendError(server, id, kInvalidRequest, "already initialized");
    else {
        int code = 0;
        json result;
        try {
            result = Answer(server, method, params, code);
        } catch (const json::exception& problem) {
            code = kInvalidParams;
            Log(server, method, std::string(": parameters of the wrong form: ") + problem.what());
        } catch (const WrongForm& wrong) {
            code = kInvalidParams;
            Log(server, method, std::string(": ") + wrong.What);
        }
        if (code == kMethodNotFound) sent = SendError(server, id, code, "no such method: " + method);
        else if (code) sent = SendError(server, id, code, "invalid parameters");
        else sent = SendResult(server, id, result);
    }
    return sent ? Outcome::GoOn : Outcome::OutputBroken;
}

Outcome HandleNotification(Server& server, const std::string& method, json& params) {
    if (!server.Initialized || server.ShutDown) return Outcome::GoOn;
    try {
        if (!Notice(server, method, params)) return Outcome::OutputBroken;
    } catch (const json::exception& problem) {
        Log(server, method, std::string(": parameters of the wrong form: ") + problem.what());
    } catch (const WrongForm& wrong) {
        Log(server, method, std::string(": ") + wrong.What);
    }
    return Outcome::GoOn;
}

// The body is let go once read: a document's text is held once, in its
// Document.
Outcome Handle(Server& server, std::string& body) {
    json message = ParseMessage(body);
    std::string().swap(body);
    if (message.is_discarded()) {
        Log(server, "a message that is no JSON");
        return SendError(server, nullptr, kParseError, "the message is no JSON") ? Outcome::GoOn : Outcome::OutputBroken;
    }
    bool hasId = message.is_object() && message.contains("id");
    bool request = message.is_object() && message.contains("method") && message["method"].is_string() &&
                   (!hasId || IsValidId(message["id"]));
    if (!request) {
        // A response to a request of ours: this server sends none.
        if (hasId && !message.contains("method") && (message.contains("result") || message.contains("error"))) {
            return Outcome::GoOn;
        }
        json id = hasId && IsValidId(message["id"]) ? message["id"] : json();
        return SendError(server, id, kInvalidRequest, "no request") ? Outcome::GoOn : Outcome::OutputBroken;
    }
    std::string method = message["method"];
    json params = message.contains("params") ? std::move(message["params"]) : json::object();
    if (hasId) return HandleRequest(server, message["id"], method, params);
    if (method == "exit") return Outcome::Exit;
    return HandleNotification(server, method, params);
}

int64_t ReadStandardInput(void*, char* buffer, size_t size) {
    OsResult got = OsRead(OsStandardInput(), buffer, size);
    return got.Error ? -1 : got.Value;
}

bool WriteStandardOutput(void*, std::string_view frame) {
    return OsWriteAll(OsStandardOutput(), frame.data(), frame.size()) == 0;
}

void WriteStandardError(void*, std::string_view line) {
    OsWriteAll(OsStandardError(), line.data(), line.size());
}

}  // namespace

int RunLanguageSession(const SessionIo& io, bool conversion, Language lang) {
    Server server;
    server.Io = io;
    server.Lang = lang;
    server.Conversion = conversion;
    StartSjisTable(server.Table, conversion ? SjisFromUtf8 : nullptr);
    FrameReader reader;
    reader.Source = io.Input;
    std::string body;
    for (;;) {
        FrameStatus status = ReadFrame(reader, body);
        if (status == FrameStatus::EndOfInput) return server.ShutDown ? 0 : 1;
        if (status != FrameStatus::Message) {
            Log(server, FrameProblemText(status), "; the server ends");
            return 1;
        }
        Outcome outcome = Handle(server, body);
        if (outcome == Outcome::Exit) return server.ShutDown ? 0 : 1;
        if (outcome == Outcome::OutputBroken) {
            Log(server, "standard output is broken; the server ends");
            return 1;
        }
    }
}

int RunLanguageServer(Language lang) {
    SessionIo io{{ReadStandardInput, nullptr}, {WriteStandardOutput, nullptr}, {WriteStandardError, nullptr}};
    OsWidenPipe(OsStandardInput());
    bool conversion = OsStartSjisConversion();
    if (!conversion) {
        WriteStandardError(nullptr, "defcheck: no Shift-JIS conversion at hand: only ASCII texts are checked as they are\n");
    }
    return RunLanguageSession(io, conversion, lang);
}

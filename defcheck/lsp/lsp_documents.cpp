#include "lsp_session.h"

#include "text_rules.h"

#include <algorithm>

namespace {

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

// What a check of one document collects.
struct CheckRun {
    Document* Doc;
    size_t Findings = 0;  // those past kMaxFindings counted only
};

void TakeFinding(void* context, const Finding& finding) {
    CheckRun& run = *static_cast<CheckRun*>(context);
    if (++run.Findings > kMaxFindings) return;
    run.Doc->Findings.push_back(finding);
}

void TakeEntry(void* context, const EntrySpan& entry) {
    CheckRun& run = *static_cast<CheckRun*>(context);
    run.Doc->EntryStarts.push_back(entry.Start.Offset);
    if (run.Doc->Symbols.size() < kMaxSymbols) {
        run.Doc->Symbols.push_back({entry.Start.Offset, entry.End.Offset, std::string(entry.Text)});
    }
}

bool CheckAndPublish(const Server& server, const std::string& uri, Document& doc) {
    doc.Findings.clear();
    doc.EntryStarts.clear();
    doc.Symbols.clear();
    doc.FileName = FileNameOf(uri);
    CheckRun run{&doc};
    DefCheckOutput output;
    output.Findings = {TakeFinding, &run};
    output.EntryRead = TakeEntry;
    output.Context = &run;
    // The size of the bytes tells only what a Ctrl-Z leaves unread: without
    // one, the check's reading is the first time over the text.
    if (doc.Text.Utf8.find(kCtrlZ) != std::string::npos) FinishSjisDocument(doc.Text);
    SjisReader reader{&doc.Text};
    CheckDefFrom(*server.CheckRoom, {ReadSjis, &reader}, IsMade(doc.Text) ? static_cast<int64_t>(SjisSizeOf(doc.Text)) : -1, output);
    FinishSjisDocument(doc.Text);
    if (run.Findings > kMaxFindings) {
        doc.Findings.push_back(UntoldFinding(Message::LspMoreFindings, doc.Findings.back().Range, run.Findings - kMaxFindings));
    }
    AddCharacterFindings(server, doc);
    if (doc.EntryStarts.size() > kMaxSymbols && !doc.SymbolsCutTold) {
        Log(server, "only the first " + std::to_string(kMaxSymbols) + " entries are listed as symbols in ", uri);
        doc.SymbolsCutTold = true;
    }
    return Publish(server, uri, doc);
}

void SetText(Server& server, Document& doc, std::string utf8) {
    StartSjisDocument(std::move(utf8), server.Table, doc.Text);
}

// A document's text taken out of the message, not copied.
std::string TakeText(json& text) {
    if (!text.is_string()) return text.get<std::string>();  // throws
    return std::move(text.get_ref<std::string&>());
}

bool Before(DocumentPosition a, DocumentPosition b) {
    return a.Line < b.Line || (a.Line == b.Line && a.Character < b.Character);
}

// Every change of the list is of the right form before any is made, so
// that a list is made whole or not at all: an object with a text, and a
// range whose start is not after its end where it has one.
void CheckChanges(const json& changes) {
    if (!changes.is_array()) throw WrongForm{"contentChanges that are no array"};
    for (const json& change : changes) {
        if (!change.is_object() || !change.contains("text") || !change["text"].is_string()) {
            throw WrongForm{"a change that is no object with a text (-32602): none of the changes is made"};
        }
        if (!change.contains("range")) continue;
        const json& range = change["range"];
        if (!range.is_object()) throw WrongForm{"a change whose range is no object (-32602): none of the changes is made"};
        DocumentPosition from = PositionOf(range.at("start")), to = PositionOf(range.at("end"));
        if (Before(to, from)) throw WrongForm{"a range whose start is after its end (-32602): none of the changes is made"};
    }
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

// The changes made in order, each range at a cost of what it touches; a
// list with a change of the wrong form changes nothing.
void ApplyChanges(Server& server, Document& doc, json& changes) {
    CheckChanges(changes);
    std::string text = std::move(doc.Text.Utf8);
    LineIndex index;
    bool indexed = false;
    for (json& change : changes) ApplyChange(server, text, index, indexed, change);
    SetText(server, doc, std::move(text));
}

}  // namespace

Document* Find(Server& server, const std::string& uri) {
    auto found = server.Documents.find(uri);
    if (found == server.Documents.end()) {
        Log(server, "no open document ", uri);
        return nullptr;
    }
    return &found->second;
}

bool DidOpen(Server& server, json& params) {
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

bool DidChange(Server& server, json& params) {
    std::string uri = params.at("textDocument").at("uri");
    Document* doc = Find(server, uri);
    if (!doc) return true;
    int64_t version = 0;
    bool hasVersion = VersionOf(params.at("textDocument"), version);
    ApplyChanges(server, *doc, params.at("contentChanges"));
    doc->Version = version;
    doc->HasVersion = hasVersion;
    return CheckAndPublish(server, uri, *doc);
}

bool DidSave(Server& server, json& params) {
    std::string uri = params.at("textDocument").at("uri");
    Document* doc = Find(server, uri);
    if (!doc) return true;
    if (params.contains("text")) SetText(server, *doc, TakeText(params.at("text")));
    return CheckAndPublish(server, uri, *doc);
}

bool DidClose(Server& server, json& params) {
    std::string uri = params.at("textDocument").at("uri");
    if (!server.Documents.erase(uri)) Log(server, "no open document ", uri);
    Document closed;
    return Publish(server, uri, closed);
}

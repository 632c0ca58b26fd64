#include "lsp_session.h"

#include "lsp_hover.h"
#include "mend.h"
#include "text_rules.h"

#include <algorithm>

namespace {

constexpr std::string_view kConvertCommand = "pelodrin.convertToCrLf";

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
    std::string_view utf8 = text.Utf8;
    std::string converted;
    converted.reserve(utf8.size() + utf8.size() / 16);
    size_t copied = 0;
    for (size_t at = NextLoneLineFeed(utf8, 0, utf8.size()); at != kNoPlace; at = NextLoneLineFeed(utf8, at + 1, utf8.size())) {
        converted.append(utf8.substr(copied, at - copied));
        converted.push_back(kCarriageReturn);
        copied = at;
    }
    converted.append(utf8.substr(copied));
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
    head = Utf8CharacterStart(before, head);
    size_t tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) ++tail;
    while (tail > 0 && IsUtf8Continuation(before[before.size() - tail])) --tail;
    json range = {{"start", PositionJson(PositionOfUtf8(doc.Text, head, server.Encoding))},
                  {"end", PositionJson(PositionOfUtf8(doc.Text, before.size() - tail, server.Encoding))}};
    std::string newText = after.substr(head, after.size() - tail - head);
    actions.push_back({{"title", Say(server, Message::LspFixAll)},
                       {"kind", "source.fixAll"},
                       {"edit", {{"changes", {{uri, json::array({{{"range", range}, {"newText", newText}}})}}}}}});
}

}  // namespace

json CodeActions(const Server& server, const Document& doc, const std::string& uri, const json& params) {
    const json& range = params.at("range");
    json actions = json::array();
    json lineEndFindings = json::array();
    for (const Finding& finding : doc.Findings) {
        if (!Overlaps(RangeOf(server, doc, finding.Range), range)) continue;
        if (finding.FixCount == 0) continue;
        json diagnostic = DiagnosticOf(server, uri, doc, finding);
        for (size_t f = 0; f < finding.FixCount; ++f) {
            const Fix& made = finding.Fixes[f];
            // Of the whole-file edits, an editor makes the line ends CR LF;
            // the conversion from UTF-8 is the editor's own (its encoding).
            if (made.Applies == Applicability::WholeFile) {
                if (made.Edit == WholeFileEdit::CrLf) lineEndFindings.push_back(diagnostic);
                continue;
            }
            json fix = FixJson(server, doc, made);
            actions.push_back({{"title", fix.at("title")},
                               {"kind", "quickfix"},
                               {"isPreferred", finding.FixCount == 1},
                               {"diagnostics", json::array({diagnostic})},
                               {"edit", {{"changes", {{uri, fix.at("edits")}}}}}});
        }
    }
    if (!lineEndFindings.empty()) actions.push_back(ConvertLineEndsAction(server, doc, uri, lineEndFindings));
    if (WantsFixAll(params)) AddFixAll(server, doc, uri, actions);
    return actions;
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
    size_t lineEnd = DefLineAt(text.Utf8, utf8).Next;
    std::string lines = SjisBytes(text, start, SjisOffsetOfUtf8(text, lineEnd));
    ValueAt value;
    if (!FindValueAt(lines, 0, sjis - start, value)) return nullptr;
    return {{"contents", {{"kind", "plaintext"}, {"value", Say(server, DescribeValue(entryNo, value))}}},
            {"range", RangeJson(text, server.Encoding, start + value.Start, start + value.End)}};
}

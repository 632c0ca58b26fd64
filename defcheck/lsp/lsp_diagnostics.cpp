#include "lsp_session.h"

#include "def_format.h"
#include "finding_words.h"
#include "text_rules.h"

#include <algorithm>

json RangeJson(const SjisDocument& text, PositionEncoding encoding, uint64_t start, uint64_t end) {
    DocumentRange range = RangeOfSjis(text, start, end, encoding);
    return {{"start", PositionJson(range.Start)}, {"end", PositionJson(range.End)}};
}

json RangeOf(const Server& server, const Document& doc, const FileRange& range) {
    return RangeJson(doc.Text, server.Encoding, range.Start.Offset, range.End.Offset);
}

namespace {

constexpr std::string_view kSource = "defcheck";

int SeverityNumber(Severity severity) {
    return severity == Severity::Error ? 1 : severity == Severity::Warning ? 2 : 3;
}

// A text for a title, a long one cut at a character's start; the quoting
// shows line ends and tabs as escapes.
std::string Shown(std::string_view text) {
    constexpr size_t kMaxShownBytes = 40;
    size_t cut = std::min(text.size(), kMaxShownBytes);
    cut = Utf8CharacterStart(text, cut);
    std::string shown(text.substr(0, cut));
    return cut < text.size() ? shown + "..." : shown;
}

std::string FixTitle(const Server& server, const SjisDocument& text, const Fix& fix, const std::string& bytes) {
    size_t start = Utf8OffsetOfSjis(text, fix.Range.Start.Offset);
    size_t end = Utf8OffsetOfSjis(text, fix.Range.End.Offset);
    std::string_view old = std::string_view(text.Utf8).substr(start, end > start ? end - start : 0);
    std::string title;
    WriteEditTitle(StringOut(title), !old.empty(), Shown(old), Shown(bytes), TextForm::Utf8, StyleOf(server));
    return title;
}

// VS Code writes Shift-JIS through the iconv-lite library's table, which is
// code page 932 but for these: it has no form for the characters that code
// page 932 writes as a look-alike (LookAlikeOf), nor for the user-defined
// characters, and it writes U+0080 as the byte 80.
constexpr uint32_t kFirstUserDefined = 0xE000, kLastUserDefined = 0xE757;

bool IsUserDefined(uint32_t codePoint) {
    return codePoint >= kFirstUserDefined && codePoint <= kLastUserDefined;
}

// What is said of a character the file cannot hold as it is, at its
// place; where the writer has a look-alike for it, that is its other text,
// and writing it the fix.
Finding CharacterFinding(const Server& server, const SjisDocument& text, const TextProblem& problem) {
    Finding said{};
    said.What = problem.Replacement ? Message::ReplacementCharacter : Message::NotShiftJis;
    said.Range = {{SjisOffsetOfUtf8(text, problem.Utf8Start)}, {SjisOffsetOfUtf8(text, problem.Utf8End)}};
    said.Value.Assign(std::string_view(text.Utf8).substr(problem.Utf8Start, problem.Utf8End - problem.Utf8Start));
    said.ValueForm = TextForm::Utf8;
    said.Numbers.CodePoint = problem.CodePoint;
    if (!server.IconvLiteWriter || problem.Replacement) return said;
    uint32_t lookAlike = LookAlikeOf(problem.CodePoint);
    if (lookAlike) {
        said.What = Message::NotShiftJisLookAlike;
        said.Numbers.LookAlike = lookAlike;
        char written[4];
        size_t size = PutUtf8(written, lookAlike);
        said.Other.Assign(std::string_view(written, size));
        char sjis[4];
        size_t made = text.Table->Convert ? text.Table->Convert(written, size, sjis, sizeof sjis) : kOsNoConversion;
        if (made != kOsNoConversion && made > 0) AddFix(said, said.Range, {sjis, made}, Applicability::EditorOnly);
    } else if (IsUserDefined(problem.CodePoint)) {
        said.What = Message::NotShiftJisUserDefined;
    }
    return said;
}

}  // namespace

uint16_t IconvLiteForm(uint32_t codePoint) {
    if (codePoint == 0x80) return 0x80;
    return LookAlikeOf(codePoint) || IsUserDefined(codePoint) ? kNoSjisForm : 0;
}

Finding UntoldFinding(Message what, const FileRange& range, size_t untold) {
    Finding said{};
    said.What = what;
    said.Range = range;
    said.Numbers.Untold = static_cast<int64_t>(untold);
    return said;
}

// A byte-order mark that starts the document is what the command line
// finds at the start of the file (its bytes are those of U+FEFF in UTF-8),
// with the same fix: it goes.
Finding ByteOrderMarkFinding(const SjisDocument& text, const TextProblem& problem) {
    std::string_view line(text.Utf8);
    line = line.substr(0, line.find_first_of("\r\n"));
    Finding said{};
    bool alone = ValueOfLine(line) == kByteOrderMark;
    said.What = alone ? Message::ByteOrderMarkValue : Message::ByteOrderMark;
    said.Range = {{0, 1, 1}, {SjisOffsetOfUtf8(text, problem.Utf8End), 1, 2}};
    said.Value.Assign(kByteOrderMark);
    AddFix(said, said.Range, {}, Applicability::Safe, alone ? Message::ByteOrderMarkValueFixed : Message::ByteOrderMarkFixed);
    return said;
}

bool IsByteOrderMark(const TextProblem& problem) {
    return problem.Utf8Start == 0 && problem.CodePoint == 0xFEFF;
}

void AddCharacterFindings(const Server& server, Document& doc) {
    std::vector<Finding> characters;
    for (const TextProblem& problem : doc.Text.Problems) {
        characters.push_back(IsByteOrderMark(problem) ? ByteOrderMarkFinding(doc.Text, problem) : CharacterFinding(server, doc.Text, problem));
    }
    if (size_t untold = doc.Text.ProblemCount - doc.Text.Problems.size(); untold > 0) {
        characters.push_back(UntoldFinding(Message::LspMoreCharacters, characters.back().Range, untold));
    }
    doc.Findings.insert(doc.Findings.begin(), characters.begin(), characters.end());
    // Among the check's, which are in the order of their places, at their own.
    std::stable_sort(doc.Findings.begin(), doc.Findings.end(), [](const Finding& a, const Finding& b) {
        return a.Range.Start.Offset < b.Range.Start.Offset;
    });
}

json DiagnosticOf(const Server& server, const std::string& uri, const Document& doc, const Finding& finding) {
    MessageStyle style = StyleOf(server, doc.FileName);
    std::string message;
    WriteFindingMessage(StringOut(message), finding, style);
    json diagnostic = {{"range", RangeOf(server, doc, finding.Range)},
                       {"severity", SeverityNumber(SeverityOf(finding.What))},
                       {"code", CodeOf(finding.What)},
                       {"source", kSource},
                       {"message", message}};
    if (finding.NoteCount > 0) {
        json related = json::array();
        for (size_t i = 0; i < finding.NoteCount; ++i) {
            std::string note;
            WriteNoteMessage(StringOut(note), finding, finding.Notes[i], style);
            related.push_back({{"location", {{"uri", uri}, {"range", RangeOf(server, doc, finding.Notes[i].Range)}}},
                               {"message", note}});
        }
        diagnostic["relatedInformation"] = related;
    }
    return diagnostic;
}

json FixJson(const Server& server, const Document& doc, const Fix& fix) {
    std::string bytes = Utf8FromSjis(fix.Bytes.View(), ShowConverter(server));
    return {{"title", FixTitle(server, doc.Text, fix, bytes)},
            {"edits", json::array({{{"range", RangeOf(server, doc, fix.Range)}, {"newText", bytes}}})}};
}

bool Publish(const Server& server, const std::string& uri, const Document& doc) {
    json diagnostics = json::array();
    for (const Finding& finding : doc.Findings) diagnostics.push_back(DiagnosticOf(server, uri, doc, finding));
    json params = {{"uri", uri}, {"diagnostics", diagnostics}};
    if (doc.HasVersion) params["version"] = doc.Version;
    return Send(server, {{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"}, {"params", params}});
}

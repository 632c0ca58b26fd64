/*
 * Turns findings into one JSON array, built in a string the caller owns. PageStart sets the string
 * to "[", PageFinding appends one object for each call and PageFinish closes the array, so they
 * have to run in that order on the same string. Messages are first written as the command-line
 * text and then pass through PutPageWords, which swaps phrases about options for the page's own.
 * Only the growing string carries state between calls: its length tells PageFinding whether a
 * comma is due.
 */
#include "page_printer.h"

#include "finding_words.h"
#include "machine_json.h"
#include "mend.h"

#include <span>

namespace {

// A phrase as the messages write it, and what stands in its place on the page. Program has to
// match the written message byte for byte; a reworded message simply keeps its command-line
// advice.
struct PageWord {
    std::string_view Program;
    std::string_view Page;
};
constexpr PageWord kEnglishWords[] = {
    {"run defcheck --fix again", "press \u201cFix all\u201d again"},
    {"defcheck --fix PELODRIN.DEF", "\u201cFix all\u201d on this page"},
    {"check it with defcheck --cfg PELODRIN.DEF", "open it with \u201cRead as: CFG\u201d"},
};
constexpr PageWord kJapaneseWords[] = {
    {"もう一度 defcheck --fix を実行してください", "もう一度「すべて修正」を押してください"},
    {"defcheck --fix PELODRIN.DEF で", "「すべて修正」で"},
    {"defcheck --cfg PELODRIN.DEF で検査してください", "「読み方」を「CFG」にして開き直してください"},
    {": fixed: ", ": 修正済み: "},
};

std::string PageText(std::string text, Language lang) {
    PutPageWords(text, lang);
    return text;
}

// The bytes, and the place as defcheck's lines show it: "line" and
// "column", in a CFG file the entry and the byte offset.
void PutRange(const PagePrinter& printer, json& made, const FileRange& range) {
    bool cfg = printer.Form == FileForm::Cfg;
    made["at"] = {range.Start.Offset, range.End.Offset};
    made["line"] = cfg ? range.Start.Entry : range.Start.Line;
    made["column"] = cfg ? static_cast<int64_t>(range.Start.Offset) : range.Start.Column;
}

// The fix's title: what is put in, or what is taken out of the text.
std::string PageFixTitle(const PagePrinter& printer, const Fix& fix) {
    // The end is exclusive. A range that is reversed or runs past the text leaves old empty, which
    // also keeps substr from throwing; the title is then written as for a fix that takes nothing
    // out.
    uint64_t start = fix.Range.Start.Offset, end = fix.Range.End.Offset;
    std::string_view old;
    if (start <= end && end <= printer.Text.size()) old = printer.Text.substr(start, end - start);
    std::string title;
    WriteEditTitle(StringOut(title), !old.empty(), old, fix.Bytes.View(), TextForm::Sjis, printer.Style);
    return title;
}

json FixesJson(const PagePrinter& printer, const Finding& finding) {
    json fixes = json::array();
    // Skipped fixes leave no gap, so a position in this array can differ from the position in
    // finding.Fixes.
    for (uint8_t at = 0; at < finding.FixCount; ++at) {
        const Fix& fix = finding.Fixes[at];
        // A whole-file edit is the page's "fix all", not a button.
        if (fix.Applies == Applicability::WholeFile) continue;
        fixes.push_back({{"at", {fix.Range.Start.Offset, fix.Range.End.Offset}},
                         {"bytes", HexOf(fix.Bytes.View())},
                         {"title", PageFixTitle(printer, fix)}});
    }
    return fixes;
}

json NotesJson(const PagePrinter& printer, const Finding& finding) {
    json notes = json::array();
    for (uint8_t at = 0; at < finding.NoteCount; ++at) {
        const AttachedNote& note = finding.Notes[at];
        json made = {{"code", CodeOf(note.What)},
                     {"message", PageText(NoteText(finding, note, printer.Style), printer.Style.Lang)}};
        PutRange(printer, made, note.Range);
        notes.push_back(made);
    }
    return notes;
}

void PutJsonText(std::string& out, const json& value) {
    // Compact, on one line, with UTF-8 left unescaped. The replace handler matters: without it
    // dump throws on bytes that are not valid UTF-8, while here they become U+FFFD.
    out += value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

void PutJsonString(std::string& out, std::string_view text) {
    PutJsonText(out, text);
}

void PutPageWords(std::string& text, Language lang) {
    std::span<const PageWord> words = lang == Language::Japanese ? std::span<const PageWord>(kJapaneseWords)
                                                                 : std::span<const PageWord>(kEnglishWords);
    for (const PageWord& word : words) {
        // The search resumes behind the inserted phrase, so replaced text is not matched again by
        // the same pair and the loop ends even if Page contained Program. Later pairs do see the
        // result of earlier ones.
        for (size_t at = text.find(word.Program); at != std::string::npos; at = text.find(word.Program, at)) {
            text.replace(at, word.Program.size(), word.Page);
            at += word.Page.size();
        }
    }
}

void PageStart(std::string& out) {
    // Drops whatever the string held. A length of exactly 1 is how PageFinding recognizes an array
    // without elements.
    out.assign("[");
}

void PageFinding(const PagePrinter& printer, std::string& out, const Finding& finding) {
    // "blocks" can be true for a warning only; for other severities it is false whatever Blocks
    // returns.
    Severity severity = SeverityOf(finding.What);
    json made = {{"severity", SeverityName(severity)},
                 {"blocks", severity == Severity::Warning && Blocks(finding.What)},
                 {"code", CodeOf(finding.What)},
                 {"mendable", Mendable(finding, printer.Convert, printer.Text)},
                 {"message", PageText(FindingText(finding, printer.Style), printer.Style.Lang)}};
    PutRange(printer, made, finding.Range);
    made["entry"] = finding.EntryNo;
    made["field"] = finding.Field;
    made["fixes"] = FixesJson(printer, finding);
    made["notes"] = NotesJson(printer, finding);
    if (out.size() > 1) out += ',';
    PutJsonText(out, made);
}

void PageFinish(std::string& out) {
    out += ']';
}

/*
 * Writes the findings document as a stream: the outer brackets and commas go out as plain bytes,
 * with each finding, summary and file name put between them as a JSON value. The calls have to run
 * JsonStart, then for each file JsonStartFile, its JsonFinding calls and JsonSummary, and at the
 * end JsonFinish, since each writes only its part of the brackets. The separators depend on
 * printer.Files and printer.FindingsInFile, which are read here but not changed, so they have to
 * be counted outside these functions.
 */
#include "json_printer.h"

#include "entry_fields.h"
#include "finding_words.h"
#include "machine_json.h"

namespace {

// A DEF place as line, column and byte offset; a CFG place as entry and
// byte offset, as the GNU lines give them.
json PlaceJson(const FindingPrinter& printer, const FilePlace& place) {
    if (printer.Out.Form == FileForm::Cfg) return {{"entry", place.Entry}, {"offset", place.Offset}};
    return {{"line", place.Line}, {"column", place.Column}, {"offset", place.Offset}};
}

json RangeJson(const FindingPrinter& printer, const FileRange& range) {
    return {{"start", PlaceJson(printer, range.Start)}, {"end", PlaceJson(printer, range.End)}};
}

// An edit of bytes, or an edit of the whole text named by its kind (over
// the range it converts, for a text's conversion).
json FixJson(const FindingPrinter& printer, const Finding& finding, const Fix& fix) {
    std::string_view bytes = fix.Bytes.View();
    json made = {{"title", FixTitleText(finding, fix, printer.Out.Style)},
                 {"applicability", ApplicabilityName(fix.Applies)},
                 {"start", fix.Range.Start.Offset},
                 {"end", fix.Range.End.Offset}};
    // Such a fix goes out with "edit" and without "bytes" or "text", so a reader of the document
    // has to tell the two shapes apart.
    if (fix.Applies == Applicability::WholeFile) {
        made["edit"] = WholeFileEditName(fix.Edit);
        return made;
    }
    made["bytes"] = HexOf(bytes);
    // The hex is written for any replacement, as a JSON string cannot hold raw Shift-JIS bytes;
    // the readable form is added only where all bytes are ASCII. An empty replacement, which
    // deletes the range, gives "" for both.
    if (IsAscii(bytes)) made["text"] = bytes;
    return made;
}

}  // namespace

void JsonStart(FindingPrinter& printer) {
    std::string_view lang = printer.Out.Style.Lang == Language::Japanese ? "ja" : "en";
    PutBytes(printer.Out, "{\"version\": ");
    PutJson(printer.Out, kJsonFindingsVersion);
    PutBytes(printer.Out, ", \"lang\": ");
    PutJson(printer.Out, lang);
    PutBytes(printer.Out, ", \"files\": [");
}

void JsonStartFile(FindingPrinter& printer) {
    // The comma goes before a file and not after it, so the last one leaves none behind. Files
    // must therefore still be the number of files begun earlier.
    PutBytes(printer.Out, printer.Files > 0 ? ",\n{\"file\": " : "\n{\"file\": ");
    PutJson(printer.Out, printer.Out.Style.FileName);
    PutBytes(printer.Out, printer.Out.Form == FileForm::Cfg ? ", \"form\": \"cfg\"" : ", \"form\": \"def\"");
    PutBytes(printer.Out, ", \"findings\": [");
}

void JsonFinding(FindingPrinter& printer, const Finding& finding) {
    const MessageStyle& style = printer.Out.Style;
    json made = {{"code", CodeOf(finding.What)},
                 {"severity", SeverityName(SeverityOf(finding.What))},
                 {"message", FindingText(finding, style)},
                 {"range", RangeJson(printer, finding.Range)},
                 {"mendable", Mendable(finding, printer.Convert)}};
    if (finding.EntryNo > 0) made["entry"] = finding.EntryNo;
    // A negative field number means no field and leaves the key out; the remainder keeps the index
    // inside the table.
    if (finding.Field >= 0) made["field"] = kEntryFields[finding.Field % kFieldCount].Name;
    // Made as an array from the start, so that a finding without notes gives [] and not null; the
    // fixes below do the same.
    json notes = json::array();
    for (uint8_t at = 0; at < finding.NoteCount; ++at) {
        const AttachedNote& note = finding.Notes[at];
        notes.push_back({{"code", CodeOf(note.What)},
                         {"severity", SeverityName(SeverityOf(note.What))},
                         {"message", NoteText(finding, note, style)},
                         {"range", RangeJson(printer, note.Range)}});
    }
    made["notes"] = notes;
    json fixes = json::array();
    for (uint8_t at = 0; at < finding.FixCount; ++at) fixes.push_back(FixJson(printer, finding, finding.Fixes[at]));
    made["fixes"] = fixes;
    PutBytes(printer.Out, printer.FindingsInFile > 0 ? ",\n" : "\n");
    PutJson(printer.Out, made);
}

void JsonSummary(FindingPrinter& printer, const Tally& tally, uint64_t mendable) {
    std::string text = SummaryText(tally, mendable, printer.Out.Style);
    json summary = {{"entries", tally.Entries}, {"errors", tally.Errors}, {"warnings", tally.Warnings},
                    {"mendable", mendable}, {"text", text}};
    // Without findings the list closes right behind its opening bracket, as [].
    PutBytes(printer.Out, printer.FindingsInFile > 0 ? "\n], \"summary\": " : "], \"summary\": ");
    PutJson(printer.Out, summary);
    PutBytes(printer.Out, "}");
}

void JsonFinish(FindingPrinter& printer) {
    PutBytes(printer.Out, printer.Files > 0 ? "\n]}\n" : "]}\n");
}

/*
 * Formats findings, changes and summaries as text lines headed by file name, line and column,
 * gathering them in the printer's block before the sink sees them. Literal parts go straight to
 * Put, while catalog messages reach it through PutPiece, the callback OutOf wraps, so both share
 * one write position and keep their order. StartReports sets the sink and style, StartFile then
 * changes just the file name, and a closing FlushReports sends what the block still holds.
 */
#include "report.h"

#include "def_format.h"

#include <cstring>

namespace {

// A text may be split between two sink calls, even inside a character, so a sink must not take a
// block for whole lines.
void Put(ReportPrinter& printer, std::string_view text) {
    while (!text.empty()) {
        if (printer.Used == kReportBlockSize) FlushReports(printer);
        size_t room = kReportBlockSize - printer.Used;
        size_t size = text.size() < room ? text.size() : room;
        memcpy(printer.Block + printer.Used, text.data(), size);
        printer.Used += size;
        text.remove_prefix(size);
    }
}

void PutPiece(void* printer, std::string_view text) {
    Put(*static_cast<ReportPrinter*>(printer), text);
}

// The TextOut holds a pointer to the printer and must not outlive it.
TextOut OutOf(ReportPrinter& printer) {
    return {PutPiece, &printer};
}

void PutNumber(ReportPrinter& printer, int64_t number) {
    char digits[24];
    Put(printer, {digits, static_cast<size_t>(WriteDecimal(number, digits) - digits)});
}

std::string_view SeverityWord(Severity severity) {
    switch (severity) {
    case Severity::Error: return ": error: ";
    case Severity::Warning: return ": warning: ";
    case Severity::Note:
    case Severity::None: break;
    }
    // Reached for Note and None alike, so a message without a severity is printed as a note.
    return ": note: ";
}

void PutHead(ReportPrinter& printer, Message what, const TextPlace& place) {
    Put(printer, printer.Style.FileName);
    Put(printer, ":");
    PutNumber(printer, place.Line);
    Put(printer, ":");
    PutNumber(printer, place.Column);
    Put(printer, SeverityWord(SeverityOf(what)));
}

void PutCode(ReportPrinter& printer, Message what) {
    Put(printer, " [");
    Put(printer, CodeOf(what));
    Put(printer, "]\n");
}

}  // namespace

void StartReports(ReportPrinter& printer, ReportSink sink, const MessageStyle& style) {
    printer.Sink = sink;
    printer.Style = style;
}

void StartFile(ReportPrinter& printer, std::string_view name) {
    printer.Style.FileName = name;
}

void PrintFinding(ReportPrinter& printer, const Finding& finding) {
    PutHead(printer, finding.What, finding.Range.Start);
    WriteFindingMessage(OutOf(printer), finding, printer.Style);
    PutCode(printer, finding.What);
    // Notes follow their finding at once, each with a place, severity and code of its own.
    for (uint8_t at = 0; at < finding.NoteCount; ++at) {
        const AttachedNote& note = finding.Notes[at];
        PutHead(printer, note.What, note.Range.Start);
        WriteNoteMessage(OutOf(printer), finding, note, printer.Style);
        PutCode(printer, note.What);
    }
}

void PrintChange(ReportPrinter& printer, const Finding& finding) {
    Put(printer, printer.Style.FileName);
    Put(printer, ":");
    PutNumber(printer, finding.Range.Start.Line);
    Put(printer, ":");
    PutNumber(printer, finding.Range.Start.Column);
    Put(printer, ": fixed: ");
    // A finding's message says what is wrong; where the catalog has words
    // for what mending did, those are shown.
    Finding done = finding;
    std::string_view key = KeyOf(finding.What);
    char doneKey[64];
    constexpr std::string_view kDone = "/fixed";
    // The joined key has no terminating zero, so its length is passed along: a key of 8 bytes
    // gives a view of 14.
    if (key.size() + kDone.size() <= sizeof doneKey) {
        key.copy(doneKey, key.size());
        kDone.copy(doneKey + key.size(), kDone.size());
        FindMessage({doneKey, key.size() + kDone.size()}, done.What);
    }
    WriteFindingMessage(OutOf(printer), done, printer.Style);
    // The code is taken from the finding and not from done, so a change shows the same code as the
    // finding it mends.
    PutCode(printer, finding.What);
}

void PrintText(ReportPrinter& printer, Message what, std::string_view option, const MessageNumbers& numbers) {
    // Nothing is added after the text, so a line end has to come from the template itself.
    WriteProgramText(OutOf(printer), what, option, numbers, printer.Style);
}

void PrintSummary(ReportPrinter& printer, const Tally& tally, uint64_t mendable) {
    // The casts are needed because braces refuse a narrowing from uint64_t to int64_t.
    MessageNumbers counts{.Entries = static_cast<int64_t>(tally.Entries), .Errors = static_cast<int64_t>(tally.Errors),
                          .Warnings = static_cast<int64_t>(tally.Warnings), .Mendable = static_cast<int64_t>(mendable)};
    WriteProgramText(OutOf(printer), mendable > 0 ? Message::SummaryMendable : Message::Summary, {}, counts, printer.Style);
}

void FlushReports(ReportPrinter& printer) {
    // An empty block makes no sink call, so flushing twice sends nothing twice.
    if (printer.Used > 0 && printer.Sink) printer.Sink(printer.Block, printer.Used);
    printer.Used = 0;
}

/*
 * Writes findings, changes, hints and summaries as text lines into the printer's one block, which
 * goes to the sink when more text comes than it has room for. The bytes pass through Put, either
 * directly or by way of a TextOut that the message writers are given. StartPrinter sets the sink
 * and style, then StartFile the name and form that places are written with. FlushPrinter has to
 * come last, or the end of the output stays in the block.
 */
#include "gnu_printer.h"

#include "def_format.h"
#include "finding_words.h"

#include <cstring>

namespace {

// Text longer than the room left is split over blocks. The flush waits until more bytes come, so a
// block filled to its last byte stays until the next Put or FlushPrinter.
void Put(GnuPrinter& printer, std::string_view text) {
    while (!text.empty()) {
        if (printer.Used == kPrinterBlockSize) FlushPrinter(printer);
        size_t room = kPrinterBlockSize - printer.Used;
        size_t size = text.size() < room ? text.size() : room;
        memcpy(printer.Block + printer.Used, text.data(), size);
        printer.Used += size;
        text.remove_prefix(size);
    }
}

void PutPiece(void* printer, std::string_view text) {
    Put(*static_cast<GnuPrinter*>(printer), text);
}

TextOut OutOf(GnuPrinter& printer) {
    return {PutPiece, &printer};
}

void PutNumber(GnuPrinter& printer, int64_t number) {
    // The longest int64_t, -9223372036854775808, takes 20 characters.
    char digits[24];
    Put(printer, {digits, static_cast<size_t>(WriteDecimal(number, digits) - digits)});
}

// "FILE:LINE:COLUMN", or in a CFG file "FILE:ENTRY:OFFSET".
void PutPlace(GnuPrinter& printer, const FilePlace& place) {
    bool cfg = printer.Form == FileForm::Cfg;
    Put(printer, printer.Style.FileName);
    Put(printer, ":");
    PutNumber(printer, cfg ? place.Entry : place.Line);
    Put(printer, ":");
    PutNumber(printer, cfg ? static_cast<int64_t>(place.Offset) : place.Column);
}

void PutHead(GnuPrinter& printer, Message what, const FilePlace& place) {
    PutPlace(printer, place);
    Put(printer, ": ");
    Put(printer, SeverityName(SeverityOf(what)));
    Put(printer, ": ");
}

void PutCode(GnuPrinter& printer, Message what) {
    Put(printer, " [");
    Put(printer, CodeOf(what));
    Put(printer, "]\n");
}

}  // namespace

// Replaces the whole style, file name included, so it has to come before StartFile. Bytes already
// in the block are kept.
void StartPrinter(GnuPrinter& printer, PrinterSink sink, const MessageStyle& style) {
    printer.Sink = sink;
    printer.Style = style;
}

void StartFile(GnuPrinter& printer, std::string_view name, FileForm form) {
    printer.Style.FileName = name;
    printer.Form = form;
}

void PrintFinding(GnuPrinter& printer, const Finding& finding) {
    PutHead(printer, finding.What, finding.Range.Start);
    WriteFindingMessage(OutOf(printer), finding, printer.Style);
    PutCode(printer, finding.What);
    for (uint8_t at = 0; at < finding.NoteCount; ++at) {
        const AttachedNote& note = finding.Notes[at];
        PutHead(printer, note.What, note.Range.Start);
        WriteNoteMessage(OutOf(printer), finding, note, printer.Style);
        PutCode(printer, note.What);
    }
}

void PrintChange(GnuPrinter& printer, const Finding& finding) {
    PutPlace(printer, finding.Range.Start);
    Put(printer, ": fixed: ");
    // A finding's message says what is wrong; the fix made says what
    // mending did.
    Finding done = finding;
    // Only the first fix gives the words; a finding without fixes keeps its own message.
    if (finding.FixCount > 0) done.What = finding.Fixes[0].Fixed;
    WriteFindingMessage(OutOf(printer), done, printer.Style);
    // The code in brackets stays that of the finding, even where the words are those of the fix.
    PutCode(printer, finding.What);
}

void PrintFieldHint(GnuPrinter& printer, const FilePlace& place, bool after, const Finding& label) {
    PutPlace(printer, place);
    Put(printer, after ? ": after: " : ": before: ");
    WriteFindingMessage(OutOf(printer), label, printer.Style);
    Put(printer, "\n");
}

// Adds no place, severity or line end of its own, unlike PrintFinding.
void PrintText(GnuPrinter& printer, Message what, std::string_view option, const MessageNumbers& numbers) {
    WriteProgramText(OutOf(printer), what, option, numbers, printer.Style);
}

void PrintSummary(GnuPrinter& printer, const Tally& tally, uint64_t mendable) {
    MessageNumbers counts{.Entries = static_cast<int64_t>(tally.Entries), .Errors = static_cast<int64_t>(tally.Errors),
                          .Warnings = static_cast<int64_t>(tally.Warnings), .Mendable = static_cast<int64_t>(mendable)};
    WriteProgramText(OutOf(printer), mendable > 0 ? Message::SummaryMendable : Message::Summary, {}, counts, printer.Style);
}

void FlushPrinter(GnuPrinter& printer) {
    if (printer.Used > 0 && printer.Sink) printer.Sink(printer.Block, printer.Used);
    // Reset without a sink too: were Used left at the full size, Put would find no room and loop
    // forever.
    printer.Used = 0;
}

void PutBytes(GnuPrinter& printer, std::string_view bytes) {
    Put(printer, bytes);
}

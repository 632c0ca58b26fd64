/*
 * Builds diagnostic lines from findings, notes and catalog texts in one fixed block and hands it
 * to the sink. The block, its fill count, the sink and the style are shared by every call, so
 * order matters: StartReports, then StartFile, then the printing functions, and FlushReports last
 * for what is still held.
 */
#include "report.h"

#include "def_format.h"

#include <cstring>

namespace {

char Block[kReportBlockSize];
size_t Used = 0;
ReportSink Sink = nullptr;
MessageStyle Style;

// Text longer than the room left is split: with 10 bytes of room, the first 10 go in, the block is
// flushed and the rest follows. A block just filled waits until more text comes.
void Put(std::string_view text) {
    while (!text.empty()) {
        if (Used == kReportBlockSize) FlushReports();
        size_t room = kReportBlockSize - Used;
        size_t size = text.size() < room ? text.size() : room;
        memcpy(Block + Used, text.data(), size);
        Used += size;
        text.remove_prefix(size);
    }
}

void PutPiece(void*, std::string_view text) {
    Put(text);
}

constexpr TextOut kOut{PutPiece, nullptr};

void PutNumber(int64_t number) {
    // The longest int64_t takes 20 characters with its sign.
    char digits[24];
    Put({digits, static_cast<size_t>(WriteDecimal(number, digits) - digits)});
}

std::string_view SeverityWord(Severity severity) {
    switch (severity) {
    case Severity::Error: return ": error: ";
    case Severity::Warning: return ": warning: ";
    case Severity::Note:
    case Severity::None: break;
    }
    return ": note: ";
}

void PutHead(Message what, const TextPlace& place) {
    Put(Style.FileName);
    Put(":");
    PutNumber(place.Line);
    Put(":");
    PutNumber(place.Column);
    Put(SeverityWord(SeverityOf(what)));
}

void PutCode(Message what) {
    Put(" [");
    Put(CodeOf(what));
    Put("]\n");
}

}  // namespace

// Replaces the whole style, file name included, so a name set by an earlier StartFile is lost.
void StartReports(ReportSink sink, const MessageStyle& style) {
    Sink = sink;
    Style = style;
}

void StartFile(std::string_view name) {
    Style.FileName = name;
}

void PrintFinding(const Finding& finding) {
    PutHead(finding.What, finding.Range.Start);
    WriteFindingMessage(kOut, finding, Style);
    PutCode(finding.What);
    for (uint8_t at = 0; at < finding.NoteCount; ++at) {
        const AttachedNote& note = finding.Notes[at];
        PutHead(note.What, note.Range.Start);
        WriteNoteMessage(kOut, finding, note, Style);
        PutCode(note.What);
    }
}

void PrintChange(const Finding& finding) {
    Put(Style.FileName);
    Put(":");
    PutNumber(finding.Range.Start.Line);
    Put(":");
    PutNumber(finding.Range.Start.Column);
    Put(": fixed: ");
    // A finding's message says what is wrong; where the catalog has words
    // for what mending did, those are shown.
    Finding done = finding;
    std::string_view key = KeyOf(finding.What);
    char doneKey[64];
    constexpr std::string_view kDone = "/fixed";
    // The suffix takes 6 bytes, so keys of up to 58 are looked up; a longer one keeps the
    // finding's own message.
    if (key.size() + kDone.size() <= sizeof doneKey) {
        key.copy(doneKey, key.size());
        kDone.copy(doneKey + key.size(), kDone.size());
        FindMessage({doneKey, key.size() + kDone.size()}, done.What);
    }
    WriteFindingMessage(kOut, done, Style);
    // The code comes from the finding, not from done, so it matches the one PrintFinding shows.
    PutCode(finding.What);
}

void PrintText(Message what, std::string_view option, const int64_t* numbers) {
    static constexpr int64_t kNone[4] = {};
    WriteProgramText(kOut, what, option, numbers ? numbers : kNone, Style);
}

void PrintSummary(const Tally& tally, uint64_t mendable) {
    int64_t counts[] = {static_cast<int64_t>(tally.Entries), static_cast<int64_t>(tally.Errors),
                        static_cast<int64_t>(tally.Warnings), static_cast<int64_t>(mendable)};
    WriteProgramText(kOut, mendable > 0 ? Message::SummaryMendable : Message::Summary, {}, counts, Style);
}

void FlushReports() {
    if (Used > 0 && Sink) Sink(Block, Used);
    // Emptied even without a sink: Put needs the room and would loop forever on a full block.
    Used = 0;
}

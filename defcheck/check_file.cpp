#include "check_file.h"

#include "block_io.h"
#include "check_cfg.h"
#include "def_text.h"
#include "report.h"

#include <algorithm>
#include <cstring>
#include <string_view>

DefCheckRoom Room;

void CountAndPrint(void* context, const Finding& finding) {
    FileRun& run = *static_cast<FileRun*>(context);
    Count(run.Counts, finding);
    bool mendable = Mendable(finding, run.Convert);
    run.Mendable += mendable;
    const Fix& fix = finding.Fixes[0];
    if (!mendable && finding.FixCount == 1 && fix.Applies == Applicability::SafeByText) {
        run.ByText = true;
        run.ByTextFrom = fix.Range.Start.Offset;
        run.ByTextTo = fix.Range.End.Offset;
    }
    if (!mendable && finding.FixCount == 1 && fix.Applies == Applicability::SafeByCheck) {
        run.ByCheck = true;
        run.ByCheckFrom = fix.Range.Start.Offset;
        run.ByCheckTo = fix.Range.End.Offset;
    }
    run.ConvertsFile = run.ConvertsFile || (mendable && finding.Fixes[0].Edit == WholeFileEdit::ShiftJis);
    PrintFinding(Printer, finding);
}

SjisConverter Converter() {
    static const bool kConversion = OsStartSjisConversion();
    return kConversion ? OsUtf8ToSjis : nullptr;
}

bool Failing(const Tally& tally, bool warningsAsErrors) {
    return tally.Errors > 0 || tally.Blocking > 0 || (warningsAsErrors && tally.Warnings > 0);
}

OsResult OpenToCheck(const char* name) {
    if (std::string_view(name) == "-") return {static_cast<int64_t>(OsStandardInput().Handle), 0};
    return OsOpenInput(name, false);
}

namespace {

// Whether --fix, converting the file from UTF-8, meets a character it has
// no form for and so mends nothing; the file read again, in blocks.
bool ConversionRefused(const char* name, SjisConverter convert) {
    OsResult opened = OsOpenInput(name, false);
    if (opened.Error) return false;
    OsFile file = OsFileOf(opened);
    ConversionScan scan;
    scan.Convert = convert;
    size_t kept = 0;
    for (bool last = false; !last && !scan.Ended;) {
        OsResult read = OsRead(file, Room.Block + kept, sizeof Room.Block - kept);
        if (read.Error) break;
        last = read.Value == 0;
        size_t held = kept + static_cast<size_t>(read.Value);
        size_t taken = ScanConversion(scan, {Room.Block, held}, last);
        kept = held - taken;
        std::memmove(Room.Block, Room.Block + taken, kept);
    }
    OsClose(file);
    return scan.Fails;
}

// Whether bytes [from, to) of the file hold a comment (;), read again in
// blocks; true where they cannot be read.
bool HoldsComment(const char* name, uint64_t from, uint64_t to) {
    OsResult opened = OsOpenInput(name, false);
    if (opened.Error) return true;
    OsFile file = OsFileOf(opened);
    bool comment = false;
    for (uint64_t at = 0; at < to && !comment;) {
        OsResult read = OsRead(file, Room.Block, sizeof Room.Block);
        if (read.Error || read.Value == 0) {
            comment = true;
            break;
        }
        uint64_t end = at + static_cast<uint64_t>(read.Value);
        uint64_t first = std::max(at, from), last = std::min(end, to);
        if (first < last) comment = std::memchr(Room.Block + (first - at), ';', static_cast<size_t>(last - first)) != nullptr;
        at = end;
    }
    OsClose(file);
    return comment;
}

// The file as read without bytes [From, To), as a source of blocks.
struct FileWithout {
    OsFile File;
    uint64_t From;
    uint64_t To;
    uint64_t Read = 0;
    bool Failed = false;
};

size_t FillWithout(void* context, char* buffer, size_t capacity) {
    FileWithout& source = *static_cast<FileWithout*>(context);
    for (;;) {
        OsResult got = OsRead(source.File, buffer, capacity);
        source.Failed = source.Failed || got.Error;
        if (got.Error || got.Value == 0) return 0;
        uint64_t start = source.Read, end = start + static_cast<uint64_t>(got.Value);
        source.Read = end;
        uint64_t cutFrom = std::max(start, source.From), cutTo = std::min(end, source.To);
        size_t size = static_cast<size_t>(got.Value);
        if (cutFrom < cutTo) {
            std::memmove(buffer + (cutFrom - start), buffer + (cutTo - start), static_cast<size_t>(end - cutTo));
            size -= static_cast<size_t>(cutTo - cutFrom);
        }
        if (size > 0) return size;
    }
}

void CountInto(void* tally, const Finding& finding) {
    Count(*static_cast<Tally*>(tally), finding);
}

// Whether a check of the file without bytes [from, to) finds no errors;
// false where it cannot be read.
bool ChecksWithout(const char* name, uint64_t from, uint64_t to) {
    OsResult opened = OsOpenInput(name, false);
    if (opened.Error) return false;
    FileWithout source{OsFileOf(opened), from, to};
    OsResult size = OsFileSize(source.File);
    Tally tally;
    DefCheckOutput output;
    output.Findings = {CountInto, &tally};
    int64_t left = size.Error ? -1 : size.Value - static_cast<int64_t>(to - from);
    CheckDefFrom(Room, {FillWithout, &source}, left, output);
    OsClose(source.File);
    return !source.Failed && tally.Errors == 0 && tally.Blocking == 0;
}

}  // namespace

FileRead CheckFile(const char* name, FormOption kind, Tally& tally) {
    OsResult opened = OpenToCheck(name);
    if (opened.Error) {
        ComplainOfOpen(name, opened.Error);
        return FileRead::NotOpened;
    }
    OsFile file = OsFileOf(opened);
    StartFile(Printer, name, FormOf(name, kind));
    FileRun run;
    run.Convert = Converter();
    FindingSink sink{CountAndPrint, &run};
    IoFailure failure;
    if (FormOf(name, kind) == FileForm::Cfg) {
        BlockReader reader{file, Room.Block, sizeof Room.Block};
        run.Counts.Entries = CheckCfg(reader, kReadPlace, sink);
        failure = reader.Failure;
    } else {
        DefText text;
        text.Block = {file, Room.Block, sizeof Room.Block};
        text.ReadPlace = kReadPlace;
        text.EndTestPlace = kEndTestPlace;
        OsResult size = OsFileSize(file);
        run.Counts.Entries = CheckDef(Room.Check, text, size.Error ? -1 : size.Value, {sink}).Entries;
        failure = text.Block.Failure;
    }
    // The run ends at the failed read, which the system's words tell: the
    // file is left to the system to close.
    if (failure.Error) return FileRead::Failed;
    OsClose(file);
    // Standard input cannot be read again: the fix is not promised there.
    bool named = std::string_view(name) != "-";
    if (run.ByText && !run.ByCheck && named && !HoldsComment(name, run.ByTextFrom, run.ByTextTo)) ++run.Mendable;
    if (run.ByCheck && named && ChecksWithout(name, run.ByCheckFrom, run.ByCheckTo)) ++run.Mendable;
    // --fix refuses the whole file then: what it would mend else is not counted.
    if (run.ConvertsFile && std::string_view(name) != "-" && ConversionRefused(name, run.Convert)) run.Mendable = 0;
    PrintSummary(Printer, run.Counts, run.Mendable);
    tally = run.Counts;
    return FileRead::Whole;
}

#include "mend_file.h"

#include "check_file.h"
#include "line_diff.h"
#include "mend.h"
#include "report.h"
#include "safe_write.h"

#include <string>
#include <string_view>

namespace {

// The whole file, in blocks; false (with the reason told) when it cannot be read.
bool ReadWhole(const char* name, std::string& bytes) {
    OsResult opened = OpenToCheck(name);
    if (opened.Error) {
        ComplainOfOpen(name, opened.Error);
        return false;
    }
    OsFile file = OsFileOf(opened);
    bool read = ReadOpened(name, file, bytes);
    if (std::string_view(name) != "-") OsClose(file);
    return read;
}

// The findings of the mended text, as a check of it makes them, printed,
// then what is said of the mending where there is a word (that nothing
// --fix can mend was found), then their summary.
Tally PrintMended(const MendResult& mended, bool nothingMended) {
    FileRun run;
    run.Convert = Converter();
    DefCheckOutput output;
    output.Findings = {CountAndPrint, &run};
    CheckDefBytes(Room, mended.Text, output);
    if (nothingMended) PrintText(Printer, Message::FixNothing);
    run.Counts.Entries = mended.Entries;
    PrintSummary(Printer, run.Counts, run.Mendable);
    return run.Counts;
}

void CountInto(void* tally, const Finding& finding) {
    Count(*static_cast<Tally*>(tally), finding);
}

// The same, only counted.
Tally CountMended(const MendResult& mended) {
    Tally tally;
    DefCheckOutput output;
    output.Findings = {CountInto, &tally};
    CheckDefBytes(Room, mended.Text, output);
    tally.Entries = mended.Entries;
    return tally;
}

void PrintTold(void*, const Finding& change) {
    PrintChange(Printer, change);
}

// The original mended once more, now that it is known that nothing is
// refused, each change printed as it is made: no list of them is kept
// (one of a million would take many times the file).
MendResult MendPrintingChanges(std::string_view original) {
    return MendDef(original, Converter(), {PrintTold, nullptr});
}

void PrintRefusals(const MendResult& mended) {
    for (const Finding& refusal : mended.Refusals) PrintFinding(Printer, refusal);
    PrintText(Printer, Message::FixRefused);
}

int StatusOf(const Tally& tally, const Options& options) {
    return Failing(tally, options.WarningsAsErrors) ? kStatusFindings : kStatusClean;
}

// --fix -: the mended text on standard output, the rest on standard error.
int MendStream(const Options& options) {
    FlushPrinter(Printer);
    StartPrinter(Printer, ToStderr, Style);
    StartFile(Printer, "-", FileForm::Def);
    std::string original;
    if (!ReadWhole("-", original)) return kStatusTrouble;
    MendResult mended = MendDef(original, Converter());
    if (!mended.Refusals.empty()) {
        // A pipeline that puts the output in the input's place loses nothing.
        for (const Finding& refusal : mended.Refusals) PrintFinding(Printer, refusal);
        PrintText(Printer, Message::FixRefusedStream);
        FlushPrinter(Printer);
        WriteOrQuit(OsStandardOutput(), original);
        StartPrinter(Printer, ToStdout, Style);
        return kStatusFindings;
    }
    std::string().swap(mended.Text);  // let go before the second mending
    mended = MendPrintingChanges(original);
    Tally tally = PrintMended(mended, false);
    FlushPrinter(Printer);
    WriteOrQuit(OsStandardOutput(), mended.Text);
    StartPrinter(Printer, ToStdout, Style);
    return StatusOf(tally, options);
}

}  // namespace

int MendFile(const char* name, const Options& options) {
    StartFile(Printer, name, FormOf(name, options.Kind));
    if (FormOf(name, options.Kind) == FileForm::Cfg) {
        PrintText(Printer, Message::FixCfg);
        Tally tally;
        FileRead read = CheckFile(name, options.Kind, tally);
        if (read == FileRead::Failed) ReportReadFailure(name);
        if (read == FileRead::NotOpened) return kStatusTrouble;
        return StatusOf(tally, options);
    }
    if (std::string_view(name) == "-" && options.Fixing == FixMode::Fix) return MendStream(options);
    std::string original;
    FileToMend target;
    if (options.Fixing == FixMode::Fix && !ReadToMend(name, target, original)) return kStatusTrouble;
    if (options.Fixing == FixMode::Diff && !ReadWhole(name, original)) return kStatusTrouble;
    MendResult mended = MendDef(original, Converter());
    if (!mended.Refusals.empty()) {
        PrintRefusals(mended);
        return kStatusFindings;
    }
    if (options.Fixing == FixMode::Diff) {
        std::string diff = UnifiedDiff(original, mended.Text, name);
        // A terminal shows both sides in its own characters; a pipe or a
        // file gets the bytes of the file, as patch takes them.
        if (Style.ShowSjisAsUtf8 && OsIsTerminal(OsStandardOutput())) diff = DiffInUtf8(diff);
        FlushPrinter(Printer);
        WriteOrQuit(OsStandardOutput(), diff);
        return StatusOf(CountMended(mended), options);
    }
    if (mended.Changes == 0) return StatusOf(PrintMended(mended, true), options);
    std::string backup;
    if (!WriteInPlace(target, mended.Text, backup)) {
        PrintText(Printer, Message::FixUnchanged);
        return kStatusTrouble;
    }
    if (std::string_view(target.Target) != name) PrintText(Printer, Message::FixLink, target.Target);
    std::string().swap(mended.Text);  // let go before the second mending
    mended = MendPrintingChanges(original);
    std::string first = BackupName(target.Target, 1);
    if (backup != first) PrintText(Printer, Message::FixBackupKept, first);
    PrintText(Printer, Message::FixBackup, backup);
    return StatusOf(PrintMended(mended, false), options);
}

#include "check_file.h"

#include "block_io.h"
#include "check_cfg.h"
#include "def_text.h"
#include "report.h"

#include <string_view>

DefCheckRoom Room;

void CountAndPrint(void* context, const Finding& finding) {
    FileRun& run = *static_cast<FileRun*>(context);
    Count(run.Counts, finding);
    run.Mendable += Mendable(finding, run.Convert);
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

bool CheckFile(const char* name, FormOption kind, Tally& tally) {
    CurrentName = name;
    OsResult opened = OpenToCheck(name);
    if (opened.Error) {
        ComplainOfOpen(name, opened.Error);
        return false;
    }
    OsFile file = OsFileOf(opened);
    StartFile(Printer, name, FormOf(name, kind));
    FileRun run;
    run.Convert = Converter();
    FindingSink sink{CountAndPrint, &run};
    if (FormOf(name, kind) == FileForm::Cfg) {
        BlockReader reader{file, Room.Block, sizeof Room.Block};
        run.Counts.Entries = CheckCfg(reader, kReadPlace, sink);
    } else {
        DefText text;
        text.Block = {file, Room.Block, sizeof Room.Block};
        text.ReadPlace = kReadPlace;
        text.EndTestPlace = kEndTestPlace;
        OsResult size = OsFileSize(file);
        run.Counts.Entries = CheckDef(Room.Check, text, size.Error ? -1 : size.Value, {sink}).Entries;
    }
    OsClose(file);
    PrintSummary(Printer, run.Counts, run.Mendable);
    tally = run.Counts;
    return true;
}

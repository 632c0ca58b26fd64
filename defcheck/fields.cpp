/*
 * Names the value lines of a DEF file by running the ordinary check over it with the findings
 * thrown away. PrintFields hands TakeValue to CheckDef as its callback; the FieldsRun they share
 * keeps the newest values back, as a later reading can still change their labels. Whatever is held
 * when the text ends is printed last.
 */
#include "fields.h"

#include "check_file.h"
#include "field_hints.h"
#include "report.h"

namespace {

// An entry that starts again may make the two values before it lines too
// many: they are held until the next one is read.
constexpr size_t kHeldValues = 2;

struct FieldsRun {
    FieldHints Held[kHeldValues];
    size_t Count = 0;
};

void PrintHints(const FieldHints& hints) {
    PrintFieldHint(Printer.Out, {hints.Start, hints.LineNo, 1}, false, FieldLabel(hints));
    Finding said;
    if (!AfterLabel(hints, said)) return;
    // Columns count from 1: Start 100 and End 104 put this hint at column 5.
    PrintFieldHint(Printer.Out, {hints.End, hints.LineNo, static_cast<int64_t>(hints.End - hints.Start) + 1}, true, said);
}

void TakeValue(void* context, const ValueReading& reading) {
    FieldsRun& run = *static_cast<FieldsRun*>(context);
    // Marking comes before the print below, since a hint already printed can no longer be changed.
    if (reading.Shifted.Kind == ShiftKind::ExtraBefore && reading.FailsAs != kNoField) {
        MarkExtraBefore(run.Held, run.Count, reading.Shifted.Lines);
    }
    // With A and B held, C prints A, moves B to slot 0 and takes slot 1.
    if (run.Count == kHeldValues) {
        PrintHints(run.Held[0]);
        run.Held[0] = run.Held[1];
        run.Count = 1;
    }
    run.Held[run.Count++] = FieldHintsOf(reading);
}

void IgnoreFinding(void*, const Finding&) {}

}  // namespace

FileRead PrintFields(const char* name, FormOption kind) {
    StartFile(Printer.Out, name, FileForm::Def);
    // A CFG file counts as read whole, so main does not exit with trouble for it.
    if (FormOf(name, kind) == FileForm::Cfg) {
        PrintText(Printer.Out, Message::FieldsCfg);
        return FileRead::Whole;
    }
    OsResult opened = OpenToCheck(name);
    if (opened.Error) {
        Complain(name, ": ", OsLastErrorText());
        return FileRead::NotOpened;
    }
    OsFile file = OsFileOf(opened);
    DefText text;
    text.Block = {file, Room.Block, sizeof Room.Block};
    text.ReadPlace = kReadPlace;
    text.EndTestPlace = kEndTestPlace;
    OsResult size = OsFileSize(file);
    FieldsRun run;
    DefCheckOutput output;
    output.Findings = {IgnoreFinding, nullptr};
    output.ValueRead = TakeValue;
    output.Context = &run;
    CheckDef(Room.Check, text, size.Error ? -1 : size.Value, output);
    if (text.Block.Failure.Error) return FileRead::Failed;
    for (size_t i = 0; i < run.Count; ++i) PrintHints(run.Held[i]);
    OsClose(file);
    return FileRead::Whole;
}

#include "check_def.h"

#include "def_check_parts.h"
#include "def_values.h"
#include "entry_fields.h"
#include "realign.h"
#include "shift_notes.h"
#include "text_end.h"
#include "value_checks.h"
#include "whole_file.h"

namespace {

// Every finding passes here, those of lines among them: what the findings
// about the whole file have said already is not said again, and in a UTF-8
// file texts are quoted as UTF-8.
void Sift(void* context, const Finding& finding) {
    DefCheck& check = *static_cast<DefCheck*>(context);
    if (ReadFailed(check)) return;
    WholeFile& file = check.File;
    FindingSink ordered{TakeInOrder, &check.Order};
    if (file.Utf8Told && finding.What == Message::Utf8Text) return;
    // Of a file that is no text, only that is told, where def2cfg fails.
    if (file.Binary) {
        if (SeverityOf(finding.What) != Severity::Error || file.ErrorTold) return;
        file.ErrorTold = true;
        Finding binary{};
        binary.What = Message::BinaryFile;
        binary.Range = finding.Range;
        return Hand(ordered, binary);
    }
    if (file.Utf8Told && finding.ValueForm == TextForm::Sjis) {
        Finding utf8 = finding;
        utf8.ValueForm = TextForm::Utf8;
        return Hand(ordered, utf8);
    }
    Hand(ordered, finding);
}

}  // namespace

void Tell(DefCheck& check, const Finding& finding) {
    Sift(&check, finding);
}

namespace {

// The value starts the entry, as its text.
void StartEntry(EntryState& entry, const ValueLine& text) {
    entry.Start = PlaceOf(text, 0);
    entry.FirstLines[0] = text.LineNo;
    entry.Text.Assign(text.Bytes);
    entry.MergeTold = false;
}

// Goes on from the malformed value as the shift says.
void ApplyShift(EntryState& entry, Shift shift) {
    switch (shift.Kind) {
    case ShiftKind::None: ++entry.Field; return;
    case ShiftKind::Missing:
        entry.Field += shift.Lines;
        if (entry.Field == 1) entry.FirstLines[1] = entry.LastValue.LineNo;
        ++entry.Field;
        return;
    case ShiftKind::Extra: entry.SkipValues = shift.Lines - 1; return;
    case ShiftKind::ExtraBefore:
        StartEntry(entry, entry.LastValue);
        entry.Field = 1;
        return;
    }
}

inline void EndEntry(DefCheck& check);

// The value line just read, as the check took it, for a caller that asks.
[[gnu::noinline]] void TellValueRead(const DefCheck& check, int field, int failsAs = kNoField, Shift shift = {}) {
    const EntryState& entry = check.Entry;
    if (ReadFailed(check)) return;
    check.Output->ValueRead(check.Output->Context, {&entry.LastValue, entry.EntryNo, field, failsAs, shift});
}

// The malformed value of the entry's field was just read: told, with where
// the entries go on.
[[gnu::noinline]] void Malformed(DefCheck& check, ValueLine& value) {
    EntryState& entry = check.Entry;
    int field = entry.Field;
    HoldValue(check.Values, value);
    entry.LastValueMalformed = true;
    Finding finding = MalformedValue(entry, entry.Field, value);
    ValueLine ahead[kShiftValues];
    bool endsAfter;
    size_t count = LookAhead(check.Values, ahead, kShiftValues - 1, endsAfter);
    std::string_view values[kShiftValues];
    values[0] = value.Bytes;
    for (size_t at = 0; at < count; ++at) values[at + 1] = ahead[at].Bytes;
    Shift shift = FindShift({entry.Field, values, count + 1, endsAfter, IsOddText(entry.Text.View())});
    NoteMergedLine(check, finding, value);
    if (shift.Kind != ShiftKind::None) NoteShift(check, finding, shift, ahead, count);
    Tell(check, finding);
    ApplyShift(entry, shift);
    if (entry.Field > kFieldCount) {
        // The malformed value starts the next entry, as its text.
        EndEntry(check);
        StartEntry(entry, value);
        entry.Field = 1;
    }
    if (check.Output->ValueRead) TellValueRead(check, shift.Kind == ShiftKind::Extra ? kNoField : entry.Field - 1, field, shift);
}

// The entry read whole, for its outline: out of the usual way.
[[gnu::noinline]] void TellEntryRead(DefCheck& check) {
    const EntryState& entry = check.Entry;
    if (ReadFailed(check)) return;
    const ValueLine& last = entry.LastValue;
    std::string_view text = entry.Text.View().substr(0, kMaxTextBytes);
    EntrySpan span{entry.EntryNo, entry.Start, {last.NextLineStart, last.LineNo + 1, 1}, text};
    check.Output->EntryRead(check.Output->Context, span);
}

inline void EndEntry(DefCheck& check) {
    EntryState& entry = check.Entry;
    ++check.Result.Entries;
    if (check.Output->EntryRead) TellEntryRead(check);
    ++entry.EntryNo;
    entry.Field = 0;
}

// Takes the next value as the entry's next field, which is field; false at
// the end of the text.
[[gnu::always_inline]] inline bool CheckNextValue(DefCheck& check, int field) {
    EntryState& entry = check.Entry;
    ValueLine& value = entry.LastValue;
    if (!NextValue(check.Values, value)) return false;
    if (entry.SkipValues > 0) {
        --entry.SkipValues;
        if (check.Output->ValueRead) TellValueRead(check, kNoField);
        return true;
    }
    if (!CheckValue(check, field, value)) return Malformed(check, value), true;
    entry.LastValueMalformed = false;
    if (entry.Field < 2) {
        if (entry.Field == kTextField) StartEntry(entry, value);
        else entry.FirstLines[1] = value.LineNo;
    }
    if (check.Output->ValueRead) TellValueRead(check, field);
    ++entry.Field;
    return true;
}

// False where BetweenEntries stopped the check.
bool CheckEntries(DefCheck& check) {
    EntryState& entry = check.Entry;
    for (;;) {
        if (!CheckNextValue(check, entry.Field)) return HandEnd(check), true;
        if (entry.Field < kFieldCount || entry.SkipValues > 0) continue;
        int64_t lastLine = entry.LastValue.LineNo;
        EndEntry(check);
        if (TextEndsAfter(check.Values, lastLine)) return true;
        if (check.Output->BetweenEntries && !ReadFailed(check) && !check.Output->BetweenEntries(check.Output->Context, check)) {
            return false;
        }
    }
}

}  // namespace

DefCheckResult CheckDef(DefCheck& check, DefText& text, int64_t fileSize, const DefCheckOutput& output) {
    check.Output = &output;
    check.Entry = {};
    check.Result = {};
    check.File = {};
    StartOrder(check.Order, output.Findings);
    StartValues(check.Values, text, {Sift, &check});
    HandWholeFile(check, fileSize);
    return ResumeDef(check, fileSize);
}

DefCheckResult ResumeDef(DefCheck& check, int64_t fileSize) {
    check.Result.Stopped = !CheckEntries(check);
    if (check.Result.Stopped) return check.Result;
    if (check.File.CtrlZLine == 0) {
        HandCtrlZ(check.Values, fileSize, check.File.EndFails);
    } else {
        HandPendingFindings(check.Values);
        TellCtrlZFirst(check);
    }
    if (check.File.Binary && !check.File.ErrorTold && !ReadFailed(check)) TakeInOrder(&check.Order, FileFinding(Message::BinaryFileComplete, {}, 0, 0));
    FlushOrder(check.Order);
    return check.Result;
}

DefCheckResult CheckDefFrom(DefCheckRoom& room, BlockSource source, int64_t size, const DefCheckOutput& output) {
    DefText text;
    text.Block = {{-1}, room.Block, sizeof room.Block};
    text.Block.Source = source;
    return CheckDef(room.Check, text, size, output);
}

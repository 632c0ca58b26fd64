#include "shift_notes.h"

#include "entry_fields.h"

namespace {

// The place where the value numbered at (0: the malformed one) stands, or
// the end of the text when there are no more.
FileRange ResumeRange(DefCheck& check, const ValueLine* ahead, size_t count, size_t at) {
    const ValueLine& value = at == 0 ? check.Entry.LastValue : ahead[at - 1];
    if (at <= count) return {PlaceOf(value, 0), PlaceOf(value, value.Bytes.size())};
    FilePlace end{EndOffset(check.Values), EndLineNo(check.Values), 1};
    return {end, end};
}

struct ShiftNote {
    Message Resuming;
    Message AtEnd;
};

ShiftNote NoteOf(Shift shift, int64_t entryNo) {
    bool two = shift.Lines == 2;
    switch (shift.Kind) {
    case ShiftKind::Missing:
        return two ? ShiftNote{Message::EntriesShiftedTwoMissing, Message::EntriesShiftedTwoMissingAtEnd}
                   : ShiftNote{Message::EntriesShiftedMissing, Message::EntriesShiftedMissingAtEnd};
    case ShiftKind::Extra:
        return two ? ShiftNote{Message::EntriesShiftedTwoExtra, Message::EntriesShiftedTwoExtraAtEnd}
                   : ShiftNote{Message::EntriesShiftedExtra, Message::EntriesShiftedExtraAtEnd};
    case ShiftKind::ExtraBefore:
        if (entryNo == 1) {
            Message first = two ? Message::EntriesShiftedTwoExtraBeforeFirst : Message::EntriesShiftedExtraBeforeFirst;
            return {first, first};
        }
        return two ? ShiftNote{Message::EntriesShiftedTwoExtraBefore, Message::EntriesShiftedTwoExtraBefore}
                   : ShiftNote{Message::EntriesShiftedExtraBefore, Message::EntriesShiftedExtraBefore};
    case ShiftKind::None: break;
    }
    return {};
}

// How many values from the malformed one on (it counting as 0) the next
// entry starts, and the entry number it has.
size_t NextEntryAt(Shift shift, int field) {
    switch (shift.Kind) {
    case ShiftKind::Missing: return static_cast<size_t>(kFieldCount - field - shift.Lines);
    case ShiftKind::Extra: return static_cast<size_t>(shift.Lines + kFieldCount - field);
    case ShiftKind::ExtraBefore:
    case ShiftKind::None: break;
    }
    return 0;
}

// An entry whose Int1 seems missing and whose text has the shape of an
// integer most likely lost its text line: an empty line is skipped.
bool LostItsText(const EntryState& entry, Shift shift) {
    return shift.Kind == ShiftKind::Missing && shift.Lines == 1 && entry.Field == 1 && IsOddText(entry.Text.View());
}

}  // namespace

void NoteShift(DefCheck& check, Finding& finding, Shift shift, const ValueLine* ahead, size_t count) {
    const EntryState& entry = check.Entry;
    if (LostItsText(entry, shift)) {
        AddNote(finding, Message::EntriesShiftedEmptyText, {entry.Start, entry.Start});
        return;
    }
    if (shift.Kind == ShiftKind::ExtraBefore && shift.Lines == 1 && entry.Text.View().starts_with('#')) {
        // A line meant as a comment: made one, the entries line up again.
        FilePlace hash = entry.Start;
        FilePlace after{hash.Offset + 1, hash.Line, hash.Column + 1};
        AttachedNote& note = AddNote(finding, Message::EntriesShiftedHashComment, finding.Range);
        note.Numbers.Line = entry.FirstLines[0];
        note.Numbers.ResumeEntry = entry.EntryNo;
        finding.Numbers.Line = entry.FirstLines[0];
        // What it replaces is the # alone: no comment is lost.
        AddFix(finding, {hash, after}, ";", Applicability::Safe, Message::HashCommentLineFixed);
        return;
    }
    size_t at = NextEntryAt(shift, entry.Field);
    ShiftNote note = NoteOf(shift, entry.EntryNo);
    bool atEnd = at > count && shift.Kind != ShiftKind::ExtraBefore;
    AttachedNote& attached = AddNote(finding, atEnd ? note.AtEnd : note.Resuming, ResumeRange(check, ahead, count, at));
    MessageNumbers& numbers = attached.Numbers;
    if (shift.Kind == ShiftKind::Missing) {
        numbers.MissingField = entry.Field;
        numbers.OtherMissingField = entry.Field + 1;
    } else if (shift.Kind == ShiftKind::Extra) {
        numbers.Line = entry.LastValue.LineNo;
        numbers.OtherLine = count > 0 ? ahead[0].LineNo : 0;
    } else {
        numbers.Line = entry.FirstLines[0];
        numbers.OtherLine = entry.FirstLines[1];
    }
    bool before = shift.Kind == ShiftKind::ExtraBefore;
    numbers.ShiftedEntry = before ? entry.EntryNo - 1 : entry.EntryNo;
    numbers.ResumeEntry = before ? entry.EntryNo : entry.EntryNo + 1;
}

void NoteMergedLine(DefCheck& check, Finding& finding, const ValueLine& value) {
    const ValueStream& values = check.Values;
    if (!values.LineFeedsTold) return;
    bool here = values.HasPending && (values.Pending.Warnings & kLoneLineFeed);
    int64_t line = here ? value.LineNo : values.LastLoneLineFeedLine;
    if (line == 0 || line < check.Entry.FirstLines[0] || check.Entry.MergeTold) return;
    check.Entry.MergeTold = true;
    AttachedNote& note = AddNote(finding, Message::MergedLines, finding.Range);
    note.Numbers.Line = line;
}

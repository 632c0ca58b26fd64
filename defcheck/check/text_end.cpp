#include "text_end.h"

#include "entry_fields.h"

namespace {

// Why the text ended inside the entry, where a finding about the whole
// file tells.
Message EndInsideEntry(const DefCheck& check) {
    const EntryState& entry = check.Entry;
    if (check.File.CtrlZLine > 0) return Message::EndsInsideEntryCtrlZ;
    if (check.Values.LineFeedsTold && check.Values.LastLoneLineFeedLine == entry.LastValue.LineNo) {
        return Message::EndsInsideEntryLf;
    }
    return entry.Field == kFieldCount - 1 ? Message::EndsInsideEntryOne : Message::EndsInsideEntry;
}

}  // namespace

void HandEnd(DefCheck& check) {
    const EntryState& entry = check.Entry;
    int64_t endLine = EndLineNo(check.Values);
    // A text cut inside a malformed value is one problem, told already.
    if (entry.LastValueMalformed && entry.LastValue.LineNo == endLine && entry.Field > 0) return;
    Finding finding{};
    uint64_t lineStart = EndLineStart(check.Values), end = EndOffset(check.Values);
    finding.Range = {{lineStart, endLine, 1}, {end, endLine, static_cast<int64_t>(end - lineStart) + 1}};
    finding.EntryNo = entry.EntryNo;
    finding.Field = entry.Field;
    const ValueLine& last = entry.LastValue;
    if (entry.EntryNo == 1 && entry.Field == 0) {
        finding.What = check.Values.LineFeedsTold && check.File.LinesHoldValues ? Message::NoEntryLf : Message::NoEntry;
    } else if (entry.Field == 0 && check.File.CtrlZHidesValues) {
        // The lines before the Ctrl-Z are not what is wrong: deleting them
        // would let def2cfg complete without the entries after it.
        finding.What = Message::AfterLastEntryCtrlZ;
        finding.Numbers.Line = check.File.CtrlZLine;
        check.File.EndFails = true;
    } else if (entry.Field == 0) {
        finding.What = Message::AfterLastEntry;
        FilePlace after{last.NextLineStart, last.LineNo + 1, 1};
        AddFix(finding, {after, finding.Range.End}, {}, Applicability::SafeByText, Message::AfterLastEntryFixed);
        if (last.LineNo + 1 < endLine) AddNote(finding, Message::AfterLastEntryStart, {after, after});
        check.File.EndFails = true;
    } else {
        finding.What = EndInsideEntry(check);
        finding.Numbers.LastField = entry.Field - 1;
        finding.Numbers.Line = check.File.CtrlZLine;
        // Where the text ended early, the line is no line too many.
        bool early = finding.What == Message::EndsInsideEntryCtrlZ || finding.What == Message::EndsInsideEntryLf;
        check.File.EndFails = finding.What == Message::EndsInsideEntryCtrlZ;
        if (entry.Field == 1 && entry.EntryNo > 1 && !early) {
            AttachedNote& note = AddNote(finding, Message::EndsInsideEntryExtra, {PlaceOf(last, 0), PlaceOf(last, last.Bytes.size())});
            note.Numbers.ShiftedEntry = entry.EntryNo - 1;
        }
    }
    Tell(check, finding);
}

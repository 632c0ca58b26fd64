#include "check_def.h"

#include "def_profile.h"
#include "def_values.h"
#include "entry_fields.h"
#include "realign.h"
#include "text_rules.h"
#include "value_hints.h"

#include <cstring>

namespace {

FilePlace PlaceOf(const ValueLine& value, uint64_t column) {
    return {value.LineStart + column, value.LineNo, static_cast<int64_t>(column) + 1};
}

Finding ValueFinding(Message what, const EntryState& entry, const ValueLine& value, int field) {
    Finding finding{};
    finding.What = what;
    finding.Range = {PlaceOf(value, 0), PlaceOf(value, value.Bytes.size())};
    finding.EntryNo = entry.EntryNo;
    finding.Field = field;
    finding.Value.Assign(value.Bytes);
    return finding;
}

// The bytes of the file from start to end where the block still holds them
// all, else nothing.
std::string_view BytesInBlock(const DefCheck& check, uint64_t start, uint64_t end) {
    const DefText& text = *check.Values.Text;
    if (start < text.BlockOffset || end > text.BlockOffset + text.Block.End || end < start) return {};
    return {text.Block.Buffer + (start - text.BlockOffset), static_cast<size_t>(end - start)};
}

// The value of a UTF-8 line as def2cfg will read it once the file is
// converted: of the line's first 80 bytes in Shift-JIS, which may hold more
// than its first 80 bytes now, where the block still holds them; else of
// its whole characters among those 80.
std::string_view ConvertedValue(const DefCheck& check, const ValueLine& value) {
    if (value.NextLineStart - value.LineStart <= kMaxLineBytes + 2) return value.Bytes;
    std::string_view line = BytesInBlock(check, value.LineStart, value.NextLineStart);
    line = line.substr(0, DefLineAt(line, 0).End);
    if (line.size() <= kMaxLineBytes) return Utf8WithoutCutCharacter(value.Bytes);
    bool splits;
    return ValueOfLine(line.substr(0, Utf8PrefixWithin(line, kMaxLineBytes, splits)));
}

// Every finding passes here, those of lines among them: what the findings
// about the whole file have said already is not said again, and in a UTF-8
// file texts are quoted as UTF-8.
void Sift(void* context, const Finding& finding) {
    DefCheck& check = *static_cast<DefCheck*>(context);
    WholeFile& file = check.File;
    if (file.Utf8Told && finding.What == Message::Utf8Text) return;
    // Of a file that is no text, only that is told, where def2cfg fails.
    if (file.Binary) {
        if (SeverityOf(finding.What) != Severity::Error || file.ErrorTold) return;
        file.ErrorTold = true;
        Finding binary{};
        binary.What = Message::BinaryFile;
        binary.Range = finding.Range;
        return Hand(check.Output->Findings, binary);
    }
    if (file.Utf8Told && finding.ValueForm == TextForm::Sjis) {
        Finding utf8 = finding;
        utf8.ValueForm = TextForm::Utf8;
        return Hand(check.Output->Findings, utf8);
    }
    Hand(check.Output->Findings, finding);
}

void Hand(DefCheck& check, const Finding& finding) {
    Sift(&check, finding);
}

// Texts.

[[gnu::noinline]] void CheckTextLength(DefCheck& check, const ValueLine& value) {
    std::string_view text = value.Bytes;
    // A line that LF line ends made of several has been told of with them.
    if (check.Values.LineFeedsTold && text.find(kLineFeed) != std::string_view::npos) return;
    // A UTF-8 text is measured as it will be stored once converted.
    bool utf8 = check.File.Utf8Told || LooksLikeUtf8(text.substr(AsciiPrefix(text)));
    if (utf8) text = ConvertedValue(check, value);
    size_t size = utf8 ? SjisSizeOfUtf8(text) : text.size();
    if (size <= kMaxTextBytes) return;
    bool splits;
    size_t kept = utf8 ? Utf8PrefixWithin(text, kMaxTextBytes, splits) : kMaxTextBytes;
    if (!utf8) splits = CutSplitsCharacter(text, kMaxTextBytes);
    Finding finding = ValueFinding(splits ? Message::TextCutSplit : Message::TextCut, check.Entry, value, kTextField);
    size_t shown = text.size() < kMaxLineBytes ? text.size() : kMaxLineBytes;
    if (utf8) shown = Utf8CharacterStart(text, shown);
    finding.Value.Assign(text.substr(0, shown));
    if (utf8) finding.ValueForm = TextForm::Utf8;
    finding.Range.Start = PlaceOf(value, kept);
    finding.Numbers.Bytes = static_cast<int64_t>(size);
    finding.Other.Assign(text.substr(0, kept));
    Hand(check, finding);
}

[[gnu::noinline]] void CheckTextEncoding(DefCheck& check, const ValueLine& value, size_t ascii) {
    std::string_view text = value.Bytes;
    std::string_view rest = CharactersToCheck(text, ascii);
    if (LooksLikeUtf8(rest)) {
        Finding finding = ValueFinding(Message::Utf8Text, check.Entry, value, kTextField);
        finding.ValueForm = TextForm::Utf8;
        Hand(check, finding);
    } else if (size_t broken = FirstBrokenSjis(rest); broken != kNoPlace) {
        broken += static_cast<size_t>(rest.data() - text.data());
        Finding finding = ValueFinding(Message::BrokenShiftJis, check.Entry, value, kTextField);
        finding.Range = {PlaceOf(value, broken), PlaceOf(value, broken + 1)};
        finding.Other.Assign(text.substr(broken, 1));
        Hand(check, finding);
    } else if (size_t semicolon = WideSemicolonAfterBlank(text); semicolon != std::string_view::npos) {
        // No fix: a text may mean its full-width semicolon.
        Finding finding = ValueFinding(Message::FullWidthSemicolonText, check.Entry, value, kTextField);
        finding.Range = {PlaceOf(value, semicolon), PlaceOf(value, semicolon + 2)};
        Hand(check, finding);
    }
}

// Texts that fit pass with one look at their bytes: ASCII alone, or one
// walk over their characters.
[[gnu::always_inline]] inline void CheckText(DefCheck& check, const ValueLine& value) {
    std::string_view text = value.Bytes;
    if (text.size() > kMaxTextBytes) CheckTextLength(check, value);
    size_t ascii = AsciiPrefix(text);
    if (ascii < text.size() && !QuietText(text, ascii)) CheckTextEncoding(check, value, ascii);
}

// Integers and flags.

// Whether a valid integer value is in range by its shape alone: at most
// four decimal digits, five up to 32767 (or 32768 after a "-"), at most
// four hexadecimal digits (three after a "-"). Other shapes are looked at
// whole.
bool SurelyInRange(std::string_view value) {
    if (value.size() <= 4) return true;
    bool negative = value[0] == '-';
    value.remove_prefix(negative);
    if (value[0] == '$') return value.size() <= 4 || (value.size() == 5 && !negative);
    // Five digits from a first one below 3 settle it without a compare.
    return value.size() <= 4 || (value.size() == 5 && (value[0] < '3' || value <= (negative ? "32768" : "32767")));
}

// A decimal must fit 16 signed bits; a hexadecimal value is a bit pattern,
// of which 16 bits are kept whole, so $FFFF is -1 without a word.
[[gnu::noinline]] void CheckRange(DefCheck& check, int field, const ValueLine& value, int16_t stored) {
    int32_t number;
    if (!ParseInteger32(value.Bytes, number)) return;
    int32_t highest = value.Bytes.find('$') != std::string_view::npos ? 65535 : 32767;
    if (number >= -32768 && number <= highest) return;
    Finding finding = ValueFinding(Message::IntegerWraps, check.Entry, value, field);
    finding.Numbers.Stored = stored;
    Hand(check, finding);
}

Finding MalformedValue(const EntryState& entry, int field, const ValueLine& value) {
    bool integer = kEntryFields[field].Kind == FieldKind::Integer;
    ValueHint hint = integer ? HintForInteger(value.Bytes) : HintForFlag(value.Bytes);
    Finding finding = ValueFinding(hint.What, entry, value, field);
    finding.Other = hint.Other;
    finding.Numbers.WideKinds = hint.WideKinds;
    if (hint.HasFix) AddFix(finding, {PlaceOf(value, hint.FixFrom), PlaceOf(value, hint.FixTo)}, hint.FixBytes.View());
    return finding;
}

// Each tells what def2cfg would make of the value; false when it would
// fail. The usual value passes without a call.
[[gnu::always_inline]] inline bool CheckInteger(DefCheck& check, int field, const ValueLine& value) {
    int16_t number;
    if (!ParseLineInteger(value.Bytes, number)) return false;
    if (!SurelyInRange(value.Bytes)) CheckRange(check, field, value, number);
    return true;
}

[[gnu::always_inline]] inline bool CheckValue(DefCheck& check, int field, const ValueLine& value) {
    bool flag;
    switch (kEntryFields[field].Kind) {
    case FieldKind::Text: CheckText(check, value); return true;
    case FieldKind::Integer: return CheckInteger(check, field, value);
    case FieldKind::Flag: return ParseLineFlag(value.Bytes, flag);
    }
    return false;
}

// Re-alignment.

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
        AddFix(finding, {hash, after}, ";");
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

// The line of the value, or one before it in the entry, holds an LF alone
// which made two lines one: that is what shifted the values.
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

// The value line just read, as the check took it, for a caller that asks.
[[gnu::noinline]] void TellValueRead(const DefCheck& check, int field, int failsAs = kNoField, Shift shift = {}) {
    const EntryState& entry = check.Entry;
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
    Hand(check, finding);
    ApplyShift(entry, shift);
    if (entry.Field > kFieldCount) {
        // The malformed value starts the next entry, as its text.
        EndEntry(check);
        StartEntry(entry, value);
        entry.Field = 1;
    }
    if (check.Output->ValueRead) TellValueRead(check, shift.Kind == ShiftKind::Extra ? kNoField : entry.Field - 1, field, shift);
}

// The end.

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

// The text ended before the entry had all its values.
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
    } else if (entry.Field == 0) {
        finding.What = Message::AfterLastEntry;
        FilePlace after{last.NextLineStart, last.LineNo + 1, 1};
        AddFix(finding, {after, finding.Range.End}, {});
        if (last.LineNo + 1 < endLine) AddNote(finding, Message::AfterLastEntryStart, {after, after});
    } else {
        finding.What = EndInsideEntry(check);
        finding.Numbers.LastField = entry.Field - 1;
        finding.Numbers.Line = check.File.CtrlZLine;
        // Where the text ended early, the line is no line too many.
        bool early = finding.What == Message::EndsInsideEntryCtrlZ || finding.What == Message::EndsInsideEntryLf;
        if (entry.Field == 1 && entry.EntryNo > 1 && !early) {
            AttachedNote& note = AddNote(finding, Message::EndsInsideEntryExtra, {PlaceOf(last, 0), PlaceOf(last, last.Bytes.size())});
            note.Numbers.ShiftedEntry = entry.EntryNo - 1;
        }
    }
    Hand(check, finding);
}

// The entry read whole, for its outline: out of the usual way.
[[gnu::noinline]] void TellEntryRead(DefCheck& check) {
    const EntryState& entry = check.Entry;
    const ValueLine& last = entry.LastValue;
    EntrySpan span{entry.EntryNo, entry.Start, {last.NextLineStart, last.LineNo + 1, 1}, {}};
    span.Text.Assign(entry.Text.View());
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

void CheckEntries(DefCheck& check) {
    EntryState& entry = check.Entry;
    for (;;) {
        if (!CheckNextValue(check, entry.Field)) return HandEnd(check);
        if (entry.Field < kFieldCount || entry.SkipValues > 0) continue;
        int64_t lastLine = entry.LastValue.LineNo;
        EndEntry(check);
        if (TextEndsAfter(check.Values, lastLine)) return;
    }
}

// The whole file.

Finding FileFinding(Message what, std::string_view start, uint64_t from, uint64_t to) {
    LineAndColumn place = LineAndColumnOf(start, from);
    Finding finding{};
    finding.What = what;
    finding.Range = {{from, place.Line, place.Column}, {to, place.Line, place.Column + static_cast<int64_t>(to - from)}};
    return finding;
}

void HandByteOrderMark(DefCheck& check, std::string_view start) {
    size_t lineEnd = DefLineAt(start, 0).End;
    std::string_view line = start.substr(0, lineEnd < kMaxLineBytes ? lineEnd : kMaxLineBytes);
    bool alone = ValueOfLine(line) == kByteOrderMark;
    Finding finding = FileFinding(alone ? Message::ByteOrderMarkValue : Message::ByteOrderMark, start, 0, kByteOrderMark.size());
    finding.Value.Assign(kByteOrderMark);  // what the fix deletes
    AddFix(finding, finding.Range, {});
    Hand(check, finding);
}

void HandLineEnds(DefCheck& check, std::string_view start, const FileProfile& profile) {
    uint64_t lf = profile.FirstLoneLineFeed;
    Finding finding = FileFinding(profile.CarriageReturns ? Message::MixedLineEnds : Message::LfLineEnds, start, lf, lf + 1);
    if (profile.CarriageReturns) finding.Numbers.Line = finding.Range.Start.Line;
    else finding.Numbers.Lines = EditorLineCount(start);
    Hand(check, finding);
    check.Values.LineFeedsTold = true;
}

void HandCtrlZFirst(DefCheck& check, std::string_view start, int64_t fileSize) {
    uint64_t ctrlZ = static_cast<uint64_t>(check.Values.Text->CtrlZOffset);
    std::string_view before = start.substr(0, ctrlZ);
    size_t lineEnd = before.rfind(kCarriageReturn);
    before.remove_prefix(lineEnd == std::string_view::npos ? 0 : lineEnd + 1);
    bool inComment = before.find(';') != std::string_view::npos;
    Finding finding = FileFinding(CtrlZMessage(*check.Values.Text, fileSize, inComment), start, ctrlZ, static_cast<uint64_t>(fileSize));
    finding.Range.End.Column = finding.Range.Start.Column + 1;
    finding.Numbers.Bytes = fileSize - static_cast<int64_t>(ctrlZ) - 1;
    Hand(check, finding);
    check.File.CtrlZLine = finding.Range.Start.Line;
}

// What the first block tells of the whole file, said before anything else.
void HandWholeFile(DefCheck& check, int64_t fileSize) {
    DefText& text = *check.Values.Text;
    if (!HaveBytes(text, text.ReadPlace)) return;
    std::string_view start(text.Block.Buffer, text.Block.End);
    bool mark = ByteOrderMarkSize(start) > 0;
    FileProfile profile = ProfileOf(start.substr(ByteOrderMarkSize(start)));
    if (mark) {
        HandByteOrderMark(check, start);
        profile.FirstLoneLineFeed += kByteOrderMark.size();
        profile.FirstUtf8 += kByteOrderMark.size();
    }
    if (profile.Binary) {
        check.File.Binary = true;
        return;
    }
    check.File.LinesHoldValues = profile.EditorValues;
    if (profile.LoneLineFeeds) HandLineEnds(check, start, profile);
    if (profile.Utf8) {
        Hand(check, FileFinding(Message::Utf8File, start, profile.FirstUtf8, profile.FirstUtf8 + 1));
        check.File.Utf8Told = check.Values.Utf8Told = true;
    }
    int64_t ctrlZ = text.CtrlZOffset;
    if (ctrlZ >= 0 && static_cast<uint64_t>(ctrlZ) < text.Block.Offset && fileSize > ctrlZ + 1) HandCtrlZFirst(check, start, fileSize);
}

}  // namespace

DefCheckResult CheckDef(DefCheck& check, DefText& text, int64_t fileSize, const DefCheckOutput& output) {
    check.Output = &output;
    check.Entry = {};
    check.Result = {};
    check.File = {};
    StartValues(check.Values, text, {Sift, &check});
    HandWholeFile(check, fileSize);
    CheckEntries(check);
    if (check.File.CtrlZLine == 0) HandCtrlZ(check.Values, fileSize);
    else HandPendingFindings(check.Values);
    if (check.File.Binary && !check.File.ErrorTold) Hand(output.Findings, FileFinding(Message::BinaryFileComplete, {}, 0, 0));
    return check.Result;
}

DefCheckResult CheckDefFrom(DefCheckRoom& room, BlockSource source, int64_t size, const DefCheckOutput& output) {
    DefText text;
    text.Block = {{-1}, room.Block, sizeof room.Block};
    text.Block.Source = source;
    return CheckDef(room.Check, text, size, output);
}

namespace {

struct BytesLeft {
    std::string_view Bytes;
};

size_t CopyBytes(void* context, char* buffer, size_t capacity) {
    std::string_view& left = static_cast<BytesLeft*>(context)->Bytes;
    size_t size = left.size() < capacity ? left.size() : capacity;
    if (size > 0) memcpy(buffer, left.data(), size);
    left.remove_prefix(size);
    return size;
}

}  // namespace

DefCheckResult CheckDefBytes(DefCheckRoom& room, std::string_view bytes, const DefCheckOutput& output) {
    BytesLeft left{bytes};
    return CheckDefFrom(room, {CopyBytes, &left}, static_cast<int64_t>(bytes.size()), output);
}

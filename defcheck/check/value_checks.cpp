#include "value_checks.h"

namespace {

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

}  // namespace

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
    Tell(check, finding);
}

[[gnu::noinline]] void CheckTextEncoding(DefCheck& check, const ValueLine& value, size_t ascii) {
    std::string_view text = value.Bytes;
    std::string_view rest = CharactersToCheck(text, ascii);
    if (LooksLikeUtf8(rest)) {
        Finding finding = ValueFinding(Message::Utf8Text, check.Entry, value, kTextField);
        finding.ValueForm = TextForm::Utf8;
        AddWholeFileFix(finding, WholeFileEdit::ShiftJisText, Message::Utf8TextFixed);
        Tell(check, finding);
    } else if (size_t broken = FirstBrokenSjis(rest); broken != kNoPlace) {
        broken += static_cast<size_t>(rest.data() - text.data());
        Finding finding = ValueFinding(Message::BrokenShiftJis, check.Entry, value, kTextField);
        finding.Range = {PlaceOf(value, broken), PlaceOf(value, broken + 1)};
        finding.Other.Assign(text.substr(broken, 1));
        Tell(check, finding);
    } else if (size_t semicolon = WideSemicolonAfterBlank(text); semicolon != kNoPlace) {
        // No fix: a text may mean its full-width semicolon.
        Finding finding = ValueFinding(Message::FullWidthSemicolonText, check.Entry, value, kTextField);
        finding.Range = {PlaceOf(value, semicolon), PlaceOf(value, semicolon + 2)};
        Tell(check, finding);
    }
}

// Integers and flags.

// A decimal must fit 16 signed bits; a hexadecimal value is a bit pattern,
// of which 16 bits are kept whole, so $FFFF is -1 without a word.
[[gnu::noinline]] void CheckRange(DefCheck& check, int field, const ValueLine& value, int16_t stored) {
    int32_t number;
    if (!ParseInteger32(value.Bytes, number)) return;
    int32_t highest = value.Bytes.find('$') != std::string_view::npos ? 65535 : 32767;
    if (number >= -32768 && number <= highest) return;
    Finding finding = ValueFinding(Message::IntegerWraps, check.Entry, value, field);
    finding.Numbers.Stored = stored;
    Tell(check, finding);
}

Finding MalformedValue(const EntryState& entry, int field, const ValueLine& value) {
    bool integer = kEntryFields[field].Kind == FieldKind::Integer;
    ValueHint hint = integer ? HintForInteger(value.Bytes) : HintForFlag(value.Bytes);
    Finding finding = ValueFinding(hint.What, entry, value, field);
    finding.Other = hint.Other;
    finding.Numbers.WideKinds = hint.WideKinds;
    if (!hint.HasFix) return finding;
    // A fix that would drop a comment is the user's to make.
    std::string_view deleted = value.Bytes.substr(hint.FixFrom, hint.FixTo - hint.FixFrom);
    Applicability applies = deleted.find(';') == std::string_view::npos ? Applicability::Safe : Applicability::EditorOnly;
    AddFix(finding, {PlaceOf(value, hint.FixFrom), PlaceOf(value, hint.FixTo)}, hint.FixBytes.View(), applies, FixedOf(hint.What));
    return finding;
}

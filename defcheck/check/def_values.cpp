/*
 * Hands out the value lines of a text in order and lets the check look past them. While no lines
 * are kept, values come straight from the reader; LookAhead fills a ring of kept lines, which
 * NextKeptValue empties from the oldest on before the reader is used again. Findings about a line
 * itself are told when it is passed, not when it is looked at ahead, and those of a value's line
 * wait in Pending until the next value is asked for. StartValues comes first, and HoldValue before
 * any LookAhead past a value still in use.
 */
#include "def_values.h"

#include "text_rules.h"

#include <cstring>

namespace {


FilePlace PlaceIn(const LineFacts& line, uint64_t column) {
    return {line.Start + column, line.LineNo, static_cast<int64_t>(column) + 1};
}

Finding LineFinding(Message what, const LineFacts& line, uint64_t from, uint64_t to) {
    Finding finding{};
    finding.What = what;
    finding.Range = {PlaceIn(line, from), PlaceIn(line, to)};
    return finding;
}

// Whether a UTF-8 line over 80 bytes fits in 80 once converted: measured
// where the block still holds it, else with its dropped bytes counted as
// they are, which they are at most.
bool FitsOnceConverted(const ValueStream& values, const LineFacts& line, std::string_view kept) {
    const DefText& text = *values.Text;
    uint64_t blockEnd = text.BlockOffset + text.Block.End;
    // A kept line may be handed on after the reader has moved to another block, so its bytes are
    // measured here only if the current block holds the line from its start to past its line end.
    if (line.Start >= text.BlockOffset && line.NextStart <= blockEnd) {
        std::string_view whole(text.Block.Buffer + (line.Start - text.BlockOffset), static_cast<size_t>(kMaxLineBytes + line.DroppedBytes));
        return SjisSizeOfUtf8(whole) <= kMaxLineBytes;
    }
    // With 60 converted bytes kept, 15 dropped ones give 75 and fit; 25 give 85 and count as too
    // long, even if converting them would have made them shorter.
    return SjisSizeOfUtf8(kept) + line.DroppedBytes <= kMaxLineBytes;
}

Message LongLineMessage(const LineFacts& line) {
    if (line.DroppedValue) return Message::LongLineValueCut;
    return Message::LongLineBlanks;
}

}  // namespace

void HandLineWarningsOf(ValueStream& values, const LineFacts& line, const char* bytes) {
    std::string_view view(bytes, line.Length);
    bool lineFeed = line.Warnings & kLoneLineFeed;
    // Noted before the return below, so that it also follows lines whose findings are held back.
    if (lineFeed) values.LastLoneLineFeedLine = line.LineNo;
    // What follows from the file's LF line ends has been told with them.
    if (lineFeed && values.LineFeedsTold) return;
    if (lineFeed) {
        size_t lf = view.find(kLineFeed);
        // DroppedLineFeed counts from 1, with 0 for none: 1 is the first byte past the 80 kept, at
        // index 80, which is column 81.
        if (lf == std::string_view::npos) lf = kMaxLineBytes + line.DroppedLineFeed - 1;
        Finding finding = LineFinding(Message::LfLineEnd, line, lf, lf + 1);
        AddWholeFileFix(finding, WholeFileEdit::CrLf, Message::LfLineEndFixed);
        Hand(values.Sink, finding);
    }
    if ((line.Warnings & kLongLine) && !(values.Utf8Told && FitsOnceConverted(values, line, view))) {
        Finding finding = LineFinding(LongLineMessage(line), line, kMaxLineBytes, kMaxLineBytes + line.DroppedBytes);
        finding.Numbers.Bytes = static_cast<int64_t>(kMaxLineBytes + line.DroppedBytes);
        finding.Value.Assign(view.substr(0, line.ValueLength));
        Hand(values.Sink, finding);
    }
}

namespace {

inline void HandLineWarnings(ValueStream& values, const LineFacts& line, const char* bytes) {
    if (line.Warnings) HandLineWarningsOf(values, line, bytes);
}

bool Full(const KeptLines& kept) {
    // Head and Tail count on without wrapping, so their difference is the number of lines kept,
    // and a full ring differs from an empty one.
    return kept.Tail - kept.Head == kKeptLines;
}

bool Empty(const KeptLines& kept) {
    return kept.Tail == kept.Head;
}

KeptLine& Slot(KeptLines& kept, uint64_t at) {
    // Position 130 lands in slot 2 of 128. The slot is free by then, as positions kept at one time
    // span at most 128.
    return kept.Lines[at % kKeptLines];
}

}  // namespace

// Puts a copy of the line, or the end of the text, at the end of the kept
// lines; there is room.
void Keep(ValueStream& values, const DefLine* line, uint8_t warnings) {
    KeptLine& slot = Slot(values.Kept, values.Kept.Tail++);
    if (line) {
        slot.Facts = FactsOf(values, *line, warnings);
        memcpy(slot.Bytes, line->Bytes, line->Length);
        // Zeros after the line let a word be read at its last bytes without picking up those of
        // the slot's former line.
        memset(slot.Bytes + line->Length, 0, kLineWordBytes);
    } else {
        uint64_t end = NextByteOffset(*values.Text);
        // The end carries the number of the last line read, which TextEndsAfter compares, and a
        // ValueLength of 0.
        slot.Facts = {values.LineNo, end, end, 0, 0, 0, 0, 0, false, false, true};
    }
}

namespace {

// Keeps the next line that says something, or the end; false when there is
// no room, or the end is kept already.
bool KeepNext(ValueStream& values) {
    KeptLines& kept = values.Kept;
    if (Full(kept) || (!Empty(kept) && Slot(kept, kept.Tail - 1).Facts.IsEnd)) return false;
    while (NextLine(values)) {
        const DefLine& line = values.Text->Line;
        uint8_t warnings = LineWarnings(values, line);
        // Blank and comment lines without findings take no room in the ring, but they have been
        // counted in LineNo.
        if (line.ValueLength == 0 && warnings == 0) continue;
        Keep(values, &line, warnings);
        return true;
    }
    Keep(values, nullptr, 0);
    return true;
}

}  // namespace

// The kept lines from the oldest on, passed: their findings told, the first
// value handed out. False where they run out first (the reader goes on) or
// at the end of the text. There is at least one.
bool NextKeptValue(ValueStream& values, ValueLine& value) {
    for (;;) {
        KeptLine& line = Slot(values.Kept, values.Kept.Head);
        const LineFacts& facts = line.Facts;
        if (facts.IsEnd) {
            // Head stays on the end, so the ring is not empty from here on and each later call for
            // a value comes back to this place instead of the reader.
            values.Ended = true;
            return false;
        }
        ++values.Kept.Head;
        if (facts.ValueLength == 0) {
            HandLineWarnings(values, facts, line.Bytes);
            // Ended is still false here, which tells NextValue to go on with the reader.
            if (Empty(values.Kept)) return false;
            continue;
        }
        if (facts.Warnings) HoldLineWarnings(values, facts, line.Bytes);
        // Head has passed this slot, so a later look-ahead may overwrite it. The copy includes the
        // zeros after the line.
        memcpy(values.Current, line.Bytes, sizeof values.Current);
        value = {{values.Current, facts.ValueLength}, facts.LineNo, facts.Start, facts.NextStart};
        return true;
    }
}

void HoldLineWarnings(ValueStream& values, const LineFacts& line, const char* bytes) {
    // One place is enough: NextValue tells what is pending before it fetches another value.
    values.Pending = line;
    memcpy(values.PendingBytes, bytes, line.Length);
    values.HasPending = true;
}

void HandPending(ValueStream& values) {
    values.HasPending = false;
    HandLineWarningsOf(values, values.Pending, values.PendingBytes);
}

void StartValues(ValueStream& values, DefText& text, FindingSink sink) {
    values.HasPending = false;
    values.LineFeedsTold = false;
    values.LastLoneLineFeedLine = 0;
    values.Utf8Told = false;
    values.Text = &text;
    values.Sink = sink;
    values.Kept.Head = values.Kept.Tail = 0;
    values.LineNo = 0;
    values.LastLineStart = 0;
    values.Ended = false;
    // No block starts at this offset, so the first line read gets its block scanned for a lone LF.
    values.ScannedBlock = values.QuietBlock = ~uint64_t{0};
}

void HoldValue(ValueStream& values, ValueLine& value) {
    // A value from a kept line is in Current already; one from the reader still points at the
    // reader's bytes, which reading on may replace.
    if (value.Bytes.data() == values.Current) return;
    memcpy(values.Current, value.Bytes.data(), value.Bytes.size());
    memset(values.Current + value.Bytes.size(), 0, kLineWordBytes);
    value.Bytes = {values.Current, value.Bytes.size()};
}

size_t LookAhead(ValueStream& values, ValueLine* ahead, size_t max, bool& endsAfter) {
    KeptLines& kept = values.Kept;
    size_t found = 0;
    endsAfter = values.Ended;
    // Head does not move, so the lines looked at are still passed, and their findings told, later.
    // With two values left, a max of 3 returns 2 and sets endsAfter; the end is looked for only
    // while fewer than max are found.
    for (uint64_t at = kept.Head; found < max && !values.Ended; ++at) {
        // KeepNext fails here only for want of room, since a kept end would have stopped the loop
        // before.
        if (at == kept.Tail && !KeepNext(values)) break;
        const KeptLine& line = Slot(kept, at);
        if (line.Facts.IsEnd) {
            endsAfter = true;
            break;
        }
        if (line.Facts.ValueLength > 0) {
            const LineFacts& facts = line.Facts;
            // These views point into the ring and hold only until their slots are used again.
            ahead[found++] = {{line.Bytes, facts.ValueLength}, facts.LineNo, facts.Start, facts.NextStart};
        }
    }
    return found;
}

bool TextEndsAfter(ValueStream& values, int64_t lastValueLine) {
    if (values.Ended) return EndLineNo(values) == lastValueLine;
    if (Empty(values.Kept)) return TextEnded(*values.Text);
    const LineFacts& next = Slot(values.Kept, values.Kept.Head).Facts;
    return next.IsEnd && next.LineNo == lastValueLine;
}

int64_t EndLineNo(const ValueStream& values) {
    // This is the last line of the text only once the reader has reached the end; a look-ahead
    // moves it on as well.
    return values.LineNo;
}

uint64_t EndLineStart(const ValueStream& values) {
    return values.LastLineStart;
}

uint64_t EndOffset(const ValueStream& values) {
    return NextByteOffset(*values.Text);
}

void HandPendingFindings(ValueStream& values) {
    if (values.HasPending) HandPending(values);
}

namespace {

// Padding after a Ctrl-Z (more of them, NULs) holds no value, nor do blank
// and comment lines.
bool HoldsValue(std::string_view bytes, bool comment) {
    // Only a CR ends a comment here, not an LF: ";a\n1" holds no value, ";a\r1" does.
    for (char byte : bytes) {
        if (byte == kCarriageReturn) comment = false;
        else if (byte == ';') comment = true;
        else if (!comment && byte != ' ' && byte != '\t' && byte != kLineFeed && byte != kCtrlZ && byte != '\0') return true;
    }
    return false;
}

}  // namespace

Message CtrlZMessage(const DefText& text, int64_t fileSize, bool inComment) {
    const BlockReader& block = text.Block;
    // Both are indexes into the block's buffer: with the block at offset 4096 and the Ctrl-Z at
    // 4100, the rest starts at 5. The block must still be the one that holds the Ctrl-Z.
    uint64_t from = static_cast<uint64_t>(text.CtrlZOffset) + 1 - text.BlockOffset;
    uint64_t to = block.Offset - text.BlockOffset;
    bool unread = fileSize > static_cast<int64_t>(block.Offset);
    bool values = unread || (from < to && HoldsValue({block.Buffer + from, static_cast<size_t>(to - from)}, inComment));
    return values ? Message::CtrlZBeforeEndValues : Message::CtrlZBeforeEnd;
}

void AddCtrlZFix(Finding& finding) {
    const FilePlace& at = finding.Range.Start;
    // The fix covers the single byte of the Ctrl-Z, though the finding's range runs to the end of
    // the file.
    AddFix(finding, {at, {at.Offset + 1, at.Line, at.Column + 1}}, {}, Applicability::SafeByCheck, Message::CtrlZBeforeEndFixed);
}

void HandCtrlZ(ValueStream& values, int64_t fileSize, bool endFails) {
    HandPendingFindings(values);
    const DefText& text = *values.Text;
    // A Ctrl-Z as the last byte hides nothing: at offset 100 of 101 bytes it is passed over. An
    // unknown size of -1 ends here too.
    if (text.CtrlZOffset < 0 || fileSize <= text.CtrlZOffset + 1) return;
    const DefLine& line = text.Line;
    uint64_t lastLength = line.Length + (line.Length == kMaxLineBytes ? line.DroppedBytes : 0);
    uint64_t ctrlZ = static_cast<uint64_t>(text.CtrlZOffset);
    // With no line end between them, the Ctrl-Z stands right after the last line's bytes: a line
    // of 5 bytes from offset 200 puts it at 205, column 6. After a CR LF it would be at 207, on a
    // line of its own.
    bool inLastLine = values.LineNo > 0 && ctrlZ == values.LastLineStart + lastLength;
    int64_t lineNo = inLastLine ? values.LineNo : values.LineNo + 1;
    uint64_t lineStart = inLastLine ? values.LastLineStart : NextByteOffset(text);
    Finding finding{};
    bool inComment = inLastLine && (memchr(line.Bytes, ';', line.Length) || line.DroppedInComment);
    finding.What = CtrlZMessage(text, fileSize, inComment);
    int64_t column = static_cast<int64_t>(ctrlZ - lineStart) + 1;
    // The end pairs the offset of the file's end with the place just after the Ctrl-Z, as lines
    // past it are not counted.
    finding.Range = {{ctrlZ, lineNo, column}, {static_cast<uint64_t>(fileSize), lineNo, column + 1}};
    finding.Numbers.Bytes = fileSize - text.CtrlZOffset - 1;
    if (endFails && finding.What == Message::CtrlZBeforeEndValues) AddCtrlZFix(finding);
    Hand(values.Sink, finding);
}

// The values of a DEF text, one at a time, as def2cfg reads them, with a
// look-ahead for re-alignment. The findings of a line itself (an LF in it,
// a byte-order mark, bytes past the 80th) are made here and handed to the
// sink as the line is passed, so they come in file order whether the line
// was read straight from the reader or kept for looking ahead.
#pragma once

#include "def_text.h"
#include "byte_masks.h"
#include "finding.h"

#include <cstdint>
#include <string_view>

// A value to check, where it stands. A word can be read at its start.
struct ValueLine {
    std::string_view Bytes;
    int64_t LineNo = 0;
    uint64_t LineStart = 0;  // file offset of the line's first byte
    uint64_t NextLineStart = 0;  // file offset after its line end
};

// What the reader said of a line, for the findings of the line itself.
struct LineFacts {
    int64_t LineNo;
    uint64_t Start;  // file offset of its first byte
    uint64_t NextStart;  // file offset after its line end
    uint64_t DroppedBytes;
    uint64_t DroppedLineFeed;
    uint8_t Length;
    uint8_t ValueLength;  // 0: a line kept for its findings, or the end
    uint8_t Warnings;
    bool DroppedValue;
    bool DroppedInComment;
    bool IsEnd;
};

// A line kept while the check looks ahead: its facts and its first 80
// bytes, with room to read a word at any of them.
struct KeptLine {
    LineFacts Facts;
    char Bytes[kMaxLineBytes + kLineWordBytes];
};

// Lines that say something, kept from the reader until the check passes
// them: lines with a value, lines with findings of their own, the end. It
// never holds more than kKeptLines; a look-ahead stops where it is full.
constexpr size_t kKeptLines = 128;

struct KeptLines {
    KeptLine Lines[kKeptLines];
    uint64_t Head = 0;  // the oldest kept
    uint64_t Tail = 0;  // one past the newest
};

struct ValueStream {
    DefText* Text;
    FindingSink Sink;
    KeptLines Kept;
    int64_t LineNo = 0;  // lines read from the reader so far
    uint64_t LastLineStart = 0;  // file offset of the last line read
    bool Ended = false;  // the end of the text has been passed
    // The file's LF line ends have been told of as a whole: lines that hold
    // an LF alone get no findings of their own for it.
    bool LineFeedsTold = false;
    int64_t LastLoneLineFeedLine = 0;  // the last line passed that holds an LF alone
    // The file has been told to be UTF-8: lines are measured as they will be
    // once it is converted to Shift-JIS.
    bool Utf8Told = false;
    // The findings of the last value's line itself, told after those of its
    // value, so that the findings of a line come in column order.
    bool HasPending = false;
    LineFacts Pending;
    char PendingBytes[kMaxLineBytes];
    // The block last looked at for an LF, and the same block if it has
    // none without a CR before it.
    uint64_t ScannedBlock = ~uint64_t{0};
    uint64_t QuietBlock = ~uint64_t{0};
    // The last value handed out, when it came from a kept line, which a
    // look-ahead may then reuse.
    char Current[kMaxLineBytes + kLineWordBytes];
};

void StartValues(ValueStream& values, DefText& text, FindingSink sink);


// The value last handed out, kept so that it stays valid while the check
// looks ahead past it.
void HoldValue(ValueStream& values, ValueLine& value);

// The values after the one last handed out, up to max of them, into
// ahead; returns how many. endsAfter tells whether the text ends right
// after them; false also where the kept lines are full, and nothing is
// known of what follows.
size_t LookAhead(ValueStream& values, ValueLine* ahead, size_t max, bool& endsAfter);

// Whether the text ends right after the last value handed out, whose line
// is lastValueLine: def2cfg tests only that after each entry.
bool TextEndsAfter(ValueStream& values, int64_t lastValueLine);

// The line def2cfg read last when the text ended: its number and where it
// starts; and where the text ends.
int64_t EndLineNo(const ValueStream& values);
uint64_t EndLineStart(const ValueStream& values);
uint64_t EndOffset(const ValueStream& values);

// The Ctrl-Z that ended the text before the end of the file, if one did;
// the findings still to be told first. endFails: the text fails where it
// ends (after the last entry).
void HandCtrlZ(ValueStream& values, int64_t fileSize, bool endFails);
// The fix of a Ctrl-Z that ends the text before value lines where the
// text fails there: removing it, where what follows reads without errors.
void AddCtrlZFix(Finding& finding);
// How the Ctrl-Z that ended the text is told: whether what def2cfg ignores
// after it holds a value line, judged on the rest of the block that holds
// it; bytes of the file past that block count as values. inComment: the
// Ctrl-Z stands in a comment, which the rest of its line belongs to.
Message CtrlZMessage(const DefText& text, int64_t fileSize, bool inComment);
void HandPendingFindings(ValueStream& values);

// The usual value comes straight from the reader, its line found without a
// call; the rest is kept out of line.

constexpr uint8_t kLongLine = 1, kLoneLineFeed = 2;

void HandLineWarningsOf(ValueStream& values, const LineFacts& line, const char* bytes);
void HoldLineWarnings(ValueStream& values, const LineFacts& line, const char* bytes);
void HandPending(ValueStream& values);
void Keep(ValueStream& values, const DefLine* line, uint8_t warnings);
bool NextKeptValue(ValueStream& values, ValueLine& value);

// An LF is looked for in the lines of a block that has one without a CR
// before it, and in the first line read into each block, which holds any
// bytes carried over from the block before.
inline bool NeedsLineFeedCheck(ValueStream& values) {
    const DefText& text = *values.Text;
    if (text.BlockOffset == values.ScannedBlock) return values.QuietBlock != values.ScannedBlock;
    const BlockReader& block = text.Block;
    values.ScannedBlock = text.BlockOffset;
    values.QuietBlock = HasLoneLineFeed(block.Buffer, block.End) ? ~uint64_t{0} : text.BlockOffset;
    return true;
}

// Only lines of 80 bytes or more can have dropped any.
inline uint64_t DroppedOf(const DefLine& line) {
    return line.Length == kMaxLineBytes ? line.DroppedBytes : 0;
}

inline uint64_t DroppedLineFeedOf(const DefLine& line) {
    return line.Length == kMaxLineBytes && line.DroppedBytes > 0 ? line.DroppedLineFeed : 0;
}

inline uint8_t LineWarningsOf(ValueStream& values, const DefLine& line);

// The findings a line has of its own, as bits. Most lines are short, in a
// block without a lone LF and not the first: they pass at the first test.
[[gnu::always_inline]] inline uint8_t LineWarnings(ValueStream& values, const DefLine& line) {
    if (line.Length < kMaxLineBytes && values.Text->BlockOffset == values.QuietBlock) return 0;
    return LineWarningsOf(values, line);
}

inline uint8_t LineWarningsOf(ValueStream& values, const DefLine& line) {
    uint8_t warnings = 0;
    // A line that loses only comment bytes loses nothing def2cfg reads.
    if (line.Length == kMaxLineBytes && line.DroppedBytes > 0 && (line.DroppedValue || !line.DroppedInComment)) {
        warnings |= kLongLine;
    }
    if (NeedsLineFeedCheck(values) && (memchr(line.Bytes, kLineFeed, line.Length) || DroppedLineFeedOf(line))) {
        warnings |= kLoneLineFeed;
    }
    return warnings;
}

inline LineFacts FactsOf(const ValueStream& values, const DefLine& line, uint8_t warnings) {
    return {values.LineNo, values.LastLineStart, NextByteOffset(*values.Text), DroppedOf(line), DroppedLineFeedOf(line), line.Length, line.ValueLength, warnings,
            line.DroppedValue, line.DroppedInComment, false};
}

// Reads the next line; false at the end of the text.
[[gnu::always_inline]] inline bool NextLine(ValueStream& values) {
    uint64_t start = NextByteOffset(*values.Text);
    if (!ReadLine(*values.Text)) return false;
    ++values.LineNo;
    values.LastLineStart = start;
    return true;
}

// The next value straight from the reader; false at the end of the text.
[[gnu::always_inline]] inline bool DirectValue(ValueStream& values, ValueLine& value) {
    while (NextLine(values)) {
        const DefLine& line = values.Text->Line;
        if (uint8_t warnings = LineWarnings(values, line)) {
            LineFacts facts = FactsOf(values, line, warnings);
            if (line.ValueLength == 0) HandLineWarningsOf(values, facts, line.Bytes);
            else HoldLineWarnings(values, facts, line.Bytes);
        }
        if (line.ValueLength == 0) continue;
        value = {line.Value(), values.LineNo, values.LastLineStart, NextByteOffset(*values.Text)};
        return true;
    }
    Keep(values, nullptr, 0);
    values.Ended = true;
    return false;
}

// The next value, false at the end of the text (and from then on).
// Once the text has ended, its end stays kept.
[[gnu::always_inline]] inline bool NextValue(ValueStream& values, ValueLine& value) {
    if (values.HasPending) HandPending(values);
    if (values.Kept.Tail == values.Kept.Head) return DirectValue(values, value);
    // A kept line without a value, last before the end, leaves the kept
    // lines empty: the reader goes on.
    if (NextKeptValue(values, value)) return true;
    return !values.Ended && DirectValue(values, value);
}


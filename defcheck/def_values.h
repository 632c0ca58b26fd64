// The values of a DEF text, one at a time, as def2cfg reads them, with a
// look-ahead for re-alignment. The findings of a line itself (an LF in it,
// a byte-order mark, bytes past the 80th) are made here and handed to the
// sink as the line is passed, so they come in file order whether the line
// was read straight from the reader or kept for looking ahead.
#pragma once

#include "def_text.h"
#include "finding.h"

#include <cstdint>
#include <string_view>

// A value to check, where it stands. A word can be read at its start.
struct ValueLine {
    std::string_view Bytes;
    int64_t LineNo = 0;
    uint64_t LineStart = 0;  // file offset of the line's first byte
    uint64_t LineLength = 0;  // all its bytes, those past the 80th too
    uint64_t NextLineStart = 0;  // file offset after its line end
};

// What the reader said of a line, for the findings of the line itself.
struct LineFacts {
    int64_t LineNo;
    uint64_t Start;  // file offset of its first byte
    uint64_t NextStart;  // file offset after its line end
    uint64_t DroppedBytes;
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
    // The block last looked at for an LF, and the same block if it has
    // none without a CR before it.
    uint64_t ScannedBlock = ~uint64_t{0};
    uint64_t QuietBlock = ~uint64_t{0};
    // The last value handed out, when it came from a kept line, which a
    // look-ahead may then reuse.
    char Current[kMaxLineBytes + kLineWordBytes];
};

void StartValues(ValueStream& values, DefText& text, FindingSink sink);

// The next value, false at the end of the text (and from then on).
bool NextValue(ValueStream& values, ValueLine& value);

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

// The Ctrl-Z that ended the text before the end of the file, if one did.
void ReportCtrlZ(ValueStream& values, int64_t fileSize);

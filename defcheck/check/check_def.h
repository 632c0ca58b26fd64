// The check of a DEF text: it is read by the same line and value rules as
// def2cfg reads it, and every place where def2cfg would fail, or would take
// a value other than it reads, is handed to the sink as a finding.
#pragma once

#include "def_text.h"
#include "def_values.h"
#include "finding.h"
#include "finding_order.h"
#include "realign.h"

#include <cstdint>
#include <string_view>

// An entry as it stands in the file, for outlines.
struct EntrySpan {
    int64_t EntryNo;
    FilePlace Start;  // the start of its first value line
    FilePlace End;    // the end of its last value line
    // Its text as def2cfg stores it (kMaxTextBytes at most), while the call
    // lasts: most entries are told for their places only.
    std::string_view Text;
};

// How the check read a value line: as which field of which entry, or as
// a line too many; for a value def2cfg fails on, the field def2cfg reads
// it as and how the entries go on after it.
struct ValueReading {
    const ValueLine* Value;
    int64_t EntryNo;
    int Field;  // kNoField: a line too many, passed over
    int FailsAs;  // kNoField where def2cfg takes the value
    Shift Shifted;
};

struct DefCheck;

struct DefCheckOutput {
    FindingSink Findings;
    // Each entry read whole, in file order; may be null.
    void (*EntryRead)(void* context, const EntrySpan& entry) = nullptr;
    // Each value line as it is read, after the findings about it; may be
    // null.
    void (*ValueRead)(void* context, const ValueReading& reading) = nullptr;
    void* Context = nullptr;
    // Between two entries, where a copy of the check's state (with its
    // text and block) can be taken up again by ResumeDef; false stops the
    // check there, with nothing more told. May be null.
    bool (*BetweenEntries)(void* context, const DefCheck& check) = nullptr;
};

struct DefCheckResult {
    uint64_t Entries = 0;  // read whole, as def2cfg would write them
    bool Stopped = false;  // by BetweenEntries, before the end of the text
};

// Where the check stands: the entry being read, its next field, what it
// has read of it, and the last value read.
struct EntryState {
    int64_t EntryNo = 1;
    int Field = 0;
    int SkipValues = 0;  // extra lines still to pass unchecked
    FilePlace Start;  // of its first value line
    int64_t FirstLines[2] = {};  // the lines of its first two values
    CountedString<kMaxLineBytes> Text;
    ValueLine LastValue;
    bool LastValueMalformed = false;
    bool MergeTold = false;  // a note has told of an LF alone in the entry
};

// What the findings about the whole file have told already.
struct WholeFile {
    bool Utf8Told = false;
    bool Binary = false;  // only the first error is told
    bool ErrorTold = false;
    int64_t CtrlZLine = 0;  // a Ctrl-Z before the end of the file: its line
    bool CtrlZHidesValues = false;  // and value lines after it
    // Such a Ctrl-Z met in the first block, told at the end of the text,
    // once it is known whether the text fails where the Ctrl-Z ends it.
    Message CtrlZWhat{};
    FileRange CtrlZRange;
    int64_t CtrlZBytesAfter = 0;
    bool EndFails = false;  // the text fails where it ends: after the last entry, or inside one at a Ctrl-Z
    bool LinesHoldValues = false;  // the lines an editor shows hold a value
};

// The check's state, which the caller owns: one check at a time in each.
struct DefCheck {
    ValueStream Values;
    const DefCheckOutput* Output;
    FindingOrder Order;  // between the checks and Output's sink
    EntryState Entry;
    DefCheckResult Result;
    WholeFile File;
};

// A check's state with the block its bytes are read into.
struct DefCheckRoom {
    DefCheck Check;
    char Block[kBlockSize];
};

// fileSize: the size of the file, for what a Ctrl-Z leaves unread (-1 when
// unknown).
DefCheckResult CheckDef(DefCheck& check, DefText& text, int64_t fileSize, const DefCheckOutput& output);

// Goes on with a check from a copy of its state that BetweenEntries was
// handed, put back where it was taken, with its text and its block; the
// text's source then gives the bytes from where the copy had read to.
// fileSize: of the file as it is now.
DefCheckResult ResumeDef(DefCheck& check, int64_t fileSize);

// The same for bytes from a source of size bytes (-1 when unknown), as
// they would be read from a file, and for bytes in memory.
DefCheckResult CheckDefFrom(DefCheckRoom& room, BlockSource source, int64_t size, const DefCheckOutput& output);
DefCheckResult CheckDefBytes(DefCheckRoom& room, std::string_view bytes, const DefCheckOutput& output);

#include "check_def.h"

#include "byte_masks.h"
#include "config_entry.h"
#include "def_format.h"
#include "report.h"
#include "text_checks.h"

#include <cstring>

namespace {

constexpr int kFields = 6;
constexpr const char* kFieldNames[kFields] = {"Text", "Int1", "Bool1", "Bool2", "Int2", "Int3"};
enum class Kind { Text, Integer, Flag };
constexpr Kind kFieldKinds[kFields] = {Kind::Text, Kind::Integer, Kind::Flag, Kind::Flag, Kind::Integer, Kind::Integer};

// Lines that say something, kept from the reader until the check has passed
// them: every line with a value, every line with a warning of its own, and
// the end of the text. Looking ahead to re-align needs an entry and a half
// past the one being read; the rest is room for lines between them.
constexpr size_t kRingSize = 128;
constexpr int kWindowValues = kFields;
constexpr uint8_t kLongLine = 1, kLoneLineFeed = 2, kByteOrderMark = 4;

// A line as the check sees it: its first 80 bytes and what the reader says
// of it. Kept in a slot of the ring, with a copy of the bytes.
struct Item {
    const char* Bytes;
    int64_t LineNo;
    uint64_t DroppedBytes;
    uint8_t Length;
    uint8_t ValueLength;  // 0: a line with warnings only, or the end
    uint8_t Warnings;
    bool DroppedValue;
    bool DroppedInComment;
    bool IsEnd;

    std::string_view Value() const { return {Bytes, ValueLength}; }
};

struct Slot {
    Item Line;
    // The line's first 80 bytes, and room to read a word at any of them.
    char Storage[kMaxLineBytes + kLineWordBytes];
};

// A value to check, where it stands. Its bytes can be read a word past
// their start.
struct FieldValue {
    std::string_view Bytes;
    int64_t LineNo;
};

// The lines of the text. While the check keeps up with the reader, values
// come straight from it; after a malformed value, lines are kept in the
// ring, which the check looks ahead into and then works through.
struct Lines {
    DefText* Text;
    Slot Ring[kRingSize];
    uint64_t Head;     // the oldest item kept
    uint64_t Tail;     // one past the newest
    uint64_t Reached;  // items below this have had their lines' warnings told
    bool Ended;        // the end of the text is kept
    int64_t LineNo;
    uint64_t LastLineStart;  // file position of the last line read
    // The block last looked at for an LF, and the same block if it has none
    // without a CR before it.
    uint64_t ScannedBlock;
    uint64_t QuietBlock;
    bool ValueIsReaders;  // the last value is the reader's last line, not kept
    std::string_view DisplayName;
};

Lines In;

Item& ItemAt(uint64_t at) {
    return In.Ring[at % kRingSize].Line;
}

// An LF is looked for in the lines of a block that has one without a CR
// before it, and in the first line read into each block, which holds any
// bytes carried over from the block before.
bool NeedsLineFeedCheck() {
    const DefText& text = *In.Text;
    if (text.BlockOffset == In.ScannedBlock) return In.QuietBlock != In.ScannedBlock;
    const BlockReader& block = text.Block;
    In.ScannedBlock = text.BlockOffset;
    In.QuietBlock = HasLoneLineFeed(block.Buffer, block.End) ? ~uint64_t{0} : text.BlockOffset;
    return true;
}

// Lines that may have a warning of their own: long ones, and those that
// need looking at for an LF (the first line of the text among them). Cheap
// to tell, so that the others pass by.
[[gnu::always_inline]] inline bool MayWarn(const DefLine& line) {
    return line.Length == kMaxLineBytes || In.Text->BlockOffset != In.QuietBlock;
}

uint8_t WarningsOf(const DefLine& line) {
    uint8_t warnings = 0;
    if (line.Length == kMaxLineBytes && line.DroppedBytes > 0) warnings |= kLongLine;
    if (NeedsLineFeedCheck() && memchr(line.Bytes, kLineFeed, line.Length)) warnings |= kLoneLineFeed;
    if (In.LineNo == 1 && line.View().substr(0, 3) == "\xEF\xBB\xBF") warnings |= kByteOrderMark;
    return warnings;
}

Item ItemOf(const DefLine& line, uint8_t warnings) {
    return {line.Bytes, In.LineNo, line.DroppedBytes, line.Length, line.ValueLength, warnings,
            line.DroppedValue, line.DroppedInComment, false};
}

// Reads the next line; false at the end of the text.
[[gnu::always_inline]] inline bool NextLine() {
    uint64_t start = NextByteOffset(*In.Text);
    if (!ReadLine(*In.Text)) return false;
    ++In.LineNo;
    In.LastLineStart = start;
    return true;
}

// Puts the end of the text, or a copy of the line, at the end of the ring.
void Keep(const Item* line) {
    Slot& slot = In.Ring[In.Tail % kRingSize];
    if (line) {
        slot.Line = *line;
        memcpy(slot.Storage, line->Bytes, line->Length);
        memset(slot.Storage + line->Length, 0, kLineWordBytes);
        slot.Line.Bytes = slot.Storage;
    } else {
        slot.Line = {slot.Storage, In.LineNo, 0, 0, 0, 0, false, false, true};
        In.Ended = true;
    }
    ++In.Tail;
}

// Keeps the next line that says something; false once the end is kept or
// there is no room.
bool ReadAhead() {
    if (In.Ended || In.Tail - In.Head == kRingSize) return false;
    while (NextLine()) {
        const DefLine& line = In.Text->Line;
        uint8_t warnings = MayWarn(line) ? WarningsOf(line) : 0;
        if (line.ValueLength == 0 && warnings == 0) continue;
        Item item = ItemOf(line, warnings);
        Keep(&item);
        return true;
    }
    Keep(nullptr);
    return true;
}

bool Have(uint64_t at) {
    while (at >= In.Tail) {
        if (!ReadAhead()) return false;
    }
    return true;
}

void ReportLineWarningsOf(const Item& item) {
    if (item.Warnings & kByteOrderMark) {
        BeginDiagnostic(Severity::Warning, item.LineNo, 1);
        Put("the file starts with a UTF-8 byte-order mark (EF BB BF), which def2cfg reads as part of line 1");
        if (item.ValueLength == 3) Put(" and takes for the value of that line");
        Put("; save the file as Shift-JIS, without the mark");
        EndDiagnostic();
    }
    if (item.Warnings & kLoneLineFeed) {
        const void* lf = memchr(item.Bytes, kLineFeed, item.Length);
        BeginDiagnostic(Severity::Warning, item.LineNo, static_cast<const char*>(lf) - item.Bytes + 1);
        Put("a line feed (LF) without a carriage return before it: def2cfg ends lines at CR only and reads "
            "the LF as part of the line; was the file saved with LF line ends? Convert it to CR LF: sed -i "
            "'s/$/\\r/' ");
        Put(In.DisplayName);
        EndDiagnostic();
    }
    if (item.Warnings & kLongLine) {
        BeginDiagnostic(Severity::Warning, item.LineNo, kMaxLineBytes + 1);
        Put("the line is ");
        PutNumber(static_cast<int64_t>(kMaxLineBytes + item.DroppedBytes));
        Put(" bytes long and def2cfg reads only its first 80: ");
        if (item.DroppedValue) {
            Put("its value is cut to ");
            PutQuoted(item.Value());
            Put("; shorten the line");
        } else if (item.DroppedInComment) {
            Put("the rest of its comment is ignored");
        } else {
            Put("the blanks after them are ignored");
        }
        EndDiagnostic();
    }
}

// The next value at or after at, or the end, without telling or keeping
// anything: for looking ahead. Null when the value lies beyond what can be
// kept.
const Item* PeekValue(uint64_t& at) {
    for (;;) {
        if (!Have(at)) return nullptr;
        const Item& item = ItemAt(at);
        if (item.IsEnd) return &item;
        ++at;
        if (item.ValueLength > 0) return &item;
    }
}

inline void ReportLineWarnings(const Item& item) {
    if (item.Warnings) ReportLineWarningsOf(item);
}

// Tells the warnings of a line read straight from the reader, if it has
// any; false when the line has no value.
[[gnu::noinline]] bool TellLine(const DefLine& line) {
    ReportLineWarnings(ItemOf(line, WarningsOf(line)));
    return line.ValueLength > 0;
}

// The next value from the ring, or false at the end of the text, which at
// then points to; the lines passed for the first time have their warnings
// told. at moves past the value.
[[gnu::noinline]] bool NextKeptValue(uint64_t& at, FieldValue& value) {
    for (;;) {
        Have(at);
        const Item& item = ItemAt(at);
        if (at >= In.Reached) {
            ReportLineWarnings(item);
            In.Reached = at + 1;
        }
        if (item.IsEnd) return false;
        ++at;
        if (item.ValueLength > 0) {
            value = {item.Value(), item.LineNo};
            In.ValueIsReaders = false;
            return true;
        }
    }
}

// The next value straight from the reader, false at the end of the text.
[[gnu::always_inline]] inline bool DirectValue(FieldValue& value) {
    while (NextLine()) {
        const DefLine& line = In.Text->Line;
        if (MayWarn(line) ? !TellLine(line) : line.ValueLength == 0) continue;
        value = {line.Value(), In.LineNo};
        In.ValueIsReaders = true;
        return true;
    }
    return false;
}

bool NothingKept(uint64_t at) {
    return at == In.Tail && !In.Ended;
}

// Keeps the end of the text, which at then points to.
void KeepEnd() {
    Keep(nullptr);
    In.Reached = In.Tail;
}

// The next value, or false at the end of the text, which at then points to.
// With nothing kept, the value comes straight from the reader.
bool NextValue(uint64_t& at, FieldValue& value) {
    In.Head = at;
    if (!NothingKept(at)) return NextKeptValue(at, value);
    if (DirectValue(value)) return true;
    KeepEnd();
    return false;
}

// Keeps a value read straight from the reader (the reader's last line), so
// that the check can come back to it after looking ahead; returns where the
// value is kept.
uint64_t KeepValue(uint64_t& at) {
    if (In.ValueIsReaders) {
        Item item = ItemOf(In.Text->Line, 0);
        Keep(&item);
        In.Reached = In.Tail;
        at = In.Tail;
    }
    return at - 1;
}

// After an entry def2cfg tests only whether the text has ended.
bool TextEndsHere(uint64_t at, int field, int64_t lastValueLine) {
    if (NothingKept(at)) return TextEnded(*In.Text);
    In.Head = at;
    Have(at);
    const Item& next = ItemAt(at);
    return next.IsEnd && (field == 0 || next.LineNo == lastValueLine);
}

bool ValueFits(const Item& item, int field) {
    int16_t number;
    bool flag;
    switch (kFieldKinds[field]) {
    case Kind::Text: return true;
    case Kind::Integer: return ParseLineInteger(item.Value(), number);
    case Kind::Flag: return ParseLineFlag(item.Value(), flag);
    }
    return false;
}

// How many of the values from at on, taken as the fields from field on, are
// malformed: over the rest of this entry and the next one, or up to the end
// of the text, which counts as one more unless it falls on an entry
// boundary. The values beyond what can be kept are not counted.
int Mismatches(uint64_t at, int field) {
    field %= kFields;
    int toCheck = kWindowValues + (kFields - field) % kFields;
    int mismatches = 0;
    for (int checked = 0; checked < toCheck; ++checked, field = (field + 1) % kFields) {
        const Item* item = PeekValue(at);
        if (!item) break;
        if (item->IsEnd) return mismatches + (field != 0);
        mismatches += !ValueFits(*item, field);
    }
    return mismatches;
}

// The place after the given number of values from at; the end stops it.
uint64_t AfterValues(uint64_t at, int values) {
    for (int i = 0; i < values; ++i) {
        const Item* item = PeekValue(at);
        if (!item || item->IsEnd) break;
    }
    return at;
}

// An entry's value lines in the order most likely after a slip: six (the
// value itself is wrong), one missing, one extra, then two. Further off, a
// guess would rest on too few values.
constexpr int kEntrySizes[] = {6, 5, 7, 4, 8};
// A shift is taken only where it leaves clearly fewer malformed values than
// reading on does: a second slip nearby must not pass for a shift.
constexpr int kShiftMargin = 2;

struct Resume {
    uint64_t At;
    int Field;  // 0: a new entry starts at At
};

void ReportShift(int64_t entryNo, int size, const Item& start) {
    BeginDiagnostic(Severity::Note, start.LineNo, 1);
    Put("entry ");
    PutNumber(entryNo);
    Put(" seems to have ");
    PutNumber(size);
    Put(size == 5 ? " value lines instead of 6 (one is missing)" : size == 7 ? " value lines instead of 6 (one too many)"
                                                                             : " value lines instead of 6");
    if (start.IsEnd) {
        Put(", the last of them before the end of the file");
    } else {
        Put(": the later entries are shifted; the check goes on with entry ");
        PutNumber(entryNo + 1);
        Put(" starting here");
    }
    EndDiagnostic();
}

// The value at bad, field of entry entryNo, is malformed: finds the entry
// boundary after which the values are valid again.
Resume Realign(int64_t entryNo, int field, uint64_t bad, uint64_t afterBad) {
    int readingOn = Mismatches(afterBad, field + 1);
    int bestSize = kFields, best = readingOn;
    for (int size : kEntrySizes) {
        if (size == kFields || size < field) continue;
        int mismatches = Mismatches(AfterValues(bad, size - field), 0);
        if (mismatches < best) {
            bestSize = size;
            best = mismatches;
        }
    }
    if (bestSize == kFields || best + kShiftMargin > readingOn) return {afterBad, field + 1};
    uint64_t at = afterBad;
    FieldValue skipped;
    for (int values = 1; values < bestSize - field; ++values) NextKeptValue(at, skipped);
    if (bestSize == field) at = bad;
    uint64_t peek = at;
    ReportShift(entryNo, bestSize, *PeekValue(peek));
    return {at, 0};
}

void PutField(int64_t entryNo, int field) {
    Put("entry ");
    PutNumber(entryNo);
    Put(", ");
    Put(kFieldNames[field]);
    Put(": ");
}

[[gnu::noinline]] void ReportTextOf(int64_t entryNo, const FieldValue& value) {
    std::string_view text = value.Bytes;
    if (text.size() > kMaxTextBytes) {
        BeginDiagnostic(Severity::Warning, value.LineNo, kMaxTextBytes + 1);
        PutField(entryNo, 0);
        PutQuoted(text);
        Put(" is ");
        PutNumber(static_cast<int64_t>(text.size()));
        Put(" bytes long, and only its first 40 are stored: ");
        PutQuoted(text.substr(0, kMaxTextBytes));
        if (CutSplitsCharacter(text, kMaxTextBytes)) Put(", which splits a double-byte character");
        EndDiagnostic();
    }
    size_t ascii = AsciiPrefix(text);
    if (ascii == text.size()) return;
    std::string_view rest = text.substr(ascii);
    // A byte-order mark alone has been told of with its line.
    if (LooksLikeUtf8(rest) && text != "\xEF\xBB\xBF") {
        BeginDiagnostic(Severity::Warning, value.LineNo, 1);
        PutField(entryNo, 0);
        PutQuoted(text, TextForm::Utf8);
        Put(" looks like UTF-8, and the CFG file is read as Shift-JIS; convert the file: iconv -f UTF-8 -t CP932");
        EndDiagnostic();
    } else if (size_t broken = FirstBrokenSjis(rest); broken != kNoPlace) {
        broken += ascii;
        BeginDiagnostic(Severity::Warning, value.LineNo, static_cast<int64_t>(broken) + 1);
        PutField(entryNo, 0);
        PutQuoted(text);
        Put(" is not valid Shift-JIS: the lead byte ");
        PutQuoted(text.substr(broken, 1));
        Put(" has no valid second byte");
        EndDiagnostic();
    }
}

// Whether a valid integer value is in range by its shape alone: at most
// four decimal digits, five up to 32767 (or 32768 after a "-"), at most
// four hexadecimal digits (three after a "-"). Other shapes are looked at
// whole.
bool SurelyInRange(std::string_view value) {
    if (value.size() <= 4) return true;
    bool negative = !value.empty() && value[0] == '-';
    value.remove_prefix(negative);
    if (!value.empty() && value[0] == '$') return value.size() <= 4 || (value.size() == 5 && !negative);
    return value.size() <= 4 || (value.size() == 5 && value <= (negative ? "32768" : "32767"));
}

// A decimal must fit 16 signed bits; a hexadecimal value is a bit pattern,
// of which 16 bits are kept whole, so $FFFF is -1 without a word.
// Texts of plain ASCII that fit pass without a call.
[[gnu::always_inline]] inline void ReportText(int64_t entryNo, const FieldValue& value) {
    std::string_view text = value.Bytes;
    if (text.size() > kMaxTextBytes || AsciiPrefix(text) < text.size()) ReportTextOf(entryNo, value);
}

void ReportOutOfRange(int64_t entryNo, int field, const FieldValue& value, int32_t number, int16_t stored) {
    int32_t highest = value.Bytes.find('$') != std::string_view::npos ? 65535 : 32767;
    if (number >= -32768 && number <= highest) return;
    BeginDiagnostic(Severity::Warning, value.LineNo, 1);
    PutField(entryNo, field);
    PutQuoted(value.Bytes);
    Put(" is outside -32768..32767 and is stored as ");
    PutNumber(stored);
    EndDiagnostic();
}

bool HasLetterO(std::string_view value) {
    return value.find('O') != std::string_view::npos || value.find('o') != std::string_view::npos;
}

// Spaces, a sign or not, then digits alone: an integer but for its size.
bool OnlyDigits(std::string_view value) {
    size_t at = value.find_first_not_of(' ');
    if (at < value.size() && (value[at] == '+' || value[at] == '-')) ++at;
    bool hex = at < value.size() && value[at] == '$';
    at += hex;
    return at < value.size() && value.find_first_not_of(hex ? "0123456789ABCDEFabcdef" : "0123456789", at) == std::string_view::npos;
}

// Why an integer value is malformed, where a likely slip can be named.
void PutIntegerHint(std::string_view value) {
    int16_t number;
    bool flag;
    if (value[0] == '\t') {
        Put("; a tab before the value is not skipped (spaces are): remove it");
        return;
    }
    if (HasLetterO(value)) {
        char fixed[kMaxLineBytes];
        for (size_t at = 0; at < value.size(); ++at) fixed[at] = value[at] == 'O' || value[at] == 'o' ? '0' : value[at];
        if (ParseInteger({fixed, value.size()}, number)) {
            Put("; the letter O is not a zero: write ");
            PutQuoted({fixed, value.size()});
            return;
        }
    }
    if (ParseFlag(value, flag)) {
        Put("; a flag where an integer belongs: is a line missing or one too many?");
        return;
    }
    if (OnlyDigits(value)) {
        Put(value.find('$') != std::string_view::npos ? "; a hexadecimal value may have at most 32 significant bits"
                                                      : "; a decimal value must lie in -2147483648..2147483647");
        return;
    }
    Put(" (spaces, a + or -, then decimal digits or $ and hexadecimal digits)");
}

void PutFlagHint(std::string_view value) {
    bool flag;
    size_t first = value.find_first_not_of(" \t");
    if (first > 0 && first != std::string_view::npos && ParseFlag(value.substr(first), flag)) {
        Put("; a flag may not start with a space or a tab: remove it");
        return;
    }
    int16_t number;
    if (ParseInteger(value, number) && value != "0" && value != "1") {
        Put(" (TRUE or FALSE); an integer where a flag belongs: is a line missing or one too many?");
        return;
    }
    Put(": write TRUE or FALSE");
}

// Reports what def2cfg would make of the value; false when it would fail.
[[gnu::noinline]] bool ReportMalformed(int64_t entryNo, int field, const FieldValue& value) {
    BeginDiagnostic(Severity::Error, value.LineNo, 1);
    PutField(entryNo, field);
    PutQuoted(value.Bytes);
    if (kFieldKinds[field] == Kind::Integer) {
        Put(" is not an integer");
        PutIntegerHint(value.Bytes);
    } else {
        Put(" is not a flag");
        PutFlagHint(value.Bytes);
    }
    EndDiagnostic();
    return false;
}

[[gnu::noinline]] void CheckRange(int64_t entryNo, int field, const FieldValue& value, int16_t stored) {
    int32_t whole;
    if (ParseInteger32(value.Bytes, whole)) ReportOutOfRange(entryNo, field, value, whole, stored);
}

// Each reports what def2cfg would make of the value; false when it would
// fail. The usual value passes without a call.
[[gnu::always_inline]] inline bool CheckInteger(int64_t entryNo, int field, const FieldValue& value) {
    int16_t number;
    if (!ParseLineInteger(value.Bytes, number)) return ReportMalformed(entryNo, field, value);
    if (!SurelyInRange(value.Bytes)) CheckRange(entryNo, field, value, number);
    return true;
}

[[gnu::always_inline]] inline bool CheckFlag(int64_t entryNo, int field, const FieldValue& value) {
    bool flag;
    return ParseLineFlag(value.Bytes, flag) || ReportMalformed(entryNo, field, value);
}

bool CheckValue(int64_t entryNo, int field, const FieldValue& value) {
    switch (kFieldKinds[field]) {
    case Kind::Text: ReportText(entryNo, value); return true;
    case Kind::Integer: return CheckInteger(entryNo, field, value);
    case Kind::Flag: return CheckFlag(entryNo, field, value);
    }
    return false;
}

// The text ended before entry entryNo had all its values.
void ReportEnd(int64_t entryNo, int field, const Item& end, int64_t lastValueLine) {
    BeginDiagnostic(Severity::Error, end.LineNo, 1);
    if (entryNo == 1 && field == 0) {
        Put("the file holds no entry, and def2cfg fails on it: each entry is six value lines");
    } else if (field == 0) {
        Put("blank or comment lines after the last entry: def2cfg fails here, taking them for the start of "
            "another entry; delete them, so that the file ends with the last value line");
    } else {
        Put("the file ends inside entry ");
        PutNumber(entryNo);
        Put(", after its ");
        Put(kFieldNames[field - 1]);
        Put(" value: def2cfg fails here; add the missing ");
        Put(field == kFields - 1 ? "value line" : "value lines");
        Put(" (");
        for (int missing = field; missing < kFields; ++missing) {
            Put(kFieldNames[missing]);
            if (missing + 1 < kFields) Put(", ");
        }
        Put(")");
    }
    EndDiagnostic();
    if (field == 0 && entryNo > 1 && lastValueLine + 1 < end.LineNo) {
        BeginDiagnostic(Severity::Note, lastValueLine + 1, 1);
        Put("the lines after the last entry start here");
        EndDiagnostic();
    }
    if (field == 1 && entryNo > 1) {
        BeginDiagnostic(Severity::Note, lastValueLine, 1);
        Put("or is this line one too many in entry ");
        PutNumber(entryNo - 1);
        Put("? Then delete it");
        EndDiagnostic();
    }
}

void ReportCtrlZ(int64_t fileSize) {
    const DefText& text = *In.Text;
    if (text.CtrlZOffset < 0 || fileSize <= text.CtrlZOffset + 1) return;
    const DefLine& line = text.Line;
    uint64_t lastLength = line.Length + (line.Length == kMaxLineBytes ? line.DroppedBytes : 0);
    uint64_t ctrlZ = static_cast<uint64_t>(text.CtrlZOffset);
    bool inLastLine = In.LineNo > 0 && ctrlZ == In.LastLineStart + lastLength;
    int64_t lineNo = inLastLine ? In.LineNo : In.LineNo + 1;
    uint64_t lineStart = inLastLine ? In.LastLineStart : NextByteOffset(text);
    BeginDiagnostic(Severity::Warning, lineNo, static_cast<int64_t>(ctrlZ - lineStart) + 1);
    Put("a Ctrl-Z (1A) ends the text here, and def2cfg ignores the ");
    PutNumber(fileSize - text.CtrlZOffset - 1);
    Put(" bytes after it; remove it if they belong to the file");
    EndDiagnostic();
}

// The usual entry, read straight from the reader and checked field by field
// in the order def2cfg reads them. Returns the fields found valid: all six,
// or fewer when the text ended (ended) or the next value is malformed.
int DirectEntry(int64_t entryNo, FieldValue& value, int64_t& lastValueLine, bool& ended) {
    ended = true;
    if (!DirectValue(value)) return 0;
    lastValueLine = value.LineNo;
    ReportText(entryNo, value);
    for (int field = 1; field < kFields; ++field) {
        if (!DirectValue(value)) return field;
        lastValueLine = value.LineNo;
        bool valid = kFieldKinds[field] == Kind::Flag ? CheckFlag(entryNo, field, value) : CheckInteger(entryNo, field, value);
        if (!valid) {
            ended = false;
            return field;
        }
    }
    ended = false;
    return kFields;
}

// After the malformed value of field just read: goes on where the values are
// valid again. True when that is a new entry.
bool Recover(int64_t entryNo, int& field, uint64_t& at) {
    uint64_t bad = KeepValue(at);
    Resume next = Realign(entryNo, field, bad, at);
    at = next.At;
    field = next.Field;
    return field == 0;
}

void CheckEntries() {
    uint64_t at = 0;
    int64_t lastValueLine = 0;
    FieldValue value;
    for (int64_t entryNo = 1;; ++entryNo) {
        int field = 0;
        bool newEntry = false;
        if (NothingKept(at)) {
            bool ended;
            field = DirectEntry(entryNo, value, lastValueLine, ended);
            if (ended) {
                KeepEnd();
                return ReportEnd(entryNo, field, ItemAt(at), lastValueLine);
            }
            if (field < kFields) newEntry = Recover(entryNo, field, at);
        }
        while (!newEntry && field < kFields) {
            if (!NextValue(at, value)) return ReportEnd(entryNo, field, ItemAt(at), lastValueLine);
            lastValueLine = value.LineNo;
            if (CheckValue(entryNo, field, value)) {
                ++field;
                continue;
            }
            newEntry = Recover(entryNo, field, at);
        }
        CountEntry();
        if (TextEndsHere(at, field, lastValueLine)) return;
    }
}

}  // namespace

void CheckDef(DefText& text, int64_t fileSize, std::string_view displayName) {
    In.Text = &text;
    In.Head = In.Tail = In.Reached = 0;
    In.Ended = false;
    In.LineNo = 0;
    In.LastLineStart = 0;
    In.ScannedBlock = In.QuietBlock = ~uint64_t{0};
    In.DisplayName = displayName;
    CheckEntries();
    ReportCtrlZ(fileSize);
}

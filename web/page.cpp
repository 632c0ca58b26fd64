// The page's binding: what the page's script asks of the converters' rules
// and of defcheck's checks, over the bytes of a file held in memory.
//
// The script puts a file's bytes at PageInput, calls PageReadDef or
// PageReadCfg, and reads the results where PageOutput says: the findings as
// JSON, the entries as rows of integers, the CFG file def2cfg makes of a
// DEF and the DEF file cfg2def makes of a CFG.
#include "check_cfg.h"
#include "check_def.h"
#include "config_entry.h"
#include "def_format.h"
#include "def_profile.h"
#include "def_text.h"
#include "entry_fields.h"
#include "file_form.h"
#include "gnu_printer.h"
#include "mend.h"
#include "messages.h"
#include "os.h"
#include "page_printer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#define PAGE_EXPORT(name) extern "C" [[clang::export_name(#name)]]

namespace {

enum Output : int { kFindings, kRows, kCfg, kDef, kSaid, kMended, kLines, kOutputs };

constexpr size_t kMaxListedFindings = 10000;

// One row of the table: where each value is in the DEF, its length, and
// what it reads as.
enum RowField : int {
    kRowValueStart = 0,       // 6 offsets, -1 for a value missing at the end
    kRowValueLength = 6,      // 6 lengths
    kRowBad = 12,             // bit f: field f is malformed or missing; bit 8: past where def2cfg stops
    kRowIntegers = 13,        // Int1, Int2, Int3 as read, 32 bits
    kRowFlags = 16,           // bit 0 Bool1, bit 1 Bool2
    kRowLine = 17,            // the line of its first value
    kRowEnd = 18,             // the offset after the line end of its last value
    kRowStart = 19,           // the offset of its first value's line
    kRowSize = 20
};
constexpr int kRowPastStop = 1 << 8;

char Block[kBlockSize];
char* Input = nullptr;
size_t InputSize = 0;
Language Lang = Language::English;

std::string Findings;
std::vector<int32_t> Rows;
std::string Cfg;
std::string Def;
std::string Said;
std::string Mended;
std::vector<uint32_t> LineStarts;

struct Summary {
    uint64_t Entries = 0;
    uint64_t Errors = 0;
    uint64_t Warnings = 0;
    uint64_t Blocking = 0;
    uint64_t Listed = 0;
    int64_t StopLine = -1;  // the line def2cfg names, -1 when it completes
    int64_t CfgError = 0;  // the error cfg2def stops with, 0 when it completes
};
Summary Result;

// A value being typed, or a file's name, for the script to ask of.
char Typed[kMaxLineBytes + kLineWordBytes];
FileForm Form = FileForm::Def;  // of the file read last

void PutNumber(std::string& out, int64_t number) {
    char digits[24];
    out.append(digits, static_cast<size_t>(WriteDecimal(number, digits) - digits));
}

MessageStyle Style() {
    MessageStyle style;
    style.Lang = Lang;
    style.ShowSjisAsUtf8 = true;
    style.FileName = "PELODRIN.DEF";
    return style;
}

// The findings listed, as values, and where each starts in the JSON: a
// reading after an edit keeps those after it, moved.
std::vector<Finding> Listed;
std::vector<size_t> ListedAt;

// A finding put in the list, which has room for it.
void ListFinding(const Finding& finding) {
    ++Result.Listed;
    Listed.push_back(finding);
    ListedAt.push_back(Findings.size());
    PageFinding({Style(), Form, {Input, InputSize}, OsUtf8ToSjis}, Findings, finding);
}

void CountFinding(const Finding& finding) {
    Severity severity = SeverityOf(finding.What);
    if (severity == Severity::Error) ++Result.Errors;
    if (severity == Severity::Warning) ++Result.Warnings;
    if (severity == Severity::Warning && Blocks(finding.What)) ++Result.Blocking;
}

void TakeFinding(void*, const Finding& finding) {
    CountFinding(finding);
    if (Result.Listed < kMaxListedFindings) ListFinding(finding);
}

void StartFindings() {
    PageStart(Findings);
    Listed.clear();
    ListedAt.clear();
    Result = {};
}

// The findings up to the listed one, as they were while it was not listed
// yet: the JSON without its closing bracket.
void KeepFindings(size_t listed) {
    Findings.resize(listed < ListedAt.size() ? ListedAt[listed] : Findings.size() - 1);
    Listed.resize(listed);
    ListedAt.resize(listed);
}

void EndFindings() {
    PageFinish(Findings);
}

// The DEF read as def2cfg reads it, value by value, every six values a
// row; unlike def2cfg it goes on past a malformed value, so that every
// entry can be shown, but the CFG file holds only what def2cfg writes.
struct DefReading {
    DefText Text;
    int64_t LineNo = 0;
    int32_t* Row = nullptr;
};

// The next value, where it starts, and the line it is on; an empty one at
// the end of the text.
std::string_view ReadValue(DefReading& reading, int field) {
    for (;;) {
        uint64_t start = NextByteOffset(reading.Text);
        if (!ReadLine(reading.Text)) break;
        ++reading.LineNo;
        if (reading.Text.Line.ValueLength == 0) continue;
        reading.Row[kRowValueStart + field] = static_cast<int32_t>(start);
        reading.Row[kRowValueLength + field] = reading.Text.Line.ValueLength;
        if (field == 0) {
            reading.Row[kRowLine] = static_cast<int32_t>(reading.LineNo);
            reading.Row[kRowStart] = static_cast<int32_t>(start);
        }
        return reading.Text.Line.Value();
    }
    reading.Row[kRowBad] |= 1 << field;
    return {};
}

// One row; false where a value is malformed or missing, as def2cfg fails.
bool ReadRow(DefReading& reading, ConfigEntry& entry) {
    int32_t* row = reading.Row;
    for (int at = 0; at < kRowSize; ++at) row[at] = 0;
    for (int field = 0; field < kFieldCount; ++field) row[kRowValueStart + field] = -1;
    bool whole = true;
    int integer = 0;
    for (int field = 0; field < kFieldCount; ++field) {
        std::string_view value = ReadValue(reading, field);
        FieldKind kind = kEntryFields[field].Kind;
        bool good = true;
        if (kind == FieldKind::Text) {
            entry.Text.Assign(value);
        } else if (kind == FieldKind::Integer) {
            int16_t stored = 0;
            int32_t read = 0;
            good = ParseLineInteger(value, stored) && ParseInteger32(value, read);
            row[kRowIntegers + integer++] = read;
            if (good) (field == 1 ? entry.Int1 : field == 4 ? entry.Int2 : entry.Int3) = stored;
        } else {
            bool flag = false;
            good = ParseLineFlag(value, flag);
            row[kRowFlags] |= flag << (field == 2 ? 0 : 1);
            (field == 2 ? entry.Bool1 : entry.Bool2) = flag;
        }
        if (!good) row[kRowBad] |= 1 << field;
        // def2cfg stops at the first bad value: the lines after it still
        // make rows, but the line it names is this one.
        if (!good && whole && Result.StopLine < 0) Result.StopLine = reading.LineNo;
        whole = whole && good;
    }
    row[kRowEnd] = static_cast<int32_t>(NextByteOffset(reading.Text));
    return whole;
}

// An edit of the DEF read last, as the script tells of it: its bytes from
// Start up to OldEnd are now those of the input from Start up to NewEnd,
// and those after have moved by Bytes. Where a reading after the edit
// comes to a state that equals the last reading's there, moved, it stops
// and keeps what the last reading made from there on, moved.
struct EditSpan {
    uint64_t Start = 0;
    uint64_t OldEnd = 0;
    uint64_t NewEnd = 0;
    int64_t Bytes = 0;
};
EditSpan Edit;
size_t ReadSize = 0;  // of the DEF read last

// An offset of the DEF read last as it is in the input; false for one in
// the bytes edited.
bool MoveOffset(uint64_t& offset) {
    if (offset < Edit.Start) return true;
    if (offset < Edit.OldEnd) return false;
    offset += static_cast<uint64_t>(Edit.Bytes);
    return true;
}

// The same for a place, whose line moves by lines where it moves; a place
// of no line (0) is none, and stays.
bool MovePlace(FilePlace& place, int64_t lines) {
    if (place.Line == 0 || place.Offset < Edit.Start) return true;
    if (!MoveOffset(place.Offset)) return false;
    place.Line += lines;
    return true;
}

// The rows after an edit are read again from the row the edit is in (a
// reading of rows from a line's start goes as it went from there), into
// rooms of their own, while the rows and CFG of the last reading stay.
struct RowRoom {
    DefReading Reading;
    BytesLeft Left;
    ConfigEntry Entry;  // one for the whole run, as def2cfg keeps it
    bool Writing = true;
    int32_t Row[kRowSize];
    char Block[kBlockSize];
};

RowRoom Reading;
// The bytes the last reading read again: the check's, the rows'.
uint64_t ReadAgain[4] = {};
std::vector<int32_t> ReadRows;  // after an edit, the rows read again
std::string ReadCfg;
// Of the rows and the CFG the last reading gave, how much (from the start)
// it kept of those of the reading before it.
size_t RowsKept = 0;
size_t CfgKept = 0;

// Reads rows from the offset at, on line line.
void StartRows(uint64_t at, int64_t line, bool writing) {
    ReadAgain[2] = at;
    ReadAgain[3] = InputSize;
    Reading.Reading = {};
    Reading.Reading.LineNo = line;
    Reading.Left = {{Input + at, InputSize - static_cast<size_t>(at)}};
    Reading.Reading.Text.Block = {{0}, Reading.Block, sizeof Reading.Block};
    Reading.Reading.Text.Block.Offset = at;
    Reading.Reading.Text.BlockOffset = at;
    Reading.Reading.Text.Block.Source = SourceOf(Reading.Left);
    Reading.Reading.Row = Reading.Row;
    Reading.Entry = {};
    Reading.Writing = writing;
}

const int32_t* RowAt(size_t row) {
    return Rows.data() + row * kRowSize;
}

// The rows of the last reading kept after an edit at from: those before
// the last that starts before it, whose line is then read again.
size_t RowsBefore(uint64_t from) {
    size_t count = Rows.size() / kRowSize;
    // The last row may have no value, and no start.
    if (count > 0 && RowAt(count - 1)[kRowValueStart] < 0) --count;
    size_t low = 0, high = count;  // rows [0, low) start before from
    while (low < high) {
        size_t middle = (low + high) / 2;
        if (static_cast<uint64_t>(RowAt(middle)[kRowStart]) < from) low = middle + 1;
        else high = middle;
    }
    return low == 0 ? 0 : low - 1;
}

// Whether a row read again is the old row, moved by the edit and lines.
bool SameRow(const int32_t* old, const int32_t* now, int64_t lines) {
    int32_t bytes = static_cast<int32_t>(Edit.Bytes);
    for (int field = 0; field < kFieldCount; ++field) {
        int32_t start = old[kRowValueStart + field];
        if (now[kRowValueStart + field] != (start < 0 ? start : start + bytes)) return false;
    }
    for (int at = kRowValueLength; at < kRowLine; ++at) {
        if (now[at] != old[at]) return false;
    }
    return now[kRowLine] == old[kRowLine] + lines && now[kRowEnd] == old[kRowEnd] + bytes && now[kRowStart] == old[kRowStart] + bytes;
}

// The rows read again up to one that equals an old row, moved: from there
// on the rows and the CFG are the old ones, moved.
struct RowsResync {
    bool On = false;
    size_t Next = 0;  // the first old row not yet passed
    int64_t StopLine = -1;  // of the last reading
    bool Spliced = false;
};
RowsResync RowsAgain;

// Moves the old rows from row on, their CFG from cfg on, to follow the
// rows read again, which end on the old row before.
void SpliceRows(size_t row, size_t cfg, int64_t lines) {
    size_t head = RowsKept, tail = row * kRowSize, size = Rows.size() - tail;
    size_t moved = head + ReadRows.size();
    if (moved > tail) Rows.resize(moved + size);
    memmove(Rows.data() + moved, Rows.data() + tail, size * sizeof(int32_t));
    Rows.resize(moved + size);
    memcpy(Rows.data() + head, ReadRows.data(), ReadRows.size() * sizeof(int32_t));
    int32_t bytes = static_cast<int32_t>(Edit.Bytes);
    for (int32_t* at = Rows.data() + moved; at < Rows.data() + Rows.size(); at += kRowSize) {
        for (int field = 0; field < kFieldCount; ++field) at[kRowValueStart + field] += at[kRowValueStart + field] < 0 ? 0 : bytes;
        at[kRowLine] += static_cast<int32_t>(lines);
        at[kRowEnd] += bytes;
        at[kRowStart] += bytes;
    }
    size_t cfgTail = Cfg.size() - cfg;
    size_t cfgMoved = CfgKept + ReadCfg.size();
    if (cfgMoved > cfg) Cfg.resize(cfgMoved + cfgTail);
    memmove(Cfg.data() + cfgMoved, Cfg.data() + cfg, cfgTail);
    Cfg.resize(cfgMoved + cfgTail);
    memcpy(Cfg.data() + CfgKept, ReadCfg.data(), ReadCfg.size());
}

// After a row read again: whether the old rows go on from here, as they
// do after an old row that equals it, moved, past the edit. Then they are
// spliced on.
bool RowsResynced(const int32_t* row) {
    if (!RowsAgain.On || row[kRowValueStart] < 0 || static_cast<uint64_t>(row[kRowStart]) < Edit.NewEnd) return false;
    int64_t start = row[kRowStart] - Edit.Bytes;
    size_t count = Rows.size() / kRowSize;
    while (RowsAgain.Next < count && RowAt(RowsAgain.Next)[kRowStart] < start) ++RowsAgain.Next;
    if (RowsAgain.Next == count) return RowsAgain.On = false;
    const int32_t* old = RowAt(RowsAgain.Next);
    if (old[kRowStart] != start || old[kRowValueStart] < 0) return false;
    int64_t lines = row[kRowLine] - old[kRowLine];
    if (!SameRow(old, row, lines)) return false;
    // Where the old reading still wrote the CFG after the row, it had
    // written one entry a row. def2cfg keeps one entry for the run, whose
    // text storage holds what longer texts before left there: the entry
    // written last has to be the old one.
    bool writing = !(row[kRowBad] & kRowPastStop);
    size_t after = RowsAgain.Next + 1;
    const char* entry = Cfg.data() + RowsAgain.Next * kStoredEntrySize;
    if (writing && memcmp(ReadCfg.data() + ReadCfg.size() - kStoredEntrySize, entry, kStoredEntrySize) != 0) return false;
    SpliceRows(after, writing ? after * kStoredEntrySize : Cfg.size(), lines);
    ReadAgain[3] = static_cast<uint64_t>(row[kRowEnd]);
    if (writing) Result.StopLine = RowsAgain.StopLine < 0 ? -1 : RowsAgain.StopLine + lines;
    RowsAgain.Spliced = true;
    return true;
}

// Reads rows into rows and the CFG into cfg until the text ends, or the
// rows read again meet the old ones.
void ReadDefRows(std::vector<int32_t>& rows, std::string& cfg) {
    DefReading& reading = Reading.Reading;
    int32_t* row = Reading.Row;
    do {
        bool whole = ReadRow(reading, Reading.Entry);
        if (Reading.Writing && whole) {
            unsigned char stored[kStoredEntrySize];
            EncodeEntry(Reading.Entry, stored);
            cfg.append(reinterpret_cast<char*>(stored), sizeof stored);
        }
        Reading.Writing = Reading.Writing && whole;
        if (!Reading.Writing && whole) row[kRowBad] |= kRowPastStop;
        if (!whole) row[kRowBad] |= kRowPastStop;
        // Lines after the last entry that hold no value make no row: the
        // findings tell of them.
        bool empty = (row[kRowBad] & 0x3F) == 0x3F && row[kRowValueStart] < 0;
        if (!empty || (RowsKept == 0 && rows.empty())) rows.insert(rows.end(), row, row + kRowSize);
        if (RowsResynced(row)) return;
    } while (!TextEnded(reading.Text));
}

// The rows and the CFG: after an edit from the row it is in.
void ReadAllRows(bool edited) {
    RowsAgain = {};
    size_t from = edited ? RowsBefore(Edit.Start) : 0;
    if (from == 0) {
        RowsKept = CfgKept = 0;
        Result.StopLine = -1;
        StartRows(0, 0, true);
    } else {
        const int32_t* before = RowAt(from - 1);
        bool writing = !(before[kRowBad] & kRowPastStop);
        RowsAgain.StopLine = Result.StopLine;
        if (writing) Result.StopLine = -1;
        RowsKept = from * kRowSize;
        CfgKept = writing ? from * kStoredEntrySize : Cfg.size();
        const int32_t* at = RowAt(from);
        StartRows(static_cast<uint64_t>(at[kRowStart]), at[kRowLine] - 1, writing);
        // def2cfg's entry as the row before left it, with its text storage.
        if (writing) DecodeEntry(reinterpret_cast<const unsigned char*>(Cfg.data()) + CfgKept - kStoredEntrySize, Reading.Entry);
    }
    if (!edited) {
        Rows.clear();
        Cfg.clear();
        ReadDefRows(Rows, Cfg);
        return;
    }
    RowsAgain.On = true;
    RowsAgain.Next = from;
    ReadRows.clear();
    ReadCfg.clear();
    ReadDefRows(ReadRows, ReadCfg);
    if (RowsAgain.Spliced) return;
    Rows.resize(RowsKept);
    Rows.insert(Rows.end(), ReadRows.begin(), ReadRows.end());
    Cfg.resize(CfgKept);
    Cfg.append(ReadCfg);
}

void PutSummary() {
    std::string& out = Said;
    out.assign("{\"entries\":");
    PutNumber(out, static_cast<int64_t>(Result.Entries));
    out += ",\"errors\":";
    PutNumber(out, static_cast<int64_t>(Result.Errors));
    out += ",\"warnings\":";
    PutNumber(out, static_cast<int64_t>(Result.Warnings));
    out += ",\"blocking\":";
    PutNumber(out, static_cast<int64_t>(Result.Blocking));
    out += ",\"listed\":";
    PutNumber(out, static_cast<int64_t>(Result.Listed));
    out += ",\"stopLine\":";
    PutNumber(out, Result.StopLine);
    out += ",\"cfgError\":";
    PutNumber(out, Result.CfgError);
    out += ",\"rows\":";
    PutNumber(out, static_cast<int64_t>(Rows.size() / kRowSize));
    out += ",\"summary\":";
    std::string line;
    MessageNumbers counts{.Entries = static_cast<int64_t>(Result.Entries), .Errors = static_cast<int64_t>(Result.Errors),
                          .Warnings = static_cast<int64_t>(Result.Warnings)};
    WriteProgramText(StringOut(line), Message::Summary, {}, counts, Style());
    PutJsonString(out, line);
    out += '}';
}

Language LanguageOf(int lang) {
    return lang == 1 ? Language::Japanese : Language::English;
}

}  // namespace

// Room for a file of size bytes; the script copies it there.
PAGE_EXPORT(PageInput) char* PageInput(size_t size) {
    char* grown = static_cast<char*>(realloc(Input, size + 1));
    if (!grown) return nullptr;
    Input = grown;
    InputSize = size;
    return Input;
}

PAGE_EXPORT(PageOutput) const void* PageOutput(int which) {
    switch (which) {
    case kFindings: return Findings.data();
    case kRows: return Rows.data();
    case kCfg: return Cfg.data();
    case kDef: return Def.data();
    case kMended: return Mended.data();
    case kLines: return LineStarts.data();
    default: return Said.data();
    }
}

PAGE_EXPORT(PageOutputSize) size_t PageOutputSize(int which) {
    switch (which) {
    case kFindings: return Findings.size();
    case kRows: return Rows.size() * sizeof(int32_t);
    case kCfg: return Cfg.size();
    case kDef: return Def.size();
    case kMended: return Mended.size();
    case kLines: return LineStarts.size() * sizeof(uint32_t);
    default: return Said.size();
    }
}

// The starts of the input's lines as the page's text shows them, in the
// lines output: a line ends at a CR, with the LF right after it; a line
// starts only before a byte.
PAGE_EXPORT(PageLineStarts) void PageLineStarts() {
    LineStarts.clear();
    if (InputSize > 0) LineStarts.push_back(0);
    const char* end = Input + InputSize;
    for (const char* at = Input; (at = static_cast<const char*>(memchr(at, '\r', static_cast<size_t>(end - at))));) {
        at += at + 1 < end && at[1] == '\n' ? 2 : 1;
        if (at >= end) break;
        LineStarts.push_back(static_cast<uint32_t>(at - Input));
    }
}

// Whether a file of the name put at PageTypedRoom is read as a CFG file,
// by defcheck's rule: asked 0 by its name, 1 forced DEF, 2 forced CFG.
PAGE_EXPORT(PageReadsAsCfg) int PageReadsAsCfg(size_t nameSize, int asked) {
    if (asked) return asked == 2;
    return FormOfName({Typed, nameSize < kMaxLineBytes ? nameSize : kMaxLineBytes}) == FileForm::Cfg;
}

// Where a row keeps what, as JSON in the said output, for the script.
PAGE_EXPORT(PageRowLayout) void PageRowLayout() {
    struct Named {
        std::string_view Name;
        int Value;
    };
    static constexpr Named kLayout[] = {
        {"valueStart", kRowValueStart}, {"valueLength", kRowValueLength}, {"bad", kRowBad},
        {"integers", kRowIntegers}, {"flags", kRowFlags}, {"line", kRowLine}, {"end", kRowEnd},
        {"start", kRowStart}, {"size", kRowSize}, {"pastStop", kRowPastStop}};
    Said.clear();
    for (const Named& field : kLayout) {
        Said += Said.empty() ? "{" : ",";
        PutJsonString(Said, field.Name);
        Said += ':';
        PutNumber(Said, field.Value);
    }
    Said += '}';
}

// The check of the input as a DEF file, which can be copied between two
// entries and taken up again from the copy: its state, text and block.
namespace {

struct CheckRoom {
    DefCheck Check;
    DefText Text;
    BytesLeft Left;
    char Block[kBlockSize];
};

// A copy of the check, taken every kSaveEvery entries, with the findings
// counted and listed by then; after an edit the check goes on from the
// last copy taken before the edited bytes.
constexpr uint64_t kSaveEvery = 8192;

struct SavedCheck {
    std::unique_ptr<CheckRoom> Room = std::make_unique<CheckRoom>();
    uint64_t Read = 0;  // the bytes of the input read by then
    Summary Result;
};

CheckRoom Checking;
std::vector<SavedCheck> ChecksSaved;
size_t ChecksSavedCount = 0;
Language CheckedLang = Language::English;  // of the findings listed
bool EndedAtCtrlZ = false;  // the text the last check read ended at a Ctrl-Z

// What a check after an edit compares its copies with: the last check's
// copies from the one it goes on from, its counts and the findings it
// listed from there on.
struct CheckResync {
    bool On = false;
    size_t Saved = 0;  // copies of the last check, the copies of this one before them
    size_t Next = 0;  // the first of them this check has not passed
    int64_t Entries = 0;  // as many entries as the edit added, where they met
    Summary Last;  // its counts at its end
    std::vector<Finding> Listed;  // those it listed from ListedFrom on
    size_t ListedFrom = 0;
};
CheckResync ChecksAgain;

bool SameOffset(uint64_t old, uint64_t now) {
    return MoveOffset(old) && old == now;
}

bool EqualPlaces(const FilePlace& a, const FilePlace& b) {
    return a.Offset == b.Offset && a.Line == b.Line && a.Column == b.Column && a.Entry == b.Entry;
}

bool SamePlace(FilePlace old, const FilePlace& now, int64_t lines) {
    return MovePlace(old, lines) && EqualPlaces(old, now);
}

bool SameLine(int64_t old, int64_t now, int64_t lines) {
    return old == 0 ? now == 0 : now == old + lines;
}

bool EqualRanges(const FileRange& a, const FileRange& b) {
    return EqualPlaces(a.Start, b.Start) && EqualPlaces(a.End, b.End);
}

// How far the check past the edit stands from where the last check stood:
// by as many lines, and entries, as the edit added (or took away).
struct Moves {
    int64_t Lines = 0;
    int64_t Entries = 0;
};

// The numbers of a finding or note past the edit moved by moves: the lines
// and entries they name. Where the edit added or took away entries, false
// for one before the edit that names an entry, and for a count of entries:
// those are not moved safely.
bool MoveNumbers(MessageNumbers& numbers, int64_t& entryNo, bool moved, Moves moves) {
    bool named = entryNo != 0 || numbers.ShiftedEntry != 0 || numbers.ResumeEntry != 0 || numbers.Entries != 0;
    if (moves.Entries != 0 && named && (!moved || numbers.Entries != 0)) return false;
    if (!moved) return true;
    if (numbers.Line) numbers.Line += moves.Lines;
    if (numbers.OtherLine) numbers.OtherLine += moves.Lines;
    if (entryNo) entryNo += moves.Entries;
    if (numbers.ShiftedEntry) numbers.ShiftedEntry += moves.Entries;
    if (numbers.ResumeEntry) numbers.ResumeEntry += moves.Entries;
    return true;
}

// A finding of the DEF read last as it is in the input: its places, and
// the line and entry numbers its message names where it is past the edit.
bool MoveFinding(Finding& finding, Moves moves) {
    int64_t lines = moves.Lines;
    bool moved = finding.Range.Start.Line != 0 && finding.Range.Start.Offset >= Edit.OldEnd;
    bool kept = MoveNumbers(finding.Numbers, finding.EntryNo, moved, moves);
    kept = MovePlace(finding.Range.Start, lines) && MovePlace(finding.Range.End, lines) && kept;
    for (uint8_t at = 0; at < finding.FixCount; ++at) {
        kept = kept && MovePlace(finding.Fixes[at].Range.Start, lines) && MovePlace(finding.Fixes[at].Range.End, lines);
    }
    for (uint8_t at = 0; at < finding.NoteCount; ++at) {
        AttachedNote& note = finding.Notes[at];
        bool noteMoved = note.Range.Start.Line != 0 && note.Range.Start.Offset >= Edit.OldEnd;
        int64_t noEntry = 0;
        kept = MoveNumbers(note.Numbers, noEntry, noteMoved, moves) && kept;
        kept = kept && MovePlace(note.Range.Start, lines) && MovePlace(note.Range.End, lines);
    }
    return kept;
}

bool SameNumbers(const MessageNumbers& old, const MessageNumbers& now) {
    return memcmp(&old, &now, sizeof old) == 0;  // integers alone, no padding
}

bool SameFinding(Finding old, const Finding& now, Moves moves) {
    if (!MoveFinding(old, moves)) return false;
    if (old.What != now.What || !EqualRanges(old.Range, now.Range) || old.EntryNo != now.EntryNo || old.Field != now.Field) return false;
    if (old.Value.View() != now.Value.View() || old.Other.View() != now.Other.View() || old.ValueForm != now.ValueForm) return false;
    if (!SameNumbers(old.Numbers, now.Numbers) || old.FixCount != now.FixCount || old.NoteCount != now.NoteCount) return false;
    for (uint8_t at = 0; at < old.FixCount; ++at) {
        const Fix &a = old.Fixes[at], &b = now.Fixes[at];
        if (!EqualRanges(a.Range, b.Range) || a.Bytes.View() != b.Bytes.View() || a.Applies != b.Applies || a.Edit != b.Edit || a.Fixed != b.Fixed) return false;
    }
    for (uint8_t at = 0; at < old.NoteCount; ++at) {
        const AttachedNote &a = old.Notes[at], &b = now.Notes[at];
        if (a.What != b.What || !EqualRanges(a.Range, b.Range) || !SameNumbers(a.Numbers, b.Numbers)) return false;
    }
    return true;
}

// Whether the findings the check holds back to sort are those the last
// check held, moved.
bool SameHeld(const FindingOrder& old, const FindingOrder& now, Moves moves) {
    if (old.Count != now.Count) return false;
    for (size_t at = 0; at < old.Count; ++at) {
        if (!SameFinding(old.Held[at], now.Held[at], moves)) return false;
    }
    return true;
}

// Whether a line the check read ahead, or holds the findings of, is the
// line the last check had there, moved.
bool SameLineRead(const LineFacts& old, const char* oldBytes, const LineFacts& now, const char* bytes, int64_t lines) {
    if (now.LineNo != old.LineNo + lines || !SameOffset(old.Start, now.Start) || !SameOffset(old.NextStart, now.NextStart)) return false;
    if (old.DroppedBytes != now.DroppedBytes || old.DroppedLineFeed != now.DroppedLineFeed || old.Length != now.Length) return false;
    if (old.ValueLength != now.ValueLength || old.Warnings != now.Warnings || old.DroppedValue != now.DroppedValue) return false;
    if (old.DroppedInComment != now.DroppedInComment || old.IsEnd != now.IsEnd) return false;
    return memcmp(oldBytes, bytes, old.Length) == 0;
}

// Whether the check now, between two entries past the edit, is where the
// last check was at its copy old, moved by the edit: every part of its
// state that later findings depend on but the findings it holds back to
// sort, the lines moved by as many as its line count moved, the entries
// by as many as its entry count moved. The block the bytes are read in is not compared: the
// findings do not depend on where blocks start, but at a Ctrl-Z, which
// the caller rules out.
bool SameCheck(const CheckRoom& old, const CheckRoom& now) {
    const ValueStream &a = old.Check.Values, &b = now.Check.Values;
    int64_t lines = b.LineNo - a.LineNo;
    if (a.Ended || b.Ended || a.HasPending != b.HasPending || a.Kept.Tail - a.Kept.Head != b.Kept.Tail - b.Kept.Head) return false;
    if (a.HasPending && !SameLineRead(a.Pending, a.PendingBytes, b.Pending, b.PendingBytes, lines)) return false;
    for (uint64_t at = 0; at < a.Kept.Tail - a.Kept.Head; ++at) {
        const KeptLine &was = a.Kept.Lines[(a.Kept.Head + at) % kKeptLines], &is = b.Kept.Lines[(b.Kept.Head + at) % kKeptLines];
        if (was.Facts.IsEnd || !SameLineRead(was.Facts, was.Bytes, is.Facts, is.Bytes, lines)) return false;
    }
    if (a.LineFeedsTold != b.LineFeedsTold || a.Utf8Told != b.Utf8Told) return false;
    if (!SameOffset(a.LastLineStart, b.LastLineStart)) return false;
    const EntryState &c = old.Check.Entry, &d = now.Check.Entry;
    // Entry numbers are only named in the findings to come, which are
    // moved; the check treats none apart but the first, which neither is.
    int64_t entries = d.EntryNo - c.EntryNo;
    if (c.EntryNo < 2 || d.EntryNo < 2 || c.Field != d.Field || c.SkipValues != d.SkipValues || !SamePlace(c.Start, d.Start, lines)) return false;
    if (!SameLine(c.FirstLines[0], d.FirstLines[0], lines) || !SameLine(c.FirstLines[1], d.FirstLines[1], lines)) return false;
    // The last line with an LF alone is compared with the lines of entries
    // to come, and with the first line of the last entry: before that, any
    // line is as good as none.
    bool stale = a.LastLoneLineFeedLine < c.FirstLines[0] && b.LastLoneLineFeedLine < d.FirstLines[0];
    if (!stale && !SameLine(a.LastLoneLineFeedLine, b.LastLoneLineFeedLine, lines)) return false;
    if (c.Text.View() != d.Text.View() || c.LastValueMalformed != d.LastValueMalformed || c.MergeTold != d.MergeTold) return false;
    const ValueLine &e = c.LastValue, &f = d.LastValue;
    if (!SameLine(e.LineNo, f.LineNo, lines) || !SameOffset(e.LineStart, f.LineStart) || !SameOffset(e.NextLineStart, f.NextLineStart)) return false;
    if (now.Check.Result.Entries - old.Check.Result.Entries != static_cast<uint64_t>(entries)) return false;
    const WholeFile &g = old.Check.File, &h = now.Check.File;
    if (g.Utf8Told != h.Utf8Told || g.Binary != h.Binary || g.ErrorTold != h.ErrorTold || g.CtrlZLine != h.CtrlZLine ||
        g.CtrlZHidesValues != h.CtrlZHidesValues || g.LinesHoldValues != h.LinesHoldValues) {
        return false;
    }
    // A Ctrl-Z in the first block, told at the end: the same, not moved.
    if (g.CtrlZWhat != h.CtrlZWhat || !EqualRanges(g.CtrlZRange, h.CtrlZRange) || g.CtrlZBytesAfter != h.CtrlZBytesAfter || g.EndFails != h.EndFails) {
        return false;
    }
    const DefText &i = old.Text, &j = now.Text;
    if (i.Block.Failure.Error != 0 || j.Block.Failure.Error != 0) return false;
    return !i.Ended && !j.Ended && i.CtrlZOffset < 0 && j.CtrlZOffset < 0 && SameOffset(NextByteOffset(i), NextByteOffset(j));
}

// A copy of the last check past the one compared, moved to stand where it
// is in the input.
void MoveCheck(SavedCheck& saved, Moves moves) {
    int64_t lines = moves.Lines;
    uint64_t bytes = static_cast<uint64_t>(Edit.Bytes);
    CheckRoom& room = *saved.Room;
    saved.Read += bytes;
    room.Check.Result.Entries += static_cast<uint64_t>(moves.Entries);
    room.Text.BlockOffset += bytes;
    room.Text.Block.Offset += bytes;
    ValueStream& values = room.Check.Values;
    for (uint64_t at = values.Kept.Head; at != values.Kept.Tail; ++at) {
        LineFacts& facts = values.Kept.Lines[at % kKeptLines].Facts;
        facts.LineNo += lines;
        facts.Start += bytes;
        facts.NextStart += bytes;
    }
    if (values.HasPending) {
        values.Pending.LineNo += lines;
        values.Pending.Start += bytes;
        values.Pending.NextStart += bytes;
    }
    values.LineNo += lines;
    values.LastLineStart += bytes;
    if (values.LastLoneLineFeedLine) values.LastLoneLineFeedLine += lines;
    if (values.ScannedBlock != ~uint64_t{0}) values.ScannedBlock += bytes;
    if (values.QuietBlock != ~uint64_t{0}) values.QuietBlock += bytes;
    FindingOrder& order = room.Check.Order;
    for (size_t at = 0; at < order.Count; ++at) MoveFinding(order.Held[at], moves);
    EntryState& entry = room.Check.Entry;
    entry.EntryNo += moves.Entries;
    MovePlace(entry.Start, lines);
    for (int64_t& line : entry.FirstLines) line += line ? lines : 0;
    entry.LastValue.LineNo += lines;
    entry.LastValue.LineStart += bytes;
    entry.LastValue.NextLineStart += bytes;
}

// The counts of the findings told and listed, as they are in one reading
// and another.
struct Counts {
    int64_t Errors = 0;
    int64_t Warnings = 0;
    int64_t Blocking = 0;
    int64_t Listed = 0;
};

Counts CountsOf(const Summary& result) {
    return {static_cast<int64_t>(result.Errors), static_cast<int64_t>(result.Warnings), static_cast<int64_t>(result.Blocking),
            static_cast<int64_t>(result.Listed)};
}

Counts HeldCounts(const FindingOrder& order) {
    Counts counts;
    for (size_t at = 0; at < order.Count; ++at) {
        Severity severity = SeverityOf(order.Held[at].What);
        counts.Errors += severity == Severity::Error;
        counts.Warnings += severity == Severity::Warning;
        counts.Blocking += severity == Severity::Warning && Blocks(order.Held[at].What);
        ++counts.Listed;
    }
    return counts;
}

// Counts of the last reading moved by as many as the counts now differ
// from its own at the place they meet, less those it held there.
void MoveCounts(Summary& result, const Counts& now, const Counts& then, const Counts& held) {
    result.Errors = static_cast<uint64_t>(static_cast<int64_t>(result.Errors) + now.Errors - then.Errors - held.Errors);
    result.Warnings = static_cast<uint64_t>(static_cast<int64_t>(result.Warnings) + now.Warnings - then.Warnings - held.Warnings);
    result.Blocking = static_cast<uint64_t>(static_cast<int64_t>(result.Blocking) + now.Blocking - then.Blocking - held.Blocking);
    int64_t listed = static_cast<int64_t>(result.Listed) + now.Listed - then.Listed - held.Listed;
    result.Listed = static_cast<uint64_t>(listed < static_cast<int64_t>(kMaxListedFindings) ? listed : kMaxListedFindings);
}

void SaveCheck(size_t slot) {
    if (slot == ChecksSaved.size()) ChecksSaved.emplace_back();
    SavedCheck& saved = ChecksSaved[slot];
    *saved.Room = Checking;
    saved.Read = Checking.Text.Block.Offset;
    saved.Result = Result;
}

bool Holds(const FindingOrder& order, const Finding& finding) {
    for (size_t at = 0; at < order.Count; ++at) {
        const Finding& held = order.Held[at];
        if (held.What == finding.What && EqualRanges(held.Range, finding.Range)) return true;
    }
    return false;
}

// How a later copy of the last check stands to the one met: quiet, made
// with no finding told in between, so that it holds what that one held;
// or made after what that one held was handed on (1); or neither (0).
int LaterCopyKind(const SavedCheck& later, const SavedCheck& met) {
    const FindingOrder &was = met.Room->Check.Order, &is = later.Room->Check.Order;
    size_t kept = 0;
    for (size_t at = 0; at < was.Count; ++at) kept += Holds(is, was.Held[at]);
    Counts a = CountsOf(later.Result), b = CountsOf(met.Result);
    bool same = a.Errors == b.Errors && a.Warnings == b.Warnings && a.Blocking == b.Blocking && a.Listed == b.Listed;
    return kept == was.Count && is.Count == was.Count && same ? 2 : kept == 0 ? 1 : 0;
}

// Where the check after an edit meets the last check's copy at slot, the
// findings that check listed after it are listed, moved, its counts added
// and its later copies moved; false where they do not meet.
//
// The findings held back to sort may differ: they are all of lines before
// here, and are handed before any finding of a later line comes, which
// every finding to come is. So where the last check listed every finding
// it told, the first it listed after the copy are those it held, and those
// held now are handed in their place. Not in a file that is no text, whose
// finding of no line comes last.
bool Resynced(size_t oldSlot, size_t slot) {
    SavedCheck& old = ChecksSaved[oldSlot];
    CheckResync& last = ChecksAgain;
    if (!SameCheck(*old.Room, Checking)) return false;
    Moves moves{Checking.Check.Values.LineNo - old.Room->Check.Values.LineNo,
                Checking.Check.Entry.EntryNo - old.Room->Check.Entry.EntryNo};
    const FindingOrder& held = old.Room->Check.Order;
    bool handHeld = !Checking.Check.File.Binary && last.Last.Listed < kMaxListedFindings;
    if (!handHeld && !SameHeld(held, Checking.Check.Order, moves)) return false;
    // Every finding after the copy has to be listed, or as many before it.
    if (Result.Listed != old.Result.Listed && last.Last.Listed == kMaxListedFindings) return false;
    size_t skipped = handHeld ? held.Count : 0;
    size_t first = old.Result.Listed + skipped - last.ListedFrom, end = last.Last.Listed - last.ListedFrom;
    for (size_t at = first; at < end; ++at) {
        Finding moved = last.Listed[at];
        if (!MoveFinding(moved, moves)) return false;
    }
    // The later copies made with no finding told since this one come
    // first; those after hold none of what it held.
    size_t quietEnd = oldSlot + 1;
    for (size_t at = oldSlot + 1; handHeld && at < last.Saved; ++at) {
        int kind = LaterCopyKind(ChecksSaved[at], old);
        if (kind == 2 && quietEnd == at) ++quietEnd;
        else if (kind == 0 || (kind == 2 && old.Room->Check.Order.Count > 0)) return false;
    }
    Counts then = CountsOf(old.Result), heldThen = handHeld ? HeldCounts(held) : Counts{};
    ReadAgain[1] = NextByteOffset(Checking.Text);
    last.Entries = moves.Entries;
    // The copies of the last check from here on follow this check's; those
    // passed before are rooms to use again.
    std::rotate(ChecksSaved.begin() + static_cast<ptrdiff_t>(slot), ChecksSaved.begin() + static_cast<ptrdiff_t>(oldSlot),
                ChecksSaved.begin() + static_cast<ptrdiff_t>(last.Saved));
    size_t saved = slot + last.Saved - oldSlot;
    quietEnd = quietEnd - oldSlot + slot;
    SaveCheck(slot);
    const SavedCheck& here = ChecksSaved[slot];
    if (handHeld) FlushOrder(Checking.Check.Order);
    Counts now = CountsOf(Result);
    for (size_t at = slot + 1; at < saved; ++at) {
        SavedCheck& later = ChecksSaved[at];
        bool quiet = handHeld && at < quietEnd;
        MoveCheck(later, moves);
        if (!quiet) {
            MoveCounts(later.Result, now, then, heldThen);
            continue;
        }
        later.Room->Check.Order = here.Room->Check.Order;
        Summary counts = here.Result;
        counts.Entries = later.Result.Entries;
        later.Result = counts;
    }
    ChecksSavedCount = saved;
    for (size_t at = first; at < end && Result.Listed < kMaxListedFindings; ++at) {
        Finding moved = last.Listed[at];
        MoveFinding(moved, moves);
        ListFinding(moved);
    }
    Summary total = last.Last;
    MoveCounts(total, now, then, heldThen);
    Result.Errors = total.Errors;
    Result.Warnings = total.Warnings;
    Result.Blocking = total.Blocking;
    return true;
}

// Whether the check after an edit, past it, meets the copy of the last
// check that stands where it does, moved: it is looked for at every entry,
// since entries added or taken away move the copies off every kSaveEvery.
bool MeetsLastCheck(size_t slot) {
    CheckResync& last = ChecksAgain;
    uint64_t here = NextByteOffset(Checking.Text);
    if (!last.On || here < Edit.NewEnd) return false;
    for (; last.Next < last.Saved; ++last.Next) {
        uint64_t there = NextByteOffset(ChecksSaved[last.Next].Room->Text);
        if (MoveOffset(there) && there >= here) break;
    }
    if (last.Next == last.Saved) return last.On = false;
    return NextByteOffset(ChecksSaved[last.Next].Room->Text) + static_cast<uint64_t>(Edit.Bytes) == here && Resynced(last.Next, slot);
}

// A copy of the check where it stands, at slot: where the copies of the
// last check not passed start there, before them, in a room of one
// passed or a new one.
void SaveCheckAt(size_t slot) {
    CheckResync& last = ChecksAgain;
    if (last.On && slot >= last.Next && last.Next < last.Saved) {
        if (last.Saved == ChecksSaved.size()) ChecksSaved.emplace_back();
        std::rotate(ChecksSaved.begin() + static_cast<ptrdiff_t>(slot), ChecksSaved.begin() + static_cast<ptrdiff_t>(last.Saved),
                    ChecksSaved.begin() + static_cast<ptrdiff_t>(last.Saved) + 1);
        ++last.Saved;
        ++last.Next;
    }
    SaveCheck(slot);
}

bool BetweenEntries(void*, const DefCheck& check) {
    size_t slot = ChecksSavedCount;
    if (MeetsLastCheck(slot)) return false;
    if (check.Result.Entries % kSaveEvery != 0) return true;
    SaveCheckAt(slot);
    ++ChecksSavedCount;
    return true;
}

const DefCheckOutput CheckOutput{{TakeFinding, nullptr}, nullptr, nullptr, nullptr, BetweenEntries};

DefCheckResult CheckInput() {
    ChecksSavedCount = 0;
    StartFindings();
    Checking.Text = {};
    Checking.Left = {{Input, InputSize}};
    Checking.Text.Block = {{-1}, Checking.Block, sizeof Checking.Block};
    Checking.Text.Block.Source = SourceOf(Checking.Left);
    return CheckDef(Checking.Check, Checking.Text, static_cast<int64_t>(InputSize), CheckOutput);
}

// Takes up the check from the last copy made of bytes before from, with
// its counts (the findings listed by then were written from the bytes it
// had read, and are kept by the caller); false
// where there is none. A copy that read up to from may have met the end of
// the input there.
bool ResumeCheck(uint64_t from) {
    while (ChecksSavedCount > 0 && ChecksSaved[ChecksSavedCount - 1].Read >= from) {
        --ChecksSavedCount;
    }
    if (ChecksSavedCount == 0) return false;
    const SavedCheck& saved = ChecksSaved[ChecksSavedCount - 1];
    Checking = *saved.Room;
    Checking.Left = {{Input + saved.Read, InputSize - static_cast<size_t>(saved.Read)}};
    Result = saved.Result;
    return true;
}

// The check; after an edit, from the last copy before it, and up to where
// it meets the last check again.
uint64_t CheckAll(bool edited) {
    ChecksAgain.On = edited && !EndedAtCtrlZ;
    ChecksAgain.Saved = ChecksSavedCount;
    ChecksAgain.Entries = 0;
    ChecksAgain.Last = Result;
    bool resumed = edited && ResumeCheck(Edit.Start);
    ChecksAgain.Next = ChecksSavedCount;
    if (ChecksAgain.On) {
        ChecksAgain.ListedFrom = resumed ? Result.Listed : 0;
        ChecksAgain.Listed.assign(Listed.begin() + static_cast<ptrdiff_t>(ChecksAgain.ListedFrom), Listed.end());
    }
    if (resumed) KeepFindings(Result.Listed);
    ReadAgain[0] = resumed ? NextByteOffset(Checking.Text) : 0;
    ReadAgain[1] = InputSize;
    DefCheckResult checked = resumed ? ResumeDef(Checking.Check, static_cast<int64_t>(InputSize)) : CheckInput();
    ChecksAgain.On = false;
    EndFindings();
    if (checked.Stopped) return ChecksAgain.Last.Entries + static_cast<uint64_t>(ChecksAgain.Entries);
    EndedAtCtrlZ = Checking.Text.CtrlZOffset >= 0 && static_cast<uint64_t>(Checking.Text.CtrlZOffset) + 1 < InputSize;
    return checked.Entries;
}

void ReadDef(int lang, int64_t from, int64_t keptTail) {
    Lang = LanguageOf(lang);
    bool edited = from >= 0 && Form == FileForm::Def && Lang == CheckedLang && keptTail >= 0;
    if (edited) {
        uint64_t kept = static_cast<uint64_t>(keptTail);
        Edit = {static_cast<uint64_t>(from), ReadSize - kept, InputSize - kept, static_cast<int64_t>(InputSize) - static_cast<int64_t>(ReadSize)};
        edited = kept <= ReadSize && kept <= InputSize && Edit.Start <= Edit.OldEnd && Edit.Start <= Edit.NewEnd;
        edited = edited && Edit.OldEnd <= ReadSize;
    }
    if (!edited) Edit = {};
    Form = FileForm::Def;
    CheckedLang = Lang;
    int64_t stopLine = Result.StopLine;
    Result.Entries = CheckAll(edited);
    Result.StopLine = stopLine;
    ReadAllRows(edited);
    ReadSize = InputSize;
    PutSummary();
}

}  // namespace

// The input as a DEF file: defcheck's findings, the rows, and the CFG file
// def2cfg makes of it. Summary: the counts, where def2cfg stops.
PAGE_EXPORT(PageReadDef) void PageReadDef(int lang) {
    ReadDef(lang, -1, -1);
}

// The same after an edit of the DEF last read: its bytes before from and
// its last keptTail bytes are those it had. What was read of them is not
// read again, and where the reading past the edit comes to what it was,
// what was read from there on is kept, moved.
PAGE_EXPORT(PageReadEditedDef) void PageReadEditedDef(int lang, int from, int keptTail) {
    ReadDef(lang, from, keptTail);
}

// What the last reading read again, as offsets of the input: 0 and 1 the
// check's first and last, 2 and 3 the rows'.
PAGE_EXPORT(PageReadAgain) double PageReadAgain(int which) {
    return static_cast<double>(ReadAgain[which & 3]);
}

// How many of the rows' integers or the CFG's bytes, from the start, the
// last reading kept as the reading before it gave them.
PAGE_EXPORT(PageOutputKept) size_t PageOutputKept(int which) {
    return which == kRows ? RowsKept * sizeof(int32_t) : which == kCfg ? CfgKept : 0;
}

// The input as a CFG file: defcheck's findings and the DEF file cfg2def
// lists, whole entries only, as it stops with error 100 at a part of one.
PAGE_EXPORT(PageReadCfg) void PageReadCfg(int lang) {
    Lang = LanguageOf(lang);
    Form = FileForm::Cfg;
    StartFindings();
    BytesLeft left{{Input, InputSize}};
    BlockReader reader{{0}, Block, sizeof Block};
    reader.Source = SourceOf(left);
    Result.Entries = CheckCfg(reader, {0x0003, 0x0012}, {TakeFinding, nullptr});
    EndFindings();
    Def.clear();
    ConfigEntry entry;
    size_t whole = InputSize / kStoredEntrySize;
    for (size_t at = 0; at < whole; ++at) {
        DecodeEntry(reinterpret_cast<const unsigned char*>(Input) + at * kStoredEntrySize, entry);
        char lines[kMaxEntryLinesBytes];
        Def.append(lines, static_cast<size_t>(WriteEntryLines(entry, lines) - lines));
    }
    Result.CfgError = InputSize % kStoredEntrySize ? kErrorPartialRead : 0;
    Rows.clear();
    RowsKept = CfgKept = 0;
    PutSummary();
}

// What defcheck says of a character the file cannot hold, in the page's
// words for a typed one: with the look-alike to write where there is one.
PAGE_EXPORT(PageSayCharacter) void PageSayCharacter(uint32_t codePoint, uint32_t lookAlike, int lang) {
    Lang = LanguageOf(lang);
    Finding said{};
    char character[4], other[4];
    said.What = lookAlike ? Message::NotShiftJisLookAlike : Message::NotShiftJis;
    said.Value.Assign({character, PutUtf8(character, codePoint)});
    said.ValueForm = TextForm::Utf8;
    said.Numbers.CodePoint = codePoint;
    said.Numbers.LookAlike = lookAlike;
    if (lookAlike) said.Other.Assign({other, PutUtf8(other, lookAlike)});
    Said.clear();
    WriteFindingMessage(StringOut(Said), said, Style());
}

// The look-alike a writer of the browser's Shift-JIS table has to use for
// a character it has no form for, 0 for none.
PAGE_EXPORT(PageLookAlike) uint32_t PageLookAlike(uint32_t codePoint) {
    return LookAlikeOf(codePoint);
}

// Room for a value being typed, for PageReadInteger.
PAGE_EXPORT(PageTypedRoom) char* PageTypedRoom() {
    return Typed;
}

// The integer typed there as def2cfg reads it: 1 and what it stores, the
// whole value read, as JSON in the said output; 0 when it is none.
PAGE_EXPORT(PageReadInteger) int PageReadInteger(size_t size) {
    if (size > kMaxLineBytes) return 0;
    memset(Typed + size, 0, sizeof Typed - size);
    std::string_view value = ValueOfLine({Typed, size});
    int16_t stored = 0;
    int32_t read = 0;
    if (!ParseLineInteger(value, stored) || !ParseInteger32(value, read)) return 0;
    Said.assign("{\"stored\":");
    PutNumber(Said, stored);
    Said += ",\"read\":";
    PutNumber(Said, read);
    Said += '}';
    return 1;
}

namespace {

void TakePrinted(const char* bytes, size_t size) {
    Said.append(bytes, size);
}

void PrintTold(void* printer, const Finding& change) {
    PrintChange(*static_cast<GnuPrinter*>(printer), change);
}

}  // namespace

// The input mended as defcheck --fix mends a file: the mended DEF in the
// mended output, and in the said output the lines --fix prints, one a
// change, or the refusals and that nothing is changed. The number of
// changes, -1 where mending is refused (the mended output is then the
// input as it was).
PAGE_EXPORT(PageFixAll) int PageFixAll(int lang) {
    Lang = LanguageOf(lang);
    Said.clear();
    auto printer = std::make_unique<GnuPrinter>();
    StartPrinter(*printer, TakePrinted, Style());
    MendResult mended = MendDef({Input, InputSize}, OsUtf8ToSjis, {PrintTold, printer.get()});
    bool refused = !mended.Refusals.empty();
    if (refused) {
        // What was told before the refusal is not made.
        FlushPrinter(*printer);
        Said.clear();
        for (const Finding& refusal : mended.Refusals) PrintFinding(*printer, refusal);
        PrintText(*printer, Message::FixRefused);
    } else if (mended.Changes == 0) {
        PrintText(*printer, Message::FixNothing);
    }
    FlushPrinter(*printer);
    PutPageWords(Said, Lang);
    Mended = std::move(mended.Text);
    return refused ? -1 : static_cast<int>(mended.Changes);
}

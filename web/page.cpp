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

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#define PAGE_EXPORT(name) extern "C" [[clang::export_name(#name)]]

namespace {

enum Output : int { kFindings, kRows, kCfg, kDef, kSaid, kMended, kOutputs };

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

void TakeFinding(void*, const Finding& finding) {
    Severity severity = SeverityOf(finding.What);
    if (severity == Severity::Error) ++Result.Errors;
    if (severity == Severity::Warning) ++Result.Warnings;
    if (severity == Severity::Warning && Blocks(finding.What)) ++Result.Blocking;
    if (Result.Listed == kMaxListedFindings) return;
    ++Result.Listed;
    PageFinding({Style(), Form, {Input, InputSize}, OsUtf8ToSjis}, Findings, finding);
}

void StartFindings() {
    PageStart(Findings);
    Result = {};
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

// The reading of the rows, which can be copied between two rows and taken
// up again from the copy: its text and block, and def2cfg's entry.
struct RowRoom {
    DefReading Reading;
    BytesLeft Left;
    ConfigEntry Entry;  // one for the whole run, as def2cfg keeps it
    bool Writing = true;
    int32_t Row[kRowSize];
    char Block[kBlockSize];
};

// A copy of a reading (the check's or the rows'), taken every kSaveEvery
// entries, with what it had made by then; after an edit the reading goes
// on from the last copy taken before the edited bytes.
constexpr uint64_t kSaveEvery = 8192;

struct SavedRows {
    std::unique_ptr<RowRoom> Room = std::make_unique<RowRoom>();
    uint64_t Read = 0;  // the bytes of the input read by then
    size_t Rows = 0;
    size_t Cfg = 0;
    int64_t StopLine = -1;
};

RowRoom Reading;
std::vector<SavedRows> RowsSaved;
size_t RowsSavedCount = 0;

void SaveRows() {
    if (RowsSavedCount == RowsSaved.size()) RowsSaved.emplace_back();
    SavedRows& saved = RowsSaved[RowsSavedCount++];
    *saved.Room = Reading;
    saved.Read = Reading.Reading.Text.Block.Offset;
    saved.Rows = Rows.size();
    saved.Cfg = Cfg.size();
    saved.StopLine = Result.StopLine;
}

void StartRows() {
    Rows.clear();
    Cfg.clear();
    RowsSavedCount = 0;
    Reading.Reading = {};
    Reading.Left = {{Input, InputSize}};
    Reading.Reading.Text.Block = {{0}, Reading.Block, sizeof Reading.Block};
    Reading.Reading.Text.Block.Source = SourceOf(Reading.Left);
    Reading.Reading.Row = Reading.Row;
    Reading.Entry = {};
    Reading.Writing = true;
    Result.StopLine = -1;
}

// Takes up the rows' reading from the last copy made of bytes before from,
// the input being what it was up to there; false where there is none. A
// copy that read up to from may have met the end of the input there.
bool ResumeRows(uint64_t from) {
    while (RowsSavedCount > 0 && RowsSaved[RowsSavedCount - 1].Read >= from) --RowsSavedCount;
    if (RowsSavedCount == 0) return false;
    const SavedRows& saved = RowsSaved[RowsSavedCount - 1];
    Reading = *saved.Room;
    Reading.Left = {{Input + saved.Read, InputSize - static_cast<size_t>(saved.Read)}};
    Rows.resize(saved.Rows);
    Cfg.resize(saved.Cfg);
    Result.StopLine = saved.StopLine;
    return true;
}

void ReadDefRows() {
    DefReading& reading = Reading.Reading;
    int32_t* row = Reading.Row;
    do {
        size_t rows = Rows.size() / kRowSize;
        bool saved = RowsSavedCount > 0 && RowsSaved[RowsSavedCount - 1].Rows == Rows.size();
        if (rows > 0 && rows % kSaveEvery == 0 && !saved) SaveRows();
        bool whole = ReadRow(reading, Reading.Entry);
        if (Reading.Writing && whole) {
            unsigned char stored[kStoredEntrySize];
            EncodeEntry(Reading.Entry, stored);
            Cfg.append(reinterpret_cast<char*>(stored), sizeof stored);
        }
        Reading.Writing = Reading.Writing && whole;
        if (!Reading.Writing && whole) row[kRowBad] |= kRowPastStop;
        if (!whole) row[kRowBad] |= kRowPastStop;
        // Lines after the last entry that hold no value make no row: the
        // findings tell of them.
        bool empty = (row[kRowBad] & 0x3F) == 0x3F && row[kRowValueStart] < 0;
        if (!empty || Rows.empty()) Rows.insert(Rows.end(), row, row + kRowSize);
    } while (!TextEnded(reading.Text));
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
    default: return Said.size();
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

struct SavedCheck {
    std::unique_ptr<CheckRoom> Room = std::make_unique<CheckRoom>();
    uint64_t Read = 0;  // the bytes of the input read by then
    size_t Findings = 0;
    Summary Result;
};

CheckRoom Checking;
// Of the rows and the CFG the last reading gave, how much (from the start)
// it kept of those of the reading before it.
size_t RowsKept = 0;
size_t CfgKept = 0;
std::vector<SavedCheck> ChecksSaved;
size_t ChecksSavedCount = 0;
Language CheckedLang = Language::English;  // of the findings listed

void SaveCheck(void*, const DefCheck& check) {
    if (check.Result.Entries % kSaveEvery != 0) return;
    if (ChecksSavedCount == ChecksSaved.size()) ChecksSaved.emplace_back();
    SavedCheck& saved = ChecksSaved[ChecksSavedCount++];
    *saved.Room = Checking;
    saved.Read = Checking.Text.Block.Offset;
    saved.Findings = Findings.size();
    saved.Result = Result;
}

const DefCheckOutput CheckOutput{{TakeFinding, nullptr}, nullptr, nullptr, nullptr, SaveCheck};

DefCheckResult CheckInput() {
    ChecksSavedCount = 0;
    Checking.Text = {};
    Checking.Left = {{Input, InputSize}};
    Checking.Text.Block = {{-1}, Checking.Block, sizeof Checking.Block};
    Checking.Text.Block.Source = SourceOf(Checking.Left);
    return CheckDef(Checking.Check, Checking.Text, static_cast<int64_t>(InputSize), CheckOutput);
}

// Takes up the check from the last copy made of bytes before from (the
// findings listed by then were written from the bytes it had read); false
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
    Findings.resize(saved.Findings);
    Result = saved.Result;
    return true;
}

void ReadDef(int lang, int64_t from) {
    Lang = LanguageOf(lang);
    bool resumed = from >= 0 && Form == FileForm::Def && Lang == CheckedLang && ResumeCheck(static_cast<uint64_t>(from));
    Form = FileForm::Def;
    CheckedLang = Lang;
    if (!resumed) StartFindings();
    DefCheckResult checked = resumed ? ResumeDef(Checking.Check, static_cast<int64_t>(InputSize)) : CheckInput();
    EndFindings();
    Result.Entries = checked.Entries;
    if (!resumed || !ResumeRows(static_cast<uint64_t>(from))) StartRows();
    RowsKept = Rows.size();
    CfgKept = Cfg.size();
    ReadDefRows();
    PutSummary();
}

}  // namespace

// The input as a DEF file: defcheck's findings, the rows, and the CFG file
// def2cfg makes of it. Summary: the counts, where def2cfg stops.
PAGE_EXPORT(PageReadDef) void PageReadDef(int lang) {
    ReadDef(lang, -1);
}

// The same after an edit of the DEF last read, its bytes before from kept:
// what was read of them is not read again.
PAGE_EXPORT(PageReadEditedDef) void PageReadEditedDef(int lang, int from) {
    ReadDef(lang, from);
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

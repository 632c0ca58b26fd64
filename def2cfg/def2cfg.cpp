// def2cfg: compiles PELODRIN.DEF into PELODRIN.CFG, checking every value and
// naming the first malformed one.
#include "block_io.h"
#include "config_entry.h"
#include "console.h"
#include "def_format.h"
#include "def_text.h"
#include "entry_fields.h"
#include "os.h"

#include <string_view>

namespace {

// Whole entries, so the CFG file never holds a part of one between flushes,
// and whole 4 KiB pages, which the system stores much faster than a write
// that ends inside a page: 4096 entries of 49 bytes are 49 pages.
constexpr size_t kCfgBlockSize = 4096 * kStoredEntrySize;

char DefBlock[kBlockSize];
char CfgBlock[kCfgBlockSize];

DefText Def;
BlockWriter Cfg;
// The true count of lines read, however many there are.
int64_t LineNo = 0;
ConfigEntry Entry;

[[noreturn]] void ReportBadValue() {
    static constexpr std::string_view kFaulty = ") \x82\xc9\x8c\xeb\x82\xe8\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb7\x81\x42";
    char report[kDefName.size() + 2 + 20 + kFaulty.size() + kMaxLineBytes + 2 * kLineEnd.size()];
    char* out = report + kDefName.copy(report, kDefName.size());
    *out++ = ' ';
    *out++ = '(';
    out = WriteDecimal(LineNo, out);
    out += kFaulty.copy(out, kFaulty.size());
    out += kLineEnd.copy(out, kLineEnd.size());
    out += Def.Line.View().copy(out, Def.Line.Length);
    out += kLineEnd.copy(out, kLineEnd.size());
    EndRun({report, static_cast<size_t>(out - report)}, kStatusRejected);
}

// The next value; empty at the end of the text, where a read has failed too.
[[gnu::always_inline]] inline std::string_view ReadItem() {
    while (ReadLine(Def)) {
        ++LineNo;
        if (Def.Line.ValueLength > 0) return Def.Line.Value();
    }
    return {};
}

// False at a malformed value, the line last read its line.
bool ReadEntry() {
    for (const EntryField& field : kEntryFields) {
        switch (field.Kind) {
        case FieldKind::Text: Entry.Text.Assign(ReadItem()); break;
        case FieldKind::Integer:
            if (!ParseLineInteger(ReadItem(), Entry.*field.Integer)) return false;
            break;
        case FieldKind::Flag:
            if (!ParseLineFlag(ReadItem(), Entry.*field.Flag)) return false;
            break;
        }
    }
    return true;
}

// Entry by entry into the CFG's block until the text ends, a value is
// malformed (false) or a read or write fails, which its reader or writer
// keeps.
bool ConvertEntries() {
    do {
        if (!ReadEntry()) return false;
        char* stored = ReserveBlock(Cfg, kStoredEntrySize);
        if (!stored) return true;
        EncodeEntry(Entry, reinterpret_cast<unsigned char*>(stored));
        CommitBlock(Cfg, kStoredEntrySize);
    } while (!TextEnded(Def));
    return true;
}

}  // namespace

int main() {
    OsStartup();
    OsResult def = OpenInput(kDefName, false);
    if (def.Error) ReportMissingInput(kDefName);
    Def.Block = {OsFileOf(def), DefBlock, sizeof DefBlock};
    Def.ReadPlace = kDef2CfgReadDef;
    Def.EndTestPlace = kDef2CfgTestDefEnd;
    OsResult cfg = CreateOutput(kCfgName);
    if (cfg.Error) FailIo(cfg.Error, kDef2CfgCreateCfg);
    Cfg = {OsFileOf(cfg), CfgBlock, sizeof CfgBlock, kDef2CfgWriteCfg};
    SetPendingOutput(&Cfg);
    bool wellFormed = ConvertEntries();
    // The entries converted go out first, whatever ended the conversion.
    int written = FlushBlock(Cfg);
    SetPendingOutput(nullptr);
    if (written) FailIo(written, kDef2CfgWriteCfg);
    if (const IoFailure& read = Def.Block.Failure; read.Error) FailIo(read.Error, read.Where);
    if (!wellFormed) ReportBadValue();
    if (int error = OsClose(Def.Block.File)) FailIo(error, kDef2CfgCloseDef);
    if (int error = OsClose(Cfg.File)) FailIo(error, kDef2CfgCloseCfg);
    EndRun("PELODRIN.CFG Completed.\r\n", kStatusCompleted);
}

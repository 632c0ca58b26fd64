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

[[gnu::always_inline]] inline std::string_view ReadItem() {
    while (ReadLine(Def)) {
        ++LineNo;
        if (Def.Line.ValueLength > 0) return Def.Line.Value();
    }
    return {};
}

int16_t ReadInteger() {
    int16_t number;
    if (!ParseLineInteger(ReadItem(), number)) ReportBadValue();
    return number;
}

bool ReadBoolean() {
    bool flag;
    if (!ParseLineFlag(ReadItem(), flag)) ReportBadValue();
    return flag;
}

void ReadEntry() {
    for (const EntryField& field : kEntryFields) {
        switch (field.Kind) {
        case FieldKind::Text: Entry.Text.Assign(ReadItem()); break;
        case FieldKind::Integer: Entry.*field.Integer = ReadInteger(); break;
        case FieldKind::Flag: Entry.*field.Flag = ReadBoolean(); break;
        }
    }
}

}  // namespace

int main() {
    OsStartup();
    Def.Block = {OpenInputOrReport(kDefName, false), DefBlock, sizeof DefBlock};
    Def.ReadPlace = kDef2CfgReadDef;
    Def.EndTestPlace = kDef2CfgTestDefEnd;
    Cfg = {CreateOrFail(kCfgName, kDef2CfgCreateCfg), CfgBlock, sizeof CfgBlock, kDef2CfgWriteCfg};
    SetPendingOutput(&Cfg);
    do {
        ReadEntry();
        EncodeEntry(Entry, reinterpret_cast<unsigned char*>(ReserveBlock(Cfg, kStoredEntrySize)));
        CommitBlock(Cfg, kStoredEntrySize);
    } while (!TextEnded(Def));
    FlushBlock(Cfg);
    SetPendingOutput(nullptr);
    CloseOrFail(Def.Block.File, kDef2CfgCloseDef);
    CloseOrFail(Cfg.File, kDef2CfgCloseCfg);
    EndRun("PELODRIN.CFG Completed.\r\n", kStatusCompleted);
}

// def2cfg: compiles PELODRIN.DEF into PELODRIN.CFG, checking every value and
// naming the first malformed one.
#include "block_io.h"
#include "config_entry.h"
#include "console.h"
#include "def_format.h"
#include "def_text.h"
#include "os.h"

#include <string_view>

namespace {

// Whole entries only, so the CFG file never holds a part of one between
// flushes.
constexpr size_t kCfgBlockSize = (kBlockSize / kStoredEntrySize + 1) * kStoredEntrySize;

char DefBlock[kBlockSize];
char CfgBlock[kCfgBlockSize];

DefText Def;
BlockWriter Cfg;
// The true count of lines read, however many there are.
int64_t LineNo = 0;
DefLine CurrentLine;
ConfigEntry Entry;
unsigned char StoredEntry[kStoredEntrySize];

[[noreturn]] void ReportBadValue() {
    static constexpr std::string_view kFaulty = ") \x82\xc9\x8c\xeb\x82\xe8\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb7\x81\x42";
    char report[kDefName.size() + 2 + 20 + kFaulty.size() + kMaxLineBytes + 2 * kLineEnd.size()];
    char* out = report + kDefName.copy(report, kDefName.size());
    *out++ = ' ';
    *out++ = '(';
    out = WriteDecimal(LineNo, out);
    out += kFaulty.copy(out, kFaulty.size());
    out += kLineEnd.copy(out, kLineEnd.size());
    out += CurrentLine.View().copy(out, CurrentLine.Length);
    out += kLineEnd.copy(out, kLineEnd.size());
    EndRun({report, static_cast<size_t>(out - report)}, kStatusRejected);
}

std::string_view ReadItem() {
    std::string_view value;
    while (value.empty() && !TextEnded(Def)) {
        ++LineNo;
        ReadLine(Def, CurrentLine);
        value = ValueOfLine(CurrentLine.View());
    }
    return value;
}

int16_t ReadInteger() {
    int16_t number;
    if (!ParseInteger(ReadItem(), number)) ReportBadValue();
    return number;
}

bool ReadBoolean() {
    bool flag;
    if (!ParseFlag(ReadItem(), flag)) ReportBadValue();
    return flag;
}

void ReadEntry() {
    Entry.Text.Assign(ReadItem());
    Entry.Int1 = ReadInteger();
    Entry.Bool1 = ReadBoolean();
    Entry.Bool2 = ReadBoolean();
    Entry.Int2 = ReadInteger();
    Entry.Int3 = ReadInteger();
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
        EncodeEntry(Entry, StoredEntry);
        AppendBlock(Cfg, StoredEntry, sizeof StoredEntry);
    } while (!TextEnded(Def));
    FlushBlock(Cfg);
    SetPendingOutput(nullptr);
    CloseOrFail(Def.Block.File, kDef2CfgCloseDef);
    CloseOrFail(Cfg.File, kDef2CfgCloseCfg);
    EndRun("PELODRIN.CFG Completed.\r\n", kStatusCompleted);
}

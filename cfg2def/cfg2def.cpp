// cfg2def: lists PELODRIN.CFG as a new PELODRIN.DEF, six lines an entry.
#include "block_io.h"
#include "config_entry.h"
#include "console.h"
#include "def_format.h"
#include "os.h"

#include <cstring>
#include <string_view>

namespace {

char CfgBlock[kBlockSize];
char DefBlock[kBlockSize];

BlockReader Cfg;
BlockWriter Def;
ConfigEntry Entry;
unsigned char StoredEntry[kStoredEntrySize];

// The position in the file against its size. Bytes still in the block were
// below the size when they were read.
bool CfgHasMore() {
    // While bytes are unread the size is not asked for, so it is looked up only when a block has
    // run out.
    if (UnreadBytes(Cfg) > 0) return true;
    OsResult size = OsFileSize(Cfg.File);
    if (size.Error) FailIo(size.Error, kCfg2DefTestCfgEnd);
    return Cfg.Offset < static_cast<uint64_t>(size.Value);
}

// Leaves one whole entry in StoredEntry, joining it from two blocks where it straddles them. A
// full first block of 65536 bytes holds 1337 entries and 23 bytes over, so the next entry takes
// those 23 and then 26 from the following block.
void ReadStoredEntry() {
    if (UnreadBytes(Cfg) >= kStoredEntrySize) {
        memcpy(StoredEntry, Cfg.Buffer + Cfg.Start, kStoredEntrySize);
        Cfg.Start += kStoredEntrySize;
        return;
    }
    size_t have = 0;
    while (have < kStoredEntrySize) {
        // A refill overwrites the buffer, so it waits until nothing is unread; a file that ends
        // here leaves the entry incomplete and ends the run.
        if (UnreadBytes(Cfg) == 0 && RefillBlock(Cfg, kCfg2DefReadCfg) == 0) {
            FailIo(kErrorPartialRead, kCfg2DefReadCfg);
        }
        size_t take = kStoredEntrySize - have;
        if (take > UnreadBytes(Cfg)) take = UnreadBytes(Cfg);
        memcpy(StoredEntry + have, Cfg.Buffer + Cfg.Start, take);
        Cfg.Start += take;
        have += take;
    }
}

}  // namespace

int main() {
    OsStartup();
    Cfg = {OpenInputOrReport(kCfgName, true), CfgBlock, sizeof CfgBlock};
    Def = {CreateOrFail(kDefName, kCfg2DefCreateDef), DefBlock, sizeof DefBlock, kCfg2DefWriteDef};
    // From here on a failing read still writes out the lines of the entries before it.
    SetPendingOutput(&Def);
    while (CfgHasMore()) {
        ReadStoredEntry();
        DecodeEntry(StoredEntry, Entry);
        char* lines = ReserveBlock(Def, kMaxEntryLinesBytes);
        CommitBlock(Def, static_cast<size_t>(WriteEntryLines(Entry, lines) - lines));
    }
    FlushBlock(Def);
    SetPendingOutput(nullptr);
    CloseOrFail(Def.File, kCfg2DefCloseDef);
    CloseOrFail(Cfg.File, kCfg2DefCloseCfg);
    EndRun("PELODRIN.DEF Completed.\r\n", kStatusCompleted);
}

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

// The position in the file against its size; false at the end, and where
// the size cannot be had (failure). Bytes still in the block were below the
// size when they were read.
bool CfgHasMore(IoFailure& failure) {
    if (UnreadBytes(Cfg) > 0) return true;
    OsResult size = OsFileSize(Cfg.File);
    if (size.Error) failure = {size.Error, kCfg2DefTestCfgEnd};
    return !size.Error && Cfg.Offset < static_cast<uint64_t>(size.Value);
}

// The next entry's bytes into StoredEntry; the failure of a read, or of a
// file that ends inside the entry.
IoFailure ReadStoredEntry() {
    if (UnreadBytes(Cfg) >= kStoredEntrySize) {
        memcpy(StoredEntry, Cfg.Buffer + Cfg.Start, kStoredEntrySize);
        Cfg.Start += kStoredEntrySize;
        return {};
    }
    size_t have = 0;
    while (have < kStoredEntrySize) {
        if (UnreadBytes(Cfg) == 0 && RefillBlock(Cfg, kCfg2DefReadCfg) == 0) {
            return Cfg.Failure.Error ? Cfg.Failure : IoFailure{kErrorPartialRead, kCfg2DefReadCfg};
        }
        size_t take = kStoredEntrySize - have;
        if (take > UnreadBytes(Cfg)) take = UnreadBytes(Cfg);
        memcpy(StoredEntry + have, Cfg.Buffer + Cfg.Start, take);
        Cfg.Start += take;
        have += take;
    }
    return {};
}

// Entry by entry into the DEF's block until the CFG ends or its reading
// fails (the failure returned); a write that fails its writer keeps.
IoFailure ListEntries() {
    IoFailure failure;
    while (CfgHasMore(failure)) {
        failure = ReadStoredEntry();
        if (failure.Error) break;
        DecodeEntry(StoredEntry, Entry);
        char* lines = ReserveBlock(Def, kMaxEntryLinesBytes);
        if (!lines) break;
        CommitBlock(Def, static_cast<size_t>(WriteEntryLines(Entry, lines) - lines));
    }
    return failure;
}

}  // namespace

int main() {
    OsStartup();
    OsResult cfg = OpenInput(kCfgName, true);
    if (cfg.Error) ReportMissingInput(kCfgName);
    Cfg = {OsFileOf(cfg), CfgBlock, sizeof CfgBlock};
    OsResult def = CreateOutput(kDefName);
    if (def.Error) FailIo(def.Error, kCfg2DefCreateDef);
    Def = {OsFileOf(def), DefBlock, sizeof DefBlock, kCfg2DefWriteDef};
    SetPendingOutput(&Def);
    IoFailure read = ListEntries();
    // The entries listed go out first, whatever ended the listing.
    int written = FlushBlock(Def);
    SetPendingOutput(nullptr);
    if (written) FailIo(written, kCfg2DefWriteDef);
    if (read.Error) FailIo(read.Error, read.Where);
    if (int error = OsClose(Def.File)) FailIo(error, kCfg2DefCloseDef);
    if (int error = OsClose(Cfg.File)) FailIo(error, kCfg2DefCloseCfg);
    EndRun("PELODRIN.DEF Completed.\r\n", kStatusCompleted);
}

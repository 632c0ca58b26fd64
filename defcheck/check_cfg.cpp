/*
 * Walks a CFG file in fixed 49-byte steps and warns of entries that would change or break on their
 * way through cfg2def and back through def2cfg. CheckCfg reads each entry into the shared buffer
 * Stored, and CheckEntry then looks at its length byte, its decoded text and its two flag bytes.
 * Stored holds one entry at a time, so an entry must be checked before the next read. Findings go
 * out through the report calls, placed by entry number and zero-based file offset.
 */
#include "check_cfg.h"

#include "config_entry.h"
#include "def_format.h"
#include "report.h"

#include <cstring>

namespace {

unsigned char Stored[kStoredEntrySize];

// The next entry's bytes into Stored; returns how many there were (fewer
// than 49 only at the end of the file).
size_t ReadStored(BlockReader& cfg, Place readPlace) {
    size_t have = 0;
    while (have < kStoredEntrySize) {
        // Refilling waits until the block is used up, and the loop goes on after it, because an
        // entry may straddle two blocks.
        if (UnreadBytes(cfg) == 0 && RefillBlock(cfg, readPlace) == 0) break;
        size_t take = kStoredEntrySize - have;
        if (take > UnreadBytes(cfg)) take = UnreadBytes(cfg);
        memcpy(Stored + have, cfg.Buffer + cfg.Start, take);
        cfg.Start += take;
        have += take;
    }
    // After a short read the rest of Stored still holds bytes of the entry before, so the caller
    // must not check it as an entry.
    return have;
}

// Leaves the diagnostic open: the caller adds its text and must call EndDiagnostic.
void Begin(Severity severity, uint64_t entryNo, uint64_t offset) {
    BeginDiagnostic(severity, static_cast<int64_t>(entryNo), static_cast<int64_t>(offset));
    Put("entry ");
    PutNumber(static_cast<int64_t>(entryNo));
    Put(", ");
}

void CheckFlag(uint64_t entryNo, uint64_t start, size_t at, std::string_view name) {
    if (Stored[at] <= 1) return;
    Begin(Severity::Warning, entryNo, start + at);
    Put(name);
    Put(": the flag byte is ");
    PutNumber(Stored[at]);
    Put(", neither 0 nor 1; cfg2def writes TRUE, which def2cfg stores as 1");
    EndDiagnostic();
}

// at counts from the first text byte; the 1 added skips the length byte, so at 2 in the entry at
// 49 is file offset 52.
void ReportText(uint64_t entryNo, uint64_t start, size_t at, std::string_view text, std::string_view what) {
    Begin(Severity::Warning, entryNo, start + 1 + at);
    Put("Text: ");
    PutQuoted(text);
    Put(what);
    EndDiagnostic();
}

// What def2cfg makes of the line cfg2def writes for the text, in the order
// it meets them reading the line; only the first is told.
void CheckText(uint64_t entryNo, uint64_t start, std::string_view text) {
    size_t ctrlZ = text.find(kCtrlZ);
    size_t cr = text.find(kCarriageReturn);
    // npos is the largest value, so a Ctrl-Z with no CR in the text also compares as first.
    if (ctrlZ < cr && ctrlZ != std::string_view::npos) {
        return ReportText(entryNo, start, ctrlZ, text, " holds a Ctrl-Z (1A): the DEF text ends there, and def2cfg "
                                                       "fails at the next value");
    }
    if (cr != std::string_view::npos) {
        return ReportText(entryNo, start, cr, text, " holds a CR (0D): def2cfg reads the line as two, and the entry "
                                                    "shifts unless what follows the CR is blank");
    }
    std::string_view value = ValueOfLine(text);
    if (value.empty()) {
        return ReportText(entryNo, start, 0, text, text.empty() ? " is empty: def2cfg skips its line, the entry shifts "
                                                                  "by a line and def2cfg fails"
                                                                : " has only blanks before any ';': def2cfg skips its "
                                                                  "line, the entry shifts by a line and def2cfg fails");
    }
    if (size_t semicolon = text.find(';'); semicolon != std::string_view::npos) {
        Begin(Severity::Warning, entryNo, start + 1 + semicolon);
        Put("Text: ");
        PutQuoted(text);
        Put(" holds a ';', which starts a comment: def2cfg stores only ");
        PutQuoted(value);
        EndDiagnostic();
        return;
    }
    // With no ';' left to consider, a shorter value means trailing blanks: "AB  " gives "AB", and
    // the finding points at offset 2, the first blank dropped.
    if (value.size() < text.size()) {
        return ReportText(entryNo, start, value.size(), text, " ends in spaces or tabs, which def2cfg drops");
    }
}

void CheckEntry(uint64_t entryNo, uint64_t start) {
    unsigned length = Stored[0];
    if (length > kMaxTextBytes) {
        Begin(Severity::Warning, entryNo, start);
        Put("Text: the length byte is ");
        PutNumber(length);
        Put(", above 40; cfg2def writes the 40 bytes stored");
        EndDiagnostic();
    }
    ConfigEntry entry;
    DecodeEntry(Stored, entry);
    CheckText(entryNo, start, entry.Text.View());
    CheckFlag(entryNo, start, 43, "Bool1");
    CheckFlag(entryNo, start, 44, "Bool2");
}

}  // namespace

void CheckCfg(BlockReader& cfg, Place readPlace) {
    uint64_t entryNo = 0;
    for (;;) {
        // Taken before entryNo is raised: entries count from 1, but the first starts at offset 0.
        uint64_t start = entryNo * kStoredEntrySize;
        size_t got = ReadStored(cfg, readPlace);
        if (got == 0) break;
        ++entryNo;
        // A file of 100 bytes gets here with entryNo 3, start 98 and got 2: two entries are
        // listed, and the last 2 bytes fail.
        if (got < kStoredEntrySize) {
            BeginDiagnostic(Severity::Error, static_cast<int64_t>(entryNo), static_cast<int64_t>(start));
            Put("the file is ");
            PutNumber(static_cast<int64_t>(start + got));
            Put(start + got == 1 ? " byte long" : " bytes long");
            Put(", not a whole number of 49-byte entries: cfg2def lists ");
            PutNumber(static_cast<int64_t>(entryNo - 1));
            Put(entryNo == 2 ? " entry" : " entries");
            Put(" and then fails with error 100 at the last ");
            PutNumber(static_cast<int64_t>(got));
            Put(got == 1 ? " byte" : " bytes");
            EndDiagnostic();
            return;
        }
        CountEntry();
        CheckEntry(entryNo, start);
    }
    // A file of 1 to 48 bytes has already returned above, so zero here means an empty file.
    if (entryNo == 0) {
        BeginDiagnostic(Severity::Warning, 0, 0);
        Put("the file holds no entry: cfg2def lists it as an empty PELODRIN.DEF, on which def2cfg fails");
        EndDiagnostic();
    }
}

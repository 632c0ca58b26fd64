/*
 * Reads fixed-size stored entries one after another and reports what would not survive the way
 * through DEF text and back. Each whole entry is examined as raw bytes for its length and flags,
 * and in decoded form for its text. Findings go to the sink as they are met, with byte offsets
 * counted from the start of the file and entry numbers counted from 1. The reader's failure state
 * is shared with the caller and ends the loop.
 */
#include "check_cfg.h"

#include "config_entry.h"
#include "def_format.h"
#include "entry_fields.h"

#include <cstring>

namespace {

// The next entry's bytes into stored; returns how many there were (fewer
// than 49 only at the end of the file).
size_t ReadStored(BlockReader& cfg, ErrorAddress readPlace, unsigned char* stored) {
    // An entry may lie across two blocks: with 20 bytes left in one, the first pass copies 20 and
    // the next, after the refill, 29. The block is refilled only once it is used up, so no unread
    // byte is lost.
    size_t have = 0;
    while (have < kStoredEntrySize) {
        if (UnreadBytes(cfg) == 0 && RefillBlock(cfg, readPlace) == 0) break;
        size_t take = kStoredEntrySize - have;
        if (take > UnreadBytes(cfg)) take = UnreadBytes(cfg);
        memcpy(stored + have, cfg.Buffer + cfg.Start, take);
        cfg.Start += take;
        have += take;
    }
    return have;
}

// The range is half open: to is the offset just past the last byte.
FileRange EntryBytes(uint64_t entryNo, uint64_t from, uint64_t to) {
    int64_t entry = static_cast<int64_t>(entryNo);
    return {{.Offset = from, .Entry = entry}, {.Offset = to, .Entry = entry}};
}

Finding EntryFinding(Message what, uint64_t entryNo, int field, uint64_t from, uint64_t to) {
    Finding finding{};
    finding.What = what;
    finding.Range = EntryBytes(entryNo, from, to);
    finding.EntryNo = static_cast<int64_t>(entryNo);
    finding.Field = field;
    return finding;
}

void CheckFlag(const FindingSink& sink, const unsigned char* stored, uint64_t entryNo, uint64_t start, int field) {
    size_t at = kEntryFields[field].StoredAt;
    // Only 0 and 1 are proper flag bytes.
    if (stored[at] <= 1) return;
    Finding finding = EntryFinding(Message::CfgFlagByte, entryNo, field, start + at, start + at + 1);
    finding.Numbers.Stored = stored[at];
    Hand(sink, finding);
}

Finding TextFinding(Message what, uint64_t entryNo, uint64_t start, size_t at, std::string_view text) {
    // The text follows the length byte, hence the 1: in the second entry, which starts at 49, the
    // text's byte 3 is at offset 53.
    uint64_t from = start + 1 + at;
    Finding finding = EntryFinding(what, entryNo, kTextField, from, from + 1);
    finding.Value.Assign(text);
    return finding;
}

// What def2cfg makes of the line cfg2def writes for the text, in the order
// it meets them reading the line; only the first is told.
void CheckCfgText(const FindingSink& sink, uint64_t entryNo, uint64_t start, std::string_view text) {
    size_t ctrlZ = text.find(kCtrlZ);
    size_t cr = text.find(kCarriageReturn);
    // npos is the largest value, so a Ctrl-Z also comes first where there is no CR.
    if (ctrlZ < cr && ctrlZ != std::string_view::npos) return Hand(sink, TextFinding(Message::CfgTextCtrlZ, entryNo, start, ctrlZ, text));
    if (cr != std::string_view::npos) return Hand(sink, TextFinding(Message::CfgTextCr, entryNo, start, cr, text));
    std::string_view value = ValueOfLine(text);
    // Comes before the semicolon test, so a text without a value is told as empty or blank even if
    // it holds a semicolon.
    if (value.empty()) {
        Message what = text.empty() ? Message::CfgTextEmpty : Message::CfgTextBlank;
        return Hand(sink, TextFinding(what, entryNo, start, 0, text));
    }
    if (size_t semicolon = text.find(';'); semicolon != std::string_view::npos) {
        Finding finding = TextFinding(Message::CfgTextSemicolon, entryNo, start, semicolon, text);
        finding.Other.Assign(value);
        return Hand(sink, finding);
    }
    // The place told is the first byte past the value.
    if (value.size() < text.size()) Hand(sink, TextFinding(Message::CfgTextTrailingBlanks, entryNo, start, value.size(), text));
}

// A length that is too large does not end the check: the text and flags are still looked at, so
// one entry can give several findings.
void CheckEntry(const FindingSink& sink, const unsigned char* stored, uint64_t entryNo, uint64_t start) {
    unsigned length = stored[0];
    if (length > kMaxTextBytes) {
        Finding finding = EntryFinding(Message::CfgLengthByte, entryNo, kTextField, start, start + 1);
        finding.Numbers.Stored = length;
        Hand(sink, finding);
    }
    ConfigEntry entry;
    DecodeEntry(stored, entry);
    CheckCfgText(sink, entryNo, start, entry.Text.View());
    for (int field = 0; field < kFieldCount; ++field) {
        if (kEntryFields[field].Kind == FieldKind::Flag) CheckFlag(sink, stored, entryNo, start, field);
    }
}

// For a file of 108 bytes, entryNo is 3, start 98 and got 10: the finding tells 108 bytes, 2 whole
// entries and a tail of 10.
void HandPartialEntry(const FindingSink& sink, uint64_t entryNo, uint64_t start, size_t got) {
    Finding finding = EntryFinding(Message::CfgPartialEntry, entryNo, kNoField, start, start + got);
    finding.EntryNo = 0;  // its place is in the entry, but its message names the whole file
    finding.Numbers.Bytes = static_cast<int64_t>(start + got);
    finding.Numbers.Entries = static_cast<int64_t>(entryNo - 1);
    finding.Numbers.TailBytes = static_cast<int64_t>(got);
    Hand(sink, finding);
}

}  // namespace

uint64_t CheckCfg(BlockReader& cfg, ErrorAddress readPlace, const FindingSink& sink) {
    unsigned char stored[kStoredEntrySize];
    uint64_t entryNo = 0;
    for (;;) {
        // Taken before entryNo goes up, so the first entry starts at 0 though its number is 1.
        uint64_t start = entryNo * kStoredEntrySize;
        // A failed read can also give a short count or 0, so the failure has to be tested before
        // got is.
        size_t got = ReadStored(cfg, readPlace, stored);
        // Of a read that fails, nothing more is told (cfg.Failure).
        if (cfg.Failure.Error) return entryNo;
        if (got == 0) break;
        ++entryNo;
        if (got < kStoredEntrySize) {
            HandPartialEntry(sink, entryNo, start, got);
            // The partial entry was already counted, so it is taken off again.
            return entryNo - 1;
        }
        CheckEntry(sink, stored, entryNo, start);
    }
    // A file that ends right after a whole entry also leaves the loop by the break, but with
    // entryNo above 0.
    if (entryNo == 0) Hand(sink, EntryFinding(Message::CfgEmpty, 0, kNoField, 0, 0));
    return entryNo;
}

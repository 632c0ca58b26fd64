#include "textconv.h"

#include "check_file.h"
#include "config_entry.h"
#include "def_format.h"
#include "def_profile.h"
#include "finding_words.h"
#include "report.h"
#include "text_rules.h"

#include <cstring>

namespace {

constexpr size_t kShownRoom = 8;  // the most one character takes in UTF-8 here

// What goes to standard output, gathered in one block.
struct Listing {
    bool ShowUtf8 = false;  // Shift-JIS characters written as UTF-8
    size_t Used = 0;
    char Out[64 * 1024];
};

Listing Shown;

void Flush() {
    WriteOrQuit(OsStandardOutput(), {Shown.Out, Shown.Used});
    Shown.Used = 0;
}

void PutRaw(std::string_view bytes) {
    while (!bytes.empty()) {
        if (Shown.Used == sizeof Shown.Out) Flush();
        size_t size = bytes.copy(Shown.Out + Shown.Used, sizeof Shown.Out - Shown.Used);
        Shown.Used += size;
        bytes.remove_prefix(size);
    }
}

// The bytes with each whole Shift-JIS character in UTF-8, the rest as they
// are; a lead byte last in bytes is left for the next call, unless last.
// Returns how many bytes were taken.
size_t PutShown(std::string_view bytes, bool last) {
    if (!Shown.ShowUtf8) {
        PutRaw(bytes);
        return bytes.size();
    }
    size_t at = 0;
    while (at < bytes.size()) {
        if (Shown.Used + kShownRoom > sizeof Shown.Out) Flush();
        unsigned char byte = static_cast<unsigned char>(bytes[at]);
        SjisCharacter character = SjisCharacterAt(bytes, at);
        if (!character.Whole && !last && at + 1 == bytes.size()) break;
        size_t size = character.Whole && (character.Size == 2 || IsSjisKatakana(byte)) ? character.Size : 0;
        size_t shown = size ? OsShowSjisCharacter(bytes.data() + at, size, Shown.Out + Shown.Used) : 0;
        if (shown == 0) {
            size = 1;
            Shown.Out[Shown.Used] = bytes[at];
            shown = 1;
        }
        Shown.Used += shown;
        at += size;
    }
    return at;
}

// Reads the whole file in blocks into take; false, with the reason told, on a failure.
template <typename Take>
bool ReadBlocks(const char* name, Take take) {
    OsResult opened = OpenToCheck(name);
    if (opened.Error) {
        Complain(name, ": ", OsLastErrorText());
        return false;
    }
    OsFile file = OsFileOf(opened);
    bool standardInput = std::string_view(name) == "-";
    bool ok = true;
    for (bool first = true;; first = false) {
        OsResult got = OsRead(file, Room.Block, sizeof Room.Block);
        if (got.Error) {
            Complain(name, ": ", OsLastErrorText());
            ok = false;
            break;
        }
        if (got.Value == 0) break;
        take(std::string_view(Room.Block, static_cast<size_t>(got.Value)), first);
    }
    if (!standardInput) OsClose(file);
    return ok;
}

// A DEF file: as it is where its texts are UTF-8 already or it is no text.
bool ShowDef(const char* name) {
    char carry = 0;
    bool carried = false, asIs = false;
    bool read = ReadBlocks(name, [&](std::string_view block, bool first) {
        if (first) {
            FileProfile profile = ProfileOf(block);
            asIs = profile.Utf8 || profile.Binary;
        }
        if (asIs) return PutRaw(block);
        if (carried) {
            char pair[2] = {carry, block[0]};
            carried = false;
            bool whole = SjisCharacterAt({pair, 2}, 0).Whole;
            PutShown({pair, whole ? 2u : 1u}, true);
            if (whole) block.remove_prefix(1);
        }
        size_t taken = PutShown(block, false);
        if (taken < block.size()) {
            carry = block[taken];
            carried = true;
        }
    });
    if (carried) PutShown({&carry, 1}, true);
    return read;
}

// A CFG file: its whole entries as cfg2def lists them, then a comment line
// for bytes at the end that make no whole entry.
bool ShowCfg(const char* name) {
    unsigned char stored[kStoredEntrySize];
    size_t have = 0;
    bool read = ReadBlocks(name, [&](std::string_view block, bool) {
        while (!block.empty()) {
            size_t take = block.size() < kStoredEntrySize - have ? block.size() : kStoredEntrySize - have;
            memcpy(stored + have, block.data(), take);
            have += take;
            block.remove_prefix(take);
            if (have < kStoredEntrySize) break;
            ConfigEntry entry;
            DecodeEntry(stored, entry);
            char lines[kMaxEntryLinesBytes];
            PutShown({lines, static_cast<size_t>(WriteEntryLines(entry, lines) - lines)}, true);
            have = 0;
        }
    });
    if (read && have > 0) {
        std::string text = ProgramText(Message::TextconvTail, {.TailBytes = static_cast<int64_t>(have)}, Style);
        PutRaw(text);
    }
    return read;
}

}  // namespace

int WriteTextconv(const char* name, FormOption kind) {
    OsTextDisplay display = OsStartTextDisplay();
    Shown.ShowUtf8 = display.Codeset == OsCodeset::Utf8 && display.SjisToUtf8;
    bool read = FormOf(name, kind) == FileForm::Cfg ? ShowCfg(name) : ShowDef(name);
    Flush();
    return read ? kStatusClean : kStatusTrouble;
}

// Fuzzes the entry decoder with the DEF writer. Each 49 input bytes are an
// entry; its six written lines, read back by the DEF rules, must give the
// same entry whenever its text is one the DEF form carries.
#include "config_entry.h"
#include "def_format.h"

#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

void Require(bool holds) {
    if (!holds) abort();
}

bool Carried(std::string_view text) {
    if (text.find_first_of(";\r\x1a") != std::string_view::npos) return false;
    if (text.find_first_not_of(" \t") == std::string_view::npos) return false;
    return text.back() != ' ' && text.back() != '\t';
}

// Splits the written lines back at CR LF and reads the six values.
ConfigEntry ReadBack(std::string_view lines) {
    std::string_view values[6];
    for (std::string_view& value : values) {
        size_t end = lines.find("\r\n");
        Require(end != std::string_view::npos);
        value = ValueOfLine(lines.substr(0, end));
        lines.remove_prefix(end + 2);
    }
    Require(lines.empty());
    ConfigEntry entry;
    entry.Text.Assign(values[0]);
    Require(ParseInteger(values[1], entry.Int1));
    Require(ParseFlag(values[2], entry.Bool1));
    Require(ParseFlag(values[3], entry.Bool2));
    Require(ParseInteger(values[4], entry.Int2));
    Require(ParseInteger(values[5], entry.Int3));
    return entry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly sized, so that a read or write past either is caught.
    std::unique_ptr<unsigned char[]> stored(new unsigned char[kStoredEntrySize]);
    std::unique_ptr<char[]> lines(new char[kMaxEntryLinesBytes]);
    for (; size >= kStoredEntrySize; data += kStoredEntrySize, size -= kStoredEntrySize) {
        memcpy(stored.get(), data, kStoredEntrySize);
        ConfigEntry entry;
        DecodeEntry(stored.get(), entry);
        Require(entry.Text.Length <= kMaxTextBytes);

        size_t length = static_cast<size_t>(WriteEntryLines(entry, lines.get()) - lines.get());
        Require(length <= kMaxEntryLinesBytes);
        std::string_view written(lines.get(), length);

        unsigned char again[kStoredEntrySize];
        memcpy(again, stored.get(), kStoredEntrySize);
        EncodeEntry(entry, again);
        Require(memcmp(again + 1, stored.get() + 1, kMaxTextBytes) == 0);
        Require(memcmp(again + 41, stored.get() + 41, 8) == 0 || stored[43] > 1 || stored[44] > 1);
        if (!Carried(entry.Text.View())) continue;
        ConfigEntry back = ReadBack(written);
        Require(back.Text.View() == entry.Text.View());
        Require(back.Int1 == entry.Int1 && back.Int2 == entry.Int2 && back.Int3 == entry.Int3);
        Require(back.Bool1 == entry.Bool1 && back.Bool2 == entry.Bool2);
    }
    return 0;
}

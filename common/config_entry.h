// The entry record and its packed 49-byte stored form, the unit of the CFG file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// A byte string of at most N bytes: a length byte and N bytes of storage, of
// which only the first Length count. Assigning keeps the storage past the new
// length as it was.
template <size_t N>
struct CountedString {
    static_assert(N <= 255, "the length is one byte");
    uint8_t Length = 0;
    char Bytes[N] = {};

    void Assign(std::string_view bytes) {
        Length = static_cast<uint8_t>(bytes.size() < N ? bytes.size() : N);
        // memmove, not memcpy: a copy of a size known only to be at most N
        // may become the processor's string instruction, whose start costs
        // more than a short text; memmove stays the library's copy.
        if (Length > 0) memmove(Bytes, bytes.data(), Length);
    }
    std::string_view View() const { return {Bytes, Length}; }
};

constexpr size_t kMaxTextBytes = 40;
constexpr size_t kStoredEntrySize = 49;

struct ConfigEntry {
    CountedString<kMaxTextBytes> Text;
    int16_t Int1 = 0;
    bool Bool1 = false;
    bool Bool2 = false;
    int16_t Int2 = 0;
    int16_t Int3 = 0;
};

// Writes the length byte, all the text storage and the values. The storage
// past Length holds what longer texts assigned before left there, so the
// entries of one run carry those bytes on, in one constant-size move.
void EncodeEntry(const ConfigEntry& entry, unsigned char* stored);
// A length byte above 40 reads as 40: the storage holds no more.
void DecodeEntry(const unsigned char* stored, ConfigEntry& entry);

// The rules of the DEF text that both programs share: values of lines,
// integers, flags, decimal writing and the written form of an entry.
#pragma once

#include "config_entry.h"
#include "entry_fields.h"
#include "text_rules.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

constexpr char kCtrlZ = '\x1a';
constexpr size_t kMaxLineBytes = 80;
// Bytes that can be read at the start of every line the DEF reader hands
// out, whatever its length, so that a short value is loaded as one word.
constexpr size_t kLineWordBytes = 8;

// The longest written value of a field of each kind: the whole text,
// "-32768", "FALSE".
constexpr size_t MaxWrittenBytes(FieldKind kind) {
    return kind == FieldKind::Text ? kMaxTextBytes : kind == FieldKind::Integer ? 6 : 5;
}
// The six lines of an entry at their longest, each with its CR LF.
constexpr size_t kMaxEntryLinesBytes = [] {
    size_t bytes = 0;
    for (const EntryField& field : kEntryFields) bytes += MaxWrittenBytes(field.Kind) + 2;
    return bytes;
}();

// Capitals for a to z, except in the second byte of a double-byte character.
// out receives text.size() bytes.
void UpCaseSjis(std::string_view text, char* out);

// The bytes before the first ";", less trailing spaces and tabs.
std::string_view ValueOfLine(std::string_view line);
// size less the spaces and tabs that end bytes[0, size). Inline, as the
// line reader calls it once a line.
inline size_t TrimmedLength(const char* bytes, size_t size) {
    // A last byte above the space stays: one look usually settles it.
    while (size > 0 && static_cast<unsigned char>(bytes[size - 1]) <= ' ') {
        if (bytes[size - 1] != '\t' && bytes[size - 1] != ' ') break;
        --size;
    }
    return size;
}
// Decimal or "$" hexadecimal, 32 bits, kept to the low 16.
bool ParseInteger(std::string_view value, int16_t& result);
// The whole 32-bit value, before it is kept to 16 bits.
bool ParseInteger32(std::string_view value, int32_t& result);
// The same for a value at whose start kLineWordBytes bytes can be read;
// inline, with the word parsers it tries first (below), as the converters
// and the checks call it once a value.
inline bool ParseLineInteger(std::string_view value, int16_t& result);
// "TRUE" or "FALSE" in any letter case.
bool ParseFlag(std::string_view value, bool& result);
// The same for a value at whose start kLineWordBytes bytes can be read,
// without a branch on which of the two it is.
bool ParseLineFlag(std::string_view value, bool& result);

char* WriteDecimal(int64_t value, char* out);
// The same for a 16-bit value, without a branch on its digits: at most six
// bytes, but eight are stored at out.
char* WriteShortDecimal(int16_t value, char* out);
// The six lines of one entry, each ended by CR LF; at most
// kMaxEntryLinesBytes bytes. Returns the end of what was written.
char* WriteEntryLines(const ConfigEntry& entry, char* out);

// The word parsers: a short value is read as one word.

constexpr uint64_t EachByte(unsigned char byte) {
    return 0x0101010101010101u * byte;
}

// The first byte of memory in the lowest bits.
inline uint64_t LoadWord(const char* bytes) {
    uint64_t word;
    memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// Eight digit values of one base, one a byte, the first in the lowest,
// combined in pairs, fours and eights into their number.
inline uint32_t CombineDigits(uint64_t digits, uint64_t base) {
    uint64_t pairs = digits * base + (digits >> 8);
    const uint64_t everyFourth = 0x000000FF000000FFu;
    uint64_t high = base * base + (base * base * base * base * base * base << 32);
    uint64_t low = 1 + (base * base * base * base << 32);
    return static_cast<uint32_t>(((pairs & everyFourth) * high + ((pairs >> 16) & everyFourth) * low) >> 32);
}

// Up to eight decimal digits, after a "-" or not, taken from one word: the
// digits are moved to its top, every byte is checked at once (digits become
// 0 to 9 and the empty front 0) and they are combined. False for any other
// shape. Free of branches on the digits, whose count and sign vary from
// line to line.
inline bool ParseShortDecimal(std::string_view value, uint32_t& bits) {
    if (value.empty()) return false;
    uint64_t word = LoadWord(value.data());
    unsigned negative = static_cast<uint8_t>(word) == '-';
    size_t digits = value.size() - negative;
    if (digits == 0 || value.size() > kLineWordBytes) return false;
    unsigned filler = static_cast<unsigned>(8 * (8 - digits));
    word = ((word >> (8 * negative)) << filler) ^ (EachByte('0') << filler);
    if (((word + EachByte(0x76)) | word) & EachByte(0x80)) return false;
    bits = (CombineDigits(word, 10) ^ (0u - negative)) + negative;
    return true;
}

// A "$" and up to seven hex digits, the same way: the front is filled with
// "0"s, and every byte must be ASCII and a digit (its low half is its value)
// or a letter A to F in either case (its low half plus 9).
inline bool ParseShortHex(std::string_view value, uint32_t& bits) {
    if (value.size() < 2 || value.size() > kLineWordBytes || value[0] != '$') return false;
    uint64_t word = LoadWord(value.data());
    unsigned filler = static_cast<unsigned>(8 * (kLineWordBytes + 1 - value.size()));
    word = ((word >> 8) << filler) | (EachByte('0') & ((uint64_t{1} << filler) - 1));
    uint64_t digit = word ^ EachByte('0');                     // 0 to 9 for a digit
    uint64_t letter = (word | EachByte(0x20)) ^ EachByte(0x60);  // 1 to 6 for a letter
    uint64_t isDigit = ~(digit + EachByte(0x76)) & EachByte(0x80);
    uint64_t isLetter = (letter + EachByte(0x7F)) & ~(letter + EachByte(0x79)) & EachByte(0x80);
    if ((word & EachByte(0x80)) || (isDigit | isLetter) != EachByte(0x80)) return false;
    bits = CombineDigits((word & EachByte(0x0F)) + (isLetter >> 7) * 9, 16);
    return true;
}

[[gnu::always_inline]] inline bool ParseLineInteger(std::string_view value, int16_t& result) {
    uint32_t bits;
    if (!ParseShortDecimal(value, bits) && !ParseShortHex(value, bits)) return ParseInteger(value, result);
    result = static_cast<int16_t>(static_cast<uint16_t>(bits & 0xFFFF));
    return true;
}

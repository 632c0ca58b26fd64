#include "def_format.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstring>

void UpCaseSjis(std::string_view text, char* out) {
    for (size_t at = 0; at < text.size();) {
        if (size_t size = SjisCharacterAt(text, at).Size; size == 2) {
            out[at] = text[at];
            out[at + 1] = text[at + 1];
            at += 2;
            continue;
        }
        unsigned char byte = static_cast<unsigned char>(text[at]);
        out[at++] = static_cast<char>(static_cast<unsigned>(byte - 'a') < 26u ? byte - ('a' - 'A') : byte);
    }
}

std::string_view ValueOfLine(std::string_view line) {
    size_t end = line.find(';');
    if (end == std::string_view::npos) end = line.size();
    return {line.data(), TrimmedLength(line.data(), end)};
}

namespace {

// At most 32 significant bits; leading zeros do not count.
bool ParseHex(const char* digit, const char* end, uint32_t& bits) {
    uint64_t value = 0;
    for (; digit < end; ++digit) {
        int nibble = HexDigit(*digit);
        if (nibble < 0) return false;
        value = value << 4 | static_cast<unsigned>(nibble);
        if (value > 0xFFFFFFFFu) return false;
    }
    bits = static_cast<uint32_t>(value);
    return true;
}

bool ParseDecimal(const char* digit, const char* end, bool negative, uint32_t& bits) {
    // Nine digits or fewer cannot pass the limit, nor 32 bits.
    if (end - digit <= 9) {
        uint32_t value = 0;
        for (; digit < end; ++digit) {
            unsigned decimal = static_cast<unsigned char>(*digit) - unsigned{'0'};
            if (decimal > 9) return false;
            value = value * 10 + decimal;
        }
        bits = value;
        return true;
    }
    const uint64_t limit = negative ? 2147483648u : 2147483647u;
    uint64_t value = 0;
    for (; digit < end; ++digit) {
        unsigned decimal = static_cast<unsigned char>(*digit) - unsigned{'0'};
        if (decimal > 9) return false;
        value = value * 10 + decimal;
        if (value > limit) return false;
    }
    bits = static_cast<uint32_t>(value);
    return true;
}

}  // namespace

bool ParseInteger(std::string_view value, int16_t& result) {
    int32_t number;
    if (!ParseInteger32(value, number)) return false;
    result = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(number) & 0xFFFF));
    return true;
}

bool ParseInteger32(std::string_view value, int32_t& result) {
    const char* at = value.data();
    const char* end = at + value.size();
    while (at < end && *at == ' ') ++at;
    bool negative = at < end && *at == '-';
    if (at < end && (*at == '-' || *at == '+')) ++at;
    bool hex = at < end && *at == '$';
    if (hex) ++at;
    uint32_t bits;
    if (at == end) return false;
    if (!(hex ? ParseHex(at, end, bits) : ParseDecimal(at, end, negative, bits))) return false;
    if (negative) bits = 0u - bits;
    result = static_cast<int32_t>(bits);
    return true;
}

bool ParseFlag(std::string_view value, bool& result) {
    char upper[5];
    if (value.size() != 4 && value.size() != 5) return false;
    UpCaseSjis(value, upper);
    std::string_view word(upper, value.size());
    result = word == "TRUE";
    return result || word == "FALSE";
}

// Gives what ParseFlag gives, without the conversion: the words are ASCII
// letters, so a match can hold no lead byte (nor, then, a second byte), and
// for ASCII bytes b | 20 equals the small letter exactly when b is that
// letter in either case.
bool ParseLineFlag(std::string_view value, bool& result) {
    if (value.size() - 4 > 1) return false;  // 4 or 5 bytes, in one compare that does not tell which
    uint64_t small = (LoadWord(value.data()) | EachByte(0x20)) & ((uint64_t{1} << (8 * value.size())) - 1);
    result = value.size() == 4;
    return small == LoadWord(result ? "true\0\0\0\0" : "false\0\0\0");
}

char* WriteDecimal(int64_t value, char* out) {
    return std::to_chars(out, out + 20, value).ptr;
}

namespace {

// "00" to "99", the first digit in the lower byte.
constexpr std::array<uint16_t, 100> kDigitPairs = [] {
    std::array<uint16_t, 100> pairs{};
    for (int i = 0; i < 100; ++i) pairs[i] = static_cast<uint16_t>(('0' + i / 10) | ('0' + i % 10) << 8);
    return pairs;
}();

void StoreWord(char* at, uint64_t word) {
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    memcpy(at, &word, sizeof word);
}

}  // namespace

char* WriteShortDecimal(int16_t value, char* out) {
    uint32_t negative = value < 0 ? 1 : 0;
    uint32_t magnitude = (static_cast<uint32_t>(int32_t{value}) ^ (0u - negative)) + negative;
    uint32_t low = magnitude % 10000;
    uint64_t digits = ('0' + magnitude / 10000) | uint64_t{kDigitPairs[low / 100]} << 8 | uint64_t{kDigitPairs[low % 100]} << 24;
    uint32_t length = 1 + (magnitude >= 10) + (magnitude >= 100) + (magnitude >= 1000) + (magnitude >= 10000);
    digits >>= 8 * (5 - length);
    StoreWord(out, digits << (8 * negative) | (negative ? '-' : 0));
    return out + length + negative;
}

static char* PutLineEnd(char* out) {
    *out++ = kCarriageReturn;
    *out++ = kLineFeed;
    return out;
}

// The writers below copy a constant number of bytes, cheaper than an exact
// copy; what lands past the line is overwritten by the next one, and all of
// it stays within kMaxEntryLinesBytes.
static char* PutTextLine(char* out, const CountedString<kMaxTextBytes>& text) {
    memcpy(out, text.Bytes, kMaxTextBytes);
    return PutLineEnd(out + text.Length);
}

static char* PutNumberLine(char* out, int16_t value) {
    return PutLineEnd(WriteShortDecimal(value, out));
}

static char* PutFlagLine(char* out, bool flag) {
    memcpy(out, flag ? "TRUE\r\n\r" : "FALSE\r\n", 8);
    return out + (flag ? 6 : 7);
}

char* WriteEntryLines(const ConfigEntry& entry, char* out) {
    for (const EntryField& field : kEntryFields) {
        switch (field.Kind) {
        case FieldKind::Text: out = PutTextLine(out, entry.Text); break;
        case FieldKind::Integer: out = PutNumberLine(out, entry.*field.Integer); break;
        case FieldKind::Flag: out = PutFlagLine(out, entry.*field.Flag); break;
        }
    }
    return out;
}

#include "def_format.h"

#include <charconv>
#include <cstring>

bool IsSjisLeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

void UpCaseSjis(std::string_view text, char* out) {
    bool secondByte = false;
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (secondByte) {
            secondByte = false;
        } else {
            secondByte = IsSjisLeadByte(byte);
            if (byte >= 'a' && byte <= 'z') byte -= 'a' - 'A';
        }
        *out++ = static_cast<char>(byte);
    }
}

std::string_view ValueOfLine(std::string_view line) {
    size_t end = line.find(';');
    if (end == std::string_view::npos) end = line.size();
    while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
    return line.substr(0, end);
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool ParseHex(std::string_view digits, uint32_t& bits) {
    uint64_t value = 0;
    for (char c : digits) {
        int digit = HexDigit(c);
        if (digit < 0) return false;
        value = value << 4 | static_cast<unsigned>(digit);
        if (value > 0xFFFFFFFFu) return false;
    }
    bits = static_cast<uint32_t>(value);
    return !digits.empty();
}

bool ParseDecimal(std::string_view digits, bool negative, uint32_t& bits) {
    const uint64_t limit = negative ? 2147483648u : 2147483647u;
    uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > limit) return false;
    }
    bits = static_cast<uint32_t>(value);
    return !digits.empty();
}

}  // namespace

bool ParseInteger(std::string_view value, int16_t& result) {
    size_t at = value.find_first_not_of(' ');
    if (at == std::string_view::npos) return false;
    bool negative = value[at] == '-';
    if (negative || value[at] == '+') ++at;
    bool hex = at < value.size() && value[at] == '$';
    std::string_view digits = value.substr(hex ? at + 1 : at);
    uint32_t bits;
    if (!(hex ? ParseHex(digits, bits) : ParseDecimal(digits, negative, bits))) return false;
    if (negative) bits = 0u - bits;
    result = static_cast<int16_t>(static_cast<uint16_t>(bits & 0xFFFF));
    return true;
}

bool ParseFlag(std::string_view value, bool& result) {
    char upper[kMaxLineBytes];
    if (value.size() > sizeof upper) return false;
    UpCaseSjis(value, upper);
    std::string_view word(upper, value.size());
    if (word == "TRUE") {
        result = true;
        return true;
    }
    if (word == "FALSE") {
        result = false;
        return true;
    }
    return false;
}

char* WriteDecimal(int64_t value, char* out) {
    return std::to_chars(out, out + 20, value).ptr;
}

static char* PutLine(char* out, std::string_view bytes) {
    memcpy(out, bytes.data(), bytes.size());
    out += bytes.size();
    *out++ = kCarriageReturn;
    *out++ = kLineFeed;
    return out;
}

static char* PutNumberLine(char* out, int16_t value) {
    out = WriteDecimal(value, out);
    *out++ = kCarriageReturn;
    *out++ = kLineFeed;
    return out;
}

static char* PutFlagLine(char* out, bool flag) {
    return PutLine(out, flag ? "TRUE" : "FALSE");
}

char* WriteEntryLines(const ConfigEntry& entry, char* out) {
    out = PutLine(out, entry.Text.View());
    out = PutNumberLine(out, entry.Int1);
    out = PutFlagLine(out, entry.Bool1);
    out = PutFlagLine(out, entry.Bool2);
    out = PutNumberLine(out, entry.Int2);
    return PutNumberLine(out, entry.Int3);
}

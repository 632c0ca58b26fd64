#include "text_checks.h"

#include "def_format.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

// The number of bytes that follow a UTF-8 lead byte, kNoPlace for a byte that
// starts no character.
size_t Utf8Follow(unsigned char byte) {
    if (byte < 0x80) return 0;
    if (byte >= 0xC2 && byte <= 0xDF) return 1;
    if (byte >= 0xE0 && byte <= 0xEF) return 2;
    if (byte >= 0xF0 && byte <= 0xF4) return 3;
    return kNoPlace;
}

// The second byte's range: the rest are overlong forms, surrogates or past U+10FFFF.
bool Utf8SecondFits(unsigned char lead, unsigned char second) {
    unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    return second >= low && second <= high;
}

}  // namespace

bool LooksLikeUtf8(std::string_view text) {
    bool multiByte = false;
    for (size_t at = 0; at < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[at]);
        size_t follow = Utf8Follow(lead);
        if (follow == kNoPlace || at + follow >= text.size()) return false;
        if (follow > 0 && !Utf8SecondFits(lead, static_cast<unsigned char>(text[at + 1]))) return false;
        for (size_t i = 2; i <= follow; ++i) {
            if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return false;
        }
        multiByte = multiByte || follow > 0;
        at += follow + 1;
    }
    return multiByte;
}

namespace {

// Lead bytes and the bytes that may follow one, as a table: texts are
// mostly double-byte characters, and a branch on each range would be
// guessed wrong half the time.
enum : uint8_t { kSingle = 0, kLead = 1, kSecond = 2 };
constexpr std::array<uint8_t, 256> kSjisClasses = [] {
    std::array<uint8_t, 256> classes{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        bool lead = IsSjisLeadByte(static_cast<unsigned char>(byte));
        bool second = byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
        classes[byte] = static_cast<uint8_t>((lead ? kLead : 0) | (second ? kSecond : 0));
    }
    return classes;
}();

uint8_t SjisClass(char byte) {
    return kSjisClasses[static_cast<unsigned char>(byte)];
}

}  // namespace

bool IsSjisSecondByte(unsigned char byte) {
    return kSjisClasses[byte] & kSecond;
}

size_t FirstBrokenSjis(std::string_view text) {
    for (size_t at = 0; at < text.size(); ++at) {
        if (!(SjisClass(text[at]) & kLead)) continue;
        if (at + 1 >= text.size() || !(SjisClass(text[at + 1]) & kSecond)) return at;
        ++at;
    }
    return kNoPlace;
}

bool CutSplitsCharacter(std::string_view text, size_t cut) {
    size_t at = 0;
    while (at < cut && at < text.size()) at += IsSjisLeadByte(static_cast<unsigned char>(text[at])) ? 2 : 1;
    return at > cut && cut < text.size();
}

namespace {

// The Shift-JIS size of the UTF-8 character that starts at at (0 for a
// byte inside a character).
size_t SjisSizeAt(std::string_view text, size_t at) {
    auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; };
    unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    if ((lead & 0xC0) == 0x80) return 0;
    // U+FF61 to U+FF9F: EF BD A1 to EF BE 9F.
    bool katakana = lead == 0xEF && ((byte(at + 1) == 0xBD && byte(at + 2) >= 0xA1) || (byte(at + 1) == 0xBE && byte(at + 2) <= 0x9F));
    return katakana ? 1 : 2;
}

}  // namespace

size_t SjisSizeOfUtf8(std::string_view text) {
    size_t size = 0;
    for (size_t at = 0; at < text.size(); ++at) size += SjisSizeAt(text, at);
    return size;
}

size_t Utf8PrefixWithin(std::string_view text, size_t limit, bool& splits) {
    size_t size = 0;
    splits = false;
    for (size_t at = 0; at < text.size(); ++at) {
        size_t character = SjisSizeAt(text, at);
        if (size + character > limit) {
            splits = size < limit;
            return at;
        }
        size += character;
    }
    return text.size();
}

std::string_view Utf8WithoutCutCharacter(std::string_view bytes) {
    size_t back = 0;
    while (back < 3 && back < bytes.size() && (static_cast<unsigned char>(bytes[bytes.size() - 1 - back]) & 0xC0) == 0x80) ++back;
    if (back < bytes.size() && static_cast<unsigned char>(bytes[bytes.size() - 1 - back]) >= 0xC0) return bytes.substr(0, bytes.size() - 1 - back);
    return bytes;
}

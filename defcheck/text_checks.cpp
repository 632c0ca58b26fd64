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

/*
 * Walks text byte by byte or character by character to answer questions of encoding and of size.
 * The Shift-JIS walks start at the beginning, because a second byte can have the value of a lead
 * byte or an ASCII character. The UTF-8 measures share one sizing helper and build no converted
 * text. Nothing is kept between calls.
 */
#include "text_rules.h"

#include <array>
#include <cstdint>
#include <cstring>

bool LooksLikeUtf8(std::string_view text) {
    bool multiByte = false;
    for (size_t at = 0; at < text.size();) {
        uint32_t codePoint;
        size_t size = Utf8CharacterAt(text, at, codePoint);
        // A byte past ASCII that starts no character, as IsBadUtf8At tells.
        if (size == 1 && static_cast<unsigned char>(text[at]) >= 0x80) return false;
        // Text that is all ASCII, or empty, never sets this, so the answer is false.
        multiByte = multiByte || size > 1;
        at += size;
    }
    return multiByte;
}

size_t FirstBrokenSjis(std::string_view text) {
    for (size_t at = 0; at < text.size(); ++at) {
        if (!(SjisClass(text[at]) & kSjisLeadBit)) continue;
        if (at + 1 >= text.size() || !(SjisClass(text[at + 1]) & kSjisSecondBit)) return at;
        // Steps over the second byte, which could otherwise pass for a lead byte.
        ++at;
    }
    return kNoPlace;
}

// Bytes 82 A0 with a cut of 1: the walk goes from 0 to 2, past the cut, so true. A cut beyond the
// text gives false.
bool CutSplitsCharacter(std::string_view text, size_t cut) {
    size_t at = 0;
    while (at < cut && at < text.size()) at += SjisCharacterAt(text, at).Size;
    return at > cut;
}

namespace {

// The Shift-JIS size of the UTF-8 character that starts at at (0 for a
// byte inside a character).
size_t SjisSizeAt(std::string_view text, size_t at) {
    auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; };
    unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    if (IsUtf8Continuation(static_cast<char>(lead))) return 0;
    // U+FF61 to U+FF9F: EF BD A1 to EF BE 9F.
    bool katakana = lead == 0xEF && ((byte(at + 1) == 0xBD && byte(at + 2) >= 0xA1) || (byte(at + 1) == 0xBE && byte(at + 2) <= 0x9F));
    return katakana ? 1 : 2;
}

}  // namespace

namespace {

// Each character with the look-alike it reads back as.
struct LookAlike {
    uint32_t CodePoint;
    uint32_t Written;
};
constexpr LookAlike kLookAlikes[] = {
    {0x00A2, 0xFFE0}, {0x00A3, 0xFFE1}, {0x00AC, 0xFFE2}, {0x2014, 0x2015},
    {0x2016, 0x2225}, {0x2212, 0xFF0D}, {0x301C, 0xFF5E},
};

}  // namespace

uint32_t LookAlikeOf(uint32_t codePoint) {
    for (const LookAlike& pair : kLookAlikes) {
        if (pair.CodePoint == codePoint) return pair.Written;
    }
    return 0;
}

size_t SjisSizeOfUtf8(std::string_view text) {
    size_t size = 0;
    // A continuation byte adds 0, so each character counts once, at its first byte.
    for (size_t at = 0; at < text.size(); ++at) size += SjisSizeAt(text, at);
    return size;
}

size_t Utf8PrefixWithin(std::string_view text, size_t limit, bool& splits) {
    size_t size = 0;
    splits = false;
    for (size_t at = 0; at < text.size(); ++at) {
        size_t character = SjisSizeAt(text, at);
        if (size + character > limit) {
            // With two-byte characters, a limit of 3 stops at size 2 and splits; a limit of 4 is
            // filled exactly and does not.
            splits = size < limit;
            return at;
        }
        size += character;
    }
    return text.size();
}

std::string_view Utf8WithoutCutCharacter(std::string_view bytes) {
    size_t back = 0;
    while (back < 3 && back < bytes.size() && IsUtf8Continuation(bytes[bytes.size() - 1 - back])) ++back;
    // Empty, or continuation bytes only: there is no lead byte to judge by.
    if (back == bytes.size()) return bytes;
    size_t lead = bytes.size() - 1 - back;
    unsigned char byte = static_cast<unsigned char>(bytes[lead]);
    size_t size = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    // E3 81 at the end: back is 1 and size 3, more than the 2 bytes present, so both go.
    return size > back + 1 ? bytes.substr(0, lead) : bytes;
}

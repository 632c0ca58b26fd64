// What a text says about its encoding, byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

constexpr size_t kNoPlace = static_cast<size_t>(-1);

// The length of the run of ASCII bytes that starts the text. No check
// below finds anything in ASCII, nor does the run change a walk through
// Shift-JIS characters, which never start with an ASCII byte.
inline size_t AsciiPrefix(std::string_view text) {
    size_t at = 0;
    for (; at + sizeof(uint64_t) <= text.size(); at += sizeof(uint64_t)) {
        uint64_t word;
        memcpy(&word, text.data() + at, sizeof word);
        if (word & 0x8080808080808080u) break;
    }
    while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) ++at;
    return at;
}
// A byte that may follow a Shift-JIS lead byte.
bool IsSjisSecondByte(unsigned char byte);
// Valid UTF-8 holding at least one character of two bytes or more, which a
// Shift-JIS text almost never is.
bool LooksLikeUtf8(std::string_view text);
// The place of the first Shift-JIS lead byte not followed by a valid second
// byte (the text's end included), or kNoPlace.
size_t FirstBrokenSjis(std::string_view text);
// Whether keeping the first cut bytes of text splits a double-byte character.
bool CutSplitsCharacter(std::string_view text, size_t cut);

// The size a UTF-8 text has once converted to Shift-JIS: a byte for ASCII
// and for half-width katakana, two for any other character (one without a
// Shift-JIS form included, which the conversion refuses anyway).
size_t SjisSizeOfUtf8(std::string_view text);
// The bytes of the UTF-8 text whose characters fit in the first limit bytes
// of its Shift-JIS form; splits tells whether a character then lies across
// that limit.
size_t Utf8PrefixWithin(std::string_view text, size_t limit, bool& splits);
// The bytes less a UTF-8 character cut by their end.
std::string_view Utf8WithoutCutCharacter(std::string_view bytes);

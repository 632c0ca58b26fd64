// The rules of the text, each written once: Shift-JIS characters, UTF-8
// characters, the two ways lines end, and the small helpers around them.
// Where a rule has a fast form (a table, a word at a time), the plain form
// stays beside it and a test holds the two together.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

constexpr size_t kNoPlace = static_cast<size_t>(-1);
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Small helpers.

// The value of a hexadecimal digit, -1 for any other byte. A table rather
// than comparisons: digits and letters come in no order the processor
// could foresee.
inline constexpr std::array<int8_t, 256> kHexDigits = [] {
    std::array<int8_t, 256> digits{};
    digits.fill(-1);
    for (int i = 0; i < 10; ++i) digits['0' + i] = static_cast<int8_t>(i);
    for (int i = 0; i < 6; ++i) digits['A' + i] = digits['a' + i] = static_cast<int8_t>(10 + i);
    return digits;
}();

inline int HexDigit(char c) {
    return kHexDigits[static_cast<unsigned char>(c)];
}

// Equal but for the case of the letters a to z.
inline bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + ('a' - 'A'));
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + ('a' - 'A'));
        if (x != y) return false;
    }
    return true;
}

// The size of the byte-order mark that starts the text, 0 for none.
inline size_t ByteOrderMarkSize(std::string_view text) {
    return text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
}

// The length of the run of ASCII bytes that starts the text. No Shift-JIS
// or UTF-8 character of more than one byte starts with an ASCII byte.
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

// Shift-JIS characters.

// A byte that starts a double-byte character.
constexpr bool IsSjisLeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}
// A byte that may follow a lead byte.
constexpr bool IsSjisSecondByte(unsigned char byte) {
    return byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}
// A half-width katakana, a character of one byte.
constexpr bool IsSjisKatakana(unsigned char byte) {
    return byte >= 0xA1 && byte <= 0xDF;
}

// Lead bytes and the bytes that may follow one, as a table, for the walks
// over many characters: texts are mostly double-byte characters, and a
// branch on each range would be guessed wrong half the time.
enum : uint8_t { kSjisLeadBit = 1, kSjisSecondBit = 2 };
inline constexpr std::array<uint8_t, 256> kSjisClasses = [] {
    std::array<uint8_t, 256> classes{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        bool lead = IsSjisLeadByte(static_cast<unsigned char>(byte));
        bool second = IsSjisSecondByte(static_cast<unsigned char>(byte));
        classes[byte] = static_cast<uint8_t>((lead ? kSjisLeadBit : 0) | (second ? kSjisSecondBit : 0));
    }
    return classes;
}();

inline uint8_t SjisClass(char byte) {
    return kSjisClasses[static_cast<unsigned char>(byte)];
}

struct SjisCharacter {
    size_t Size;  // 1 or 2
    bool Whole;   // false for a lead byte cut by the text's end or followed by a byte no character has there
};

// The character that starts at text[at]. A lead byte takes the byte after
// it as its second byte, whatever that byte is, as def2cfg reads a text;
// a lead byte last in the text is a character of one byte, cut.
constexpr SjisCharacter SjisCharacterAt(std::string_view text, size_t at) {
    if (!IsSjisLeadByte(static_cast<unsigned char>(text[at]))) return {1, true};
    if (at + 1 >= text.size()) return {1, false};
    return {2, IsSjisSecondByte(static_cast<unsigned char>(text[at + 1]))};
}

// The place of the first character that is not whole, or kNoPlace.
size_t FirstBrokenSjis(std::string_view text);
// The look-alike that code page 932 writes for a character a writer that
// keeps to its table both ways has no form for, 0 for none: such a writer
// (iconv-lite, or a Shift-JIS table made by reading every character back)
// has no form for these.
uint32_t LookAlikeOf(uint32_t codePoint);
// Whether keeping the first cut bytes of text splits a double-byte character.
bool CutSplitsCharacter(std::string_view text, size_t cut);

// UTF-8 characters.

// A byte that may start a UTF-8 character of two to four bytes.
constexpr bool IsUtf8LeadByte(unsigned char byte) {
    return byte >= 0xC2 && byte <= 0xF4;
}

constexpr bool IsUtf8Continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The start of the character that holds text[at]: at, moved back over
// continuation bytes (no further than the text's start). at may be the
// text's end, which is its own start.
inline size_t Utf8CharacterStart(std::string_view text, size_t at) {
    while (at > 0 && at < text.size() && IsUtf8Continuation(text[at])) --at;
    return at;
}

// The length of the UTF-8 character that starts at text[at] (1 for a byte
// that starts none: a continuation byte, a lead byte cut short or followed
// by a byte that does not fit, an overlong form, a surrogate, a value past
// U+10FFFF), and its code point (0xFFFD for such a byte).
inline size_t Utf8CharacterAtPlain(std::string_view text, size_t at, uint32_t& codePoint) {
    unsigned char lead = static_cast<unsigned char>(text[at]);
    codePoint = 0xFFFD;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    if (!IsUtf8LeadByte(lead)) return 1;
    size_t size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (at + size > text.size()) return 1;
    uint32_t value = lead & (0x7F >> size);
    for (size_t i = 1; i < size; ++i) {
        unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return 1;
        value = value << 6 | (next & 0x3F);
    }
    constexpr uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kLeast[size] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 1;
    codePoint = value;
    return size;
}

// The same, with the characters of three bytes (most of a Japanese text)
// read without a loop; any other byte goes the plain way.
[[gnu::always_inline]] inline size_t Utf8CharacterAt(std::string_view text, size_t at, uint32_t& codePoint) {
    unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    if ((lead & 0xF0) == 0xE0 && at + 3 <= text.size()) {
        // A continuation byte (0x80 to 0xBF) is its six bits once 0x80 is
        // taken off; any other byte is 0x40 or more.
        uint32_t second = static_cast<unsigned char>(text[at + 1]) ^ 0x80u;
        uint32_t third = static_cast<unsigned char>(text[at + 2]) ^ 0x80u;
        uint32_t value = (lead & 0x0Fu) << 12 | second << 6 | third;
        if ((second | third) < 0x40 && value >= 0x800 && value - 0xD800 >= 0x800) {
            codePoint = value;
            return 3;
        }
    }
    return Utf8CharacterAtPlain(text, at, codePoint);
}

// Whether the bytes at text[at] are no UTF-8 character.
inline bool IsBadUtf8At(std::string_view text, size_t at) {
    uint32_t codePoint;
    return Utf8CharacterAt(text, at, codePoint) == 1 && static_cast<unsigned char>(text[at]) >= 0x80;
}

// The UTF-8 form of the code point at out (room for 4); its size.
inline size_t PutUtf8(char* out, uint32_t codePoint) {
    if (codePoint < 0x80) {
        out[0] = static_cast<char>(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        out[0] = static_cast<char>(0xC0 | codePoint >> 6);
        out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000) {
        out[0] = static_cast<char>(0xE0 | codePoint >> 12);
        out[1] = static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | codePoint >> 18);
    out[1] = static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
    out[2] = static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    out[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 4;
}

// Valid UTF-8 holding at least one character of two bytes or more, which a
// Shift-JIS text almost never is.
bool LooksLikeUtf8(std::string_view text);
// The bytes less a UTF-8 character cut by their end.
std::string_view Utf8WithoutCutCharacter(std::string_view bytes);

// The size a UTF-8 text has once converted to Shift-JIS: a byte for ASCII
// and for half-width katakana, two for any other character (one without a
// Shift-JIS form included, which the conversion refuses anyway).
size_t SjisSizeOfUtf8(std::string_view text);
// The bytes of the UTF-8 text whose characters fit in the first limit bytes
// of its Shift-JIS form; splits tells whether a character then lies across
// that limit.
size_t Utf8PrefixWithin(std::string_view text, size_t limit, bool& splits);

// Lines.

struct LineSpan {
    size_t End;   // where the line's bytes end: its CR, or the text's end
    size_t Next;  // where the next line starts
};

// def2cfg's line, from start: a CR ends it, and an LF right after that CR
// belongs to the same end. An LF anywhere else is a byte of the line.
inline LineSpan DefLineAt(std::string_view text, size_t start) {
    size_t cr = text.find(kCarriageReturn, start);
    if (cr == std::string_view::npos) return {text.size(), text.size()};
    size_t next = cr + 1;
    if (next < text.size() && text[next] == kLineFeed) ++next;
    return {cr, next};
}

// The editor's lines: an LF, a CR LF or a CR alone ends one.
constexpr bool IsEditorLineBreak(char byte) {
    return byte == kCarriageReturn || byte == kLineFeed;
}
// An LF with no CR before it, which only the editor's lines end at.
constexpr bool IsLoneLineFeed(std::string_view text, size_t at) {
    return text[at] == kLineFeed && (at == 0 || text[at - 1] != kCarriageReturn);
}
// The first LF without a CR before it in text from from up to end, or
// kNoPlace: the places where a CR makes the line ends CR LF.
constexpr size_t NextLoneLineFeed(std::string_view text, size_t from, size_t end) {
    for (size_t at = text.find(kLineFeed, from); at < end; at = text.find(kLineFeed, at + 1)) {
        if (IsLoneLineFeed(text, at)) return at;
    }
    return kNoPlace;
}
// Whether text[at] is the last byte of an editor's line end.
constexpr bool EndsEditorLine(std::string_view text, size_t at) {
    return text[at] == kLineFeed || (text[at] == kCarriageReturn && (at + 1 == text.size() || text[at + 1] != kLineFeed));
}

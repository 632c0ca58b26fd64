// An editor's document, Unicode text in UTF-8, as the Shift-JIS bytes the
// file would hold, with the way back from each of those bytes to the
// document's line and column. Lines end the editor's way (CR LF, CR or LF);
// columns count UTF-16 code units or UTF-8 bytes, as agreed with the client.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class PositionEncoding : uint8_t { Utf16, Utf8 };

struct DocumentPosition {
    int64_t Line = 0;
    int64_t Character = 0;
};

// A character the Shift-JIS bytes do not carry as it is: written as "?".
// The replacement character (U+FFFD) is told apart: it comes from a file
// read in the wrong encoding.
struct TextProblem {
    size_t Utf8Start;
    size_t Utf8End;
    uint32_t CodePoint;  // 0xFFFD for bytes that are no UTF-8
    bool Replacement;
};

// UTF-8 text's Shift-JIS form at out (room bytes) and its size; 0 when some
// character has none or it does not fit.
using SjisConverter = size_t (*)(const char* utf8, size_t size, char* out, size_t room);
// One Shift-JIS character's UTF-8 form at out (room for 8), 0 when it has none.
using Utf8Converter = size_t (*)(const char* sjis, size_t size, char* out);

struct SjisDocument {
    std::string Utf8;
    std::string Sjis;
    // Where each line starts in Utf8 and in Sjis; within a line the two are
    // walked side by side, a character at a time.
    std::vector<uint32_t> LineStarts;
    std::vector<uint32_t> SjisLineStarts;
    std::vector<TextProblem> Problems;
};

// converter null: no conversion at hand, every character past ASCII is a
// problem.
void BuildSjisDocument(std::string utf8, SjisConverter converter, SjisDocument& document);

// The offset in Utf8 of the character the Shift-JIS byte at sjisOffset
// belongs to (the end of the text for the end and past it), and the
// Shift-JIS offset of the character at or after utf8Offset.
size_t Utf8OffsetOfSjis(const SjisDocument& document, uint64_t sjisOffset);
uint64_t SjisOffsetOfUtf8(const SjisDocument& document, size_t utf8Offset);

DocumentPosition PositionOfUtf8(const SjisDocument& document, size_t utf8Offset, PositionEncoding encoding);
DocumentPosition PositionOfSjis(const SjisDocument& document, uint64_t sjisOffset, PositionEncoding encoding);
// A position past the end of its line stands for the line's end, one past
// the last line for the end of the text.
size_t Utf8OffsetOf(const SjisDocument& document, DocumentPosition position, PositionEncoding encoding);

// Shift-JIS bytes as UTF-8: a character without a form there, or a byte
// that is no character, becomes U+FFFD.
std::string Utf8FromSjis(std::string_view sjis, Utf8Converter converter);

// The length of the UTF-8 character that starts at text[at] (1 for a byte
// that starts none), and its code point (0xFFFD for such a byte).
size_t Utf8CharacterAt(std::string_view text, size_t at, uint32_t& codePoint);

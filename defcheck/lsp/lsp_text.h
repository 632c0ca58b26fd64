// An editor's document, Unicode text in UTF-8, read as the Shift-JIS bytes
// the file would hold, with the way back from each of those bytes to the
// document's line and column. Lines end the editor's way (CR LF, CR or LF);
// columns count UTF-16 code units or UTF-8 bytes, as agreed with the client.
// Only the UTF-8 text is kept: its Shift-JIS form is made again wherever it
// is read, a character at a time, the same way each time.
#pragma once

#include "os.h"
#include "text_rules.h"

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

struct DocumentRange {
    DocumentPosition Start;
    DocumentPosition End;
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

// One Shift-JIS character's UTF-8 form at out (room for 8), 0 when it has none.
using Utf8Converter = size_t (*)(const char* sjis, size_t size, char* out);

// The form a writer gives a character as SjisTable keeps it (one byte below
// 0x100, else the lead byte high, kNoSjisForm for none), or 0 where it
// writes what the conversion makes.
using WriterForm = uint16_t (*)(uint32_t codePoint);
// No Shift-JIS character starts with the byte 0xFF.
constexpr uint16_t kNoSjisForm = 0xFFFF;

// What the conversion makes of each character of the Basic Multilingual
// Plane, asked once per character and then looked up; the documents of a
// session share it. A character past that plane is asked each time.
struct SjisTable {
    SjisConverter Convert = nullptr;  // null: every character past ASCII has no form
    WriterForm Writer = nullptr;      // where the file's writer differs from the conversion
    std::vector<uint16_t> Known;      // by code point; 0 when not asked yet
};

void StartSjisTable(SjisTable& table, SjisConverter convert, WriterForm writer = nullptr);

// A document's text is a small multiple of its lines apart: where every
// kLinesPerMark-th line starts, in the text and in its Shift-JIS form.
constexpr size_t kLinesPerMark = 16;
// A text read in the wrong encoding may hold a problem every character:
// the first ones are enough to tell.
constexpr size_t kMaxKeptProblems = 100;

struct LineMark {
    size_t Utf8;
    uint64_t Sjis;
};

// How far the text has been gone over: its marks and problems are made up
// to here.
struct TextMade {
    size_t Utf8;
    uint64_t Sjis;
    size_t Lines;  // line ends passed
};

struct SjisDocument {
    std::string Utf8;
    SjisTable* Table = nullptr;
    std::vector<LineMark> Marks;
    std::vector<TextProblem> Problems;  // the first kMaxKeptProblems
    size_t ProblemCount = 0;
    TextMade Made{};
};

// The document of a text; its marks and problems are made as a reader goes
// over it the first time, or by FinishSjisDocument, or at once by
// BuildSjisDocument.
void StartSjisDocument(std::string utf8, SjisTable& table, SjisDocument& document);
void FinishSjisDocument(SjisDocument& document);
void BuildSjisDocument(std::string utf8, SjisTable& table, SjisDocument& document);

inline bool IsMade(const SjisDocument& document) {
    return document.Made.Utf8 == document.Utf8.size();
}

// The size of the Shift-JIS bytes; the document is made.
inline uint64_t SjisSizeOf(const SjisDocument& document) {
    return document.Made.Sjis;
}

// The document's Shift-JIS bytes from the start, as a check reads them:
// each call fills the buffer, short only at the end.
struct SjisReader {
    SjisDocument* Document;
    size_t Utf8At = 0;
    char Held = 0;  // the second byte of a character cut at the buffer's end
    bool Holding = false;
};

size_t ReadSjis(void* reader, char* buffer, size_t capacity);
// The Shift-JIS bytes from sjisStart up to sjisEnd, in whole characters.
std::string SjisBytes(const SjisDocument& document, uint64_t sjisStart, uint64_t sjisEnd);

// The offset in Utf8 of the character the Shift-JIS byte at sjisOffset
// belongs to (the end of the text for the end and past it), and the
// Shift-JIS offset of the character at or after utf8Offset.
size_t Utf8OffsetOfSjis(const SjisDocument& document, uint64_t sjisOffset);
uint64_t SjisOffsetOfUtf8(const SjisDocument& document, size_t utf8Offset);

DocumentPosition PositionOfUtf8(const SjisDocument& document, size_t utf8Offset, PositionEncoding encoding);
DocumentPosition PositionOfSjis(const SjisDocument& document, uint64_t sjisOffset, PositionEncoding encoding);
// The range of the Shift-JIS bytes from sjisStart to sjisEnd: from the
// character the byte at sjisStart belongs to, to where the character that
// holds the byte before sjisEnd ends (a range that ends inside a character
// takes the whole character in). One walk: on from the start where the end
// is before the next mark, else from the end's own mark.
DocumentRange RangeOfSjis(const SjisDocument& document, uint64_t sjisStart, uint64_t sjisEnd, PositionEncoding encoding);
// A position past the end of its line stands for the line's end, one past
// the last line for the end of the text.
size_t Utf8OffsetOf(const SjisDocument& document, DocumentPosition position, PositionEncoding encoding);

// Where lines start in a text being edited a range at a time: every
// kLinesPerMark-th line at first, each with its number, and kept right as
// the edits are made, so that an edit costs what it touches and the
// entries after it.
struct IndexedLine {
    int64_t Line;
    size_t Utf8;
};

struct LineIndex {
    std::vector<IndexedLine> Starts;  // by line, line 0 first
};

void StartLineIndex(const std::string& text, LineIndex& index);
// The offset of a position in the text, as Utf8OffsetOf finds it.
size_t Utf8OffsetIn(const std::string& text, const LineIndex& index, DocumentPosition position, PositionEncoding encoding);
// The bytes from start up to end replaced by those given.
void EditText(std::string& text, LineIndex& index, size_t start, size_t end, std::string_view with);

// Shift-JIS bytes as UTF-8: a character without a form there, or a byte
// that is no character, becomes U+FFFD.
std::string Utf8FromSjis(std::string_view sjis, Utf8Converter converter);


// The language server's document held to a plain twin: seeded texts of
// every kind of line end and character, their Shift-JIS bytes and every
// offset and position worked out by a walk from the start of the text, a
// character at a time, with none of the document's marks or masks.
#include "lsp_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The code point of the UTF-8 character at text[at] and its length; a
// byte that starts none is one character, U+FFFD.
size_t DecodeUtf8(std::string_view text, size_t at, uint32_t& codePoint) {
    unsigned char lead = static_cast<unsigned char>(text[at]);
    codePoint = 0xFFFD;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    size_t size;
    uint32_t value, least;
    if (lead >= 0xC0 && lead < 0xE0) {
        size = 2, value = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        size = 3, value = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF8) {
        size = 4, value = lead & 0x07u, least = 0x10000;
    } else {
        return 1;
    }
    if (at + size > text.size()) return 1;
    for (size_t i = 1; i < size; ++i) {
        unsigned char next = static_cast<unsigned char>(text[at + i]);
        if (next < 0x80 || next > 0xBF) return 1;
        value = value << 6 | (next & 0x3Fu);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) return 1;
    codePoint = value;
    return size;
}

void AppendUtf8(std::string& text, uint32_t codePoint) {
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        text += static_cast<char>(0xC0 | codePoint >> 6);
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        text += static_cast<char>(0xE0 | codePoint >> 12);
        text += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | codePoint >> 18);
        text += static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

constexpr uint32_t kSmallE = 0xE9;   // é: the system gives a control byte
constexpr uint32_t kMicro = 0xB5;    // µ: a lead byte alone
constexpr uint32_t kSharpS = 0xDF;   // ß: two bytes, the first no lead byte
constexpr uint32_t kYen = 0xA5;      // ¥: one ASCII byte, a form like any other
constexpr uint32_t kThorn = 0xFE;    // þ: a lead byte and an LF after it

// What the fake system conversion makes of a character past ASCII: one
// byte for half-width katakana, nothing past the Basic Multilingual Plane,
// the odd forms above, and two bytes from the code point for the rest.
std::string FakeSystemForm(uint32_t codePoint) {
    if (codePoint >= 0xFF61 && codePoint <= 0xFF9F) return std::string(1, static_cast<char>(0xA1 + (codePoint - 0xFF61)));
    switch (codePoint) {
    case kSmallE: return "\n";
    case kMicro: return "\x82";
    case kSharpS: return "SS";
    case kYen: return "\\";
    case kThorn: return "\x81\n";
    default: break;
    }
    if (codePoint >= 0x10000) return "";
    return {static_cast<char>(0x81 + codePoint % 0x1F), static_cast<char>(0x40 + codePoint % 0x3F)};
}

size_t FakeConvert(const char* utf8, size_t size, char* out, size_t room) {
    uint32_t codePoint;
    if (DecodeUtf8(std::string_view(utf8, size), 0, codePoint) != size) return 0;
    std::string form = FakeSystemForm(codePoint);
    if (form.size() > room) return 0;
    memcpy(out, form.data(), form.size());
    return form.size();
}

// The bytes a file holds for the character: "?" where the conversion
// gives none or one the document must not take.
std::string WrittenForm(uint32_t codePoint) {
    if (codePoint < 0x80) return std::string(1, static_cast<char>(codePoint));
    bool none = codePoint == 0xFFFD || codePoint >= 0x10000 || codePoint == kSmallE || codePoint == kMicro ||
                codePoint == kSharpS || codePoint == kThorn;
    return none ? "?" : FakeSystemForm(codePoint);
}

struct TwinCharacter {
    size_t Utf8, Utf8Size;
    uint64_t Sjis, SjisSize;
    int64_t Line, Utf16Column, Utf8Column;
    uint32_t CodePoint;
    bool Content;  // no CR or LF
};

// The text walked once from its start. Characters ends with the end of
// the text, a character of no size.
struct Twin {
    std::vector<TwinCharacter> Characters;
    std::string Sjis;
    std::vector<LineMark> Marks;
    std::vector<TextProblem> Problems;
    std::vector<size_t> LineFirst;  // the first character of each line
    std::vector<size_t> OwnerOfSjis;
    std::vector<size_t> NextAtUtf8;  // the first character at or after each offset
};

int64_t Column(const TwinCharacter& character, PositionEncoding encoding) {
    return encoding == PositionEncoding::Utf16 ? character.Utf16Column : character.Utf8Column;
}

Twin TwinOf(const std::string& text) {
    Twin twin;
    twin.Marks.push_back({0, 0});
    twin.LineFirst.push_back(0);
    int64_t line = 0, utf16 = 0, utf8 = 0;
    for (size_t at = 0; at < text.size();) {
        uint32_t codePoint;
        size_t size = DecodeUtf8(text, at, codePoint);
        std::string form = WrittenForm(codePoint);
        if (form == "?" && codePoint != '?') twin.Problems.push_back({at, at + size, codePoint, codePoint == 0xFFFD});
        bool lineEnd = codePoint == '\n' || (codePoint == '\r' && (at + 1 == text.size() || text[at + 1] != '\n'));
        twin.Characters.push_back({at, size, twin.Sjis.size(), form.size(), line, utf16, utf8, codePoint,
                                   codePoint != '\r' && codePoint != '\n'});
        twin.Sjis += form;
        utf16 += codePoint >= 0x10000 ? 2 : 1;
        utf8 += static_cast<int64_t>(size);
        at += size;
        if (lineEnd) {
            ++line, utf16 = 0, utf8 = 0;
            twin.LineFirst.push_back(twin.Characters.size());
            if (line % kLinesPerMark == 0) twin.Marks.push_back({at, twin.Sjis.size()});
        }
    }
    twin.Characters.push_back({text.size(), 0, twin.Sjis.size(), 0, line, utf16, utf8, 0, false});
    for (size_t i = 0; i + 1 < twin.Characters.size(); ++i) {
        twin.OwnerOfSjis.insert(twin.OwnerOfSjis.end(), twin.Characters[i].SjisSize, i);
    }
    for (size_t i = 0, offset = 0; i < twin.Characters.size(); ++i) {
        while (offset <= twin.Characters[i].Utf8) twin.NextAtUtf8.push_back(i), ++offset;
    }
    return twin;
}

const TwinCharacter& AtSjis(const Twin& twin, uint64_t offset) {
    return offset < twin.OwnerOfSjis.size() ? twin.Characters[twin.OwnerOfSjis[offset]] : twin.Characters.back();
}

const TwinCharacter& AtUtf8(const Twin& twin, size_t offset) {
    return twin.Characters[twin.NextAtUtf8[std::min(offset, twin.NextAtUtf8.size() - 1)]];
}

// Where a range that ends before the byte at end ends: at that byte's
// character where end starts it, past it where end is inside it.
const TwinCharacter& RangeEndAt(const Twin& twin, uint64_t end) {
    if (end >= twin.OwnerOfSjis.size()) return twin.Characters.back();
    size_t owner = twin.OwnerOfSjis[end];
    return twin.Characters[twin.Characters[owner].Sjis < end ? owner + 1 : owner];
}

// Past the characters of the line that end at or before the column, short
// of its line end.
size_t TwinOffsetOf(const Twin& twin, int64_t line, int64_t character, PositionEncoding encoding) {
    if (line < 0) return 0;
    if (static_cast<size_t>(line) >= twin.LineFirst.size()) return twin.Characters.back().Utf8;
    size_t at = twin.LineFirst[static_cast<size_t>(line)];
    while (twin.Characters[at].Content && Column(twin.Characters[at + 1], encoding) <= character) ++at;
    return twin.Characters[at].Utf8;
}

// The width of a line's content.
int64_t LineWidth(const Twin& twin, int64_t line, PositionEncoding encoding) {
    if (line < 0 || static_cast<size_t>(line) >= twin.LineFirst.size()) return 0;
    size_t at = twin.LineFirst[static_cast<size_t>(line)];
    while (twin.Characters[at].Content) ++at;
    return Column(twin.Characters[at], encoding);
}

// Texts of 0 to 300 lines of every kind of character and line end; some
// dense with characters Shift-JIS cannot hold. Seeded: the same each run.
std::string TwinPiece(std::mt19937& random, bool dense) {
    static const char* const kBadUtf8[] = {"\xE3\x81", "\xFF", "\xC0\xAF", "\xE0\x80\xAF", "\xF0\x80\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC2"};
    static const char* const kControls[] = {"\t", "\x1A", "\x7F", "\x01"};
    static const uint32_t kOdd[] = {kSmallE, kMicro, kSharpS, kYen, kThorn, 0xE0, 0x3B1};
    std::string piece;
    uint32_t kind = random() % 16;
    if (dense && random() % 2) kind = 8 + random() % 5;
    switch (kind) {
    case 5: AppendUtf8(piece, 0x3041 + random() % 83); break;     // hiragana
    case 6: AppendUtf8(piece, 0x4E00 + random() % 0x5100); break; // kanji
    case 7: AppendUtf8(piece, 0xFF61 + random() % 63); break;     // half-width katakana
    case 8: AppendUtf8(piece, 0x1F300 + random() % 0x300); break; // emoji
    case 9: AppendUtf8(piece, 0xFFFD); break;
    case 10: piece += static_cast<char>(0x80 + random() % 0x40); break;  // a stray continuation byte
    case 11: AppendUtf8(piece, kOdd[random() % std::size(kOdd)]); break;
    case 12: piece = kBadUtf8[random() % std::size(kBadUtf8)]; break;
    case 13: piece = kControls[random() % std::size(kControls)]; break;
    default: {
        size_t size = 1 + random() % 6;
        piece.assign(size, static_cast<char>('a' + random() % 26));
        break;
    }
    }
    return piece;
}

std::string TwinText(std::mt19937& random) {
    static const char* const kLineEnds[] = {"\n", "\r\n", "\r"};
    bool dense = random() % 4 == 0;
    size_t lines = random() % 301;
    std::string text;
    for (size_t line = 0; line <= lines; ++line) {
        if (random() % 32 == 0) {
            // Long enough for whole 64-byte runs of ASCII.
            for (size_t i = 60 + random() % 80; i > 0; --i) text += static_cast<char>(' ' + random() % 95);
        } else {
            for (size_t i = random() % 4; i > 0; --i) text += TwinPiece(random, dense);
        }
        if (line < lines || random() % 2) text += kLineEnds[random() % 3];
    }
    return text;
}

std::vector<std::string> TwinTexts() {
    std::vector<std::string> texts = {
        "", "\r", "\n", "\r\n", "a\r", "\r\r\n\n\r",
        std::string(63, 'a') + "\r\nb",                 // a CR LF across 64 bytes
        std::string(63, 'a') + "\r",                    // a CR that ends the text and 64 bytes
        std::string(63, 'a') + "\r\xE3\x81\x82",        // a lone CR at the end of 64 bytes
        std::string(16, '\r'),                          // a line mark at the end of the text
    };
    std::string crossing;  // the sixteenth line end a CR LF across 64 bytes: a mark past its LF
    for (size_t i = 0; i < 15; ++i) crossing += "aa\r\n";
    texts.push_back(crossing + "abc\r\n" + std::string(40, '\n'));
    std::string problems;
    for (size_t i = 0; i < 130; ++i) problems += "\xF0\x9F\x98\x80\xC3\xA9\r\n";
    texts.push_back(problems);
    for (size_t count : {99, 100, 101}) {  // problems one below, at and one past those kept
        std::string emoji;
        for (size_t i = 0; i < count; ++i) emoji += "\xF0\x9F\x98\x80";
        texts.push_back(emoji);
    }
    std::mt19937 random(20240917);
    for (size_t i = 0; i < 12; ++i) texts.push_back(TwinText(random));
    return texts;
}

// A document of the text through the fake conversion, with its own table.
struct TwinDocument {
    SjisTable Table;
    SjisDocument Text;

    TwinDocument(const TwinDocument&) = delete;
    explicit TwinDocument(const std::string& text) {
        StartSjisTable(Table, FakeConvert);
        BuildSjisDocument(text, Table, Text);
    }
};

void ExpectMadeAlike(const SjisDocument& document, const SjisDocument& expected) {
    ASSERT_EQ(document.Marks.size(), expected.Marks.size());
    for (size_t i = 0; i < expected.Marks.size(); ++i) {
        EXPECT_EQ(document.Marks[i].Utf8, expected.Marks[i].Utf8) << "mark " << i;
        EXPECT_EQ(document.Marks[i].Sjis, expected.Marks[i].Sjis) << "mark " << i;
    }
    ASSERT_EQ(document.Problems.size(), expected.Problems.size());
    for (size_t i = 0; i < expected.Problems.size(); ++i) {
        EXPECT_EQ(document.Problems[i].Utf8Start, expected.Problems[i].Utf8Start) << "problem " << i;
        EXPECT_EQ(document.Problems[i].Utf8End, expected.Problems[i].Utf8End) << "problem " << i;
        EXPECT_EQ(document.Problems[i].CodePoint, expected.Problems[i].CodePoint) << "problem " << i;
        EXPECT_EQ(document.Problems[i].Replacement, expected.Problems[i].Replacement) << "problem " << i;
    }
    EXPECT_EQ(document.ProblemCount, expected.ProblemCount);
    EXPECT_EQ(document.Made.Utf8, expected.Made.Utf8);
    EXPECT_EQ(document.Made.Sjis, expected.Made.Sjis);
    EXPECT_EQ(document.Made.Lines, expected.Made.Lines);
}

// The twin's marks, problems and size, as a document would hold them.
void ExpectMadeAsTheTwin(const SjisDocument& document, const Twin& twin) {
    SjisDocument expected;
    expected.Marks = twin.Marks;
    size_t kept = std::min(twin.Problems.size(), kMaxKeptProblems);
    expected.Problems.assign(twin.Problems.begin(), twin.Problems.begin() + static_cast<std::ptrdiff_t>(kept));
    expected.ProblemCount = twin.Problems.size();
    expected.Made = {document.Utf8.size(), twin.Sjis.size(), twin.LineFirst.size() - 1};
    ExpectMadeAlike(document, expected);
}

void ExpectMapsAsTheTwin(const SjisDocument& document, const Twin& twin) {
    constexpr PositionEncoding kEncodings[] = {PositionEncoding::Utf16, PositionEncoding::Utf8};
    for (uint64_t offset = 0; offset <= twin.Sjis.size() + 2; ++offset) {
        const TwinCharacter& expected = AtSjis(twin, offset);
        ASSERT_EQ(Utf8OffsetOfSjis(document, offset), expected.Utf8) << "Shift-JIS offset " << offset;
        for (PositionEncoding encoding : kEncodings) {
            DocumentPosition position = PositionOfSjis(document, offset, encoding);
            ASSERT_EQ(position.Line, expected.Line) << "Shift-JIS offset " << offset;
            ASSERT_EQ(position.Character, Column(expected, encoding)) << "Shift-JIS offset " << offset;
        }
    }
    for (size_t offset = 0; offset <= document.Utf8.size() + 2; ++offset) {
        const TwinCharacter& expected = AtUtf8(twin, offset);
        ASSERT_EQ(SjisOffsetOfUtf8(document, offset), expected.Sjis) << "UTF-8 offset " << offset;
        for (PositionEncoding encoding : kEncodings) {
            DocumentPosition position = PositionOfUtf8(document, offset, encoding);
            ASSERT_EQ(position.Line, expected.Line) << "UTF-8 offset " << offset;
            ASSERT_EQ(position.Character, Column(expected, encoding)) << "UTF-8 offset " << offset;
        }
    }
    auto lines = static_cast<int64_t>(twin.LineFirst.size());
    for (PositionEncoding encoding : kEncodings) {
        for (int64_t line = -1; line <= lines + 1; ++line) {
            for (int64_t character = 0; character <= LineWidth(twin, line, encoding) + 2; ++character) {
                ASSERT_EQ(Utf8OffsetOf(document, {line, character}, encoding), TwinOffsetOf(twin, line, character, encoding))
                    << line << ":" << character << (encoding == PositionEncoding::Utf16 ? " in UTF-16" : " in UTF-8");
            }
        }
    }
}

// Ranges from starts all along the text (every offset of a short text) to
// ends before, at and after them, inside a character, on the same line,
// past a line mark and past the end of the text.
void ExpectRangesAsTheTwin(const SjisDocument& document, const Twin& twin) {
    constexpr PositionEncoding kEncodings[] = {PositionEncoding::Utf16, PositionEncoding::Utf8};
    uint64_t size = twin.Sjis.size();
    uint64_t stride = std::max<uint64_t>(1, size / 400);
    for (uint64_t start = 0; start <= size + 1; start += stride) {
        const uint64_t ends[] = {start > 0 ? start - 1 : 0, start, start + 1, start + 2, start + 3, start + 40, size - start / 2, size + 1};
        for (uint64_t end : ends) {
            const TwinCharacter& from = AtSjis(twin, start);
            const TwinCharacter& to = RangeEndAt(twin, end);
            for (PositionEncoding encoding : kEncodings) {
                DocumentRange range = RangeOfSjis(document, start, end, encoding);
                ASSERT_EQ(range.Start.Line, from.Line) << start << " to " << end;
                ASSERT_EQ(range.Start.Character, Column(from, encoding)) << start << " to " << end;
                ASSERT_EQ(range.End.Line, to.Line) << start << " to " << end;
                ASSERT_EQ(range.End.Character, Column(to, encoding)) << start << " to " << end;
            }
        }
    }
}

TEST(LspTextTwin, MapsEveryOffsetAndPositionAsAWalkFromTheStart) {
    for (const std::string& text : TwinTexts()) {
        SCOPED_TRACE(testing::Message() << "text of " << text.size() << " bytes: " << testing::PrintToString(text.substr(0, 60)));
        TwinDocument built(text);
        Twin twin = TwinOf(text);
        ASSERT_EQ(SjisBytes(built.Text, 0, SjisSizeOf(built.Text)), twin.Sjis);
        ExpectMadeAsTheTwin(built.Text, twin);
        ExpectMapsAsTheTwin(built.Text, twin);
        ExpectRangesAsTheTwin(built.Text, twin);
        if (HasFailure()) return;
    }
}

// Reads to the end, or to at least until bytes; every call but the last
// fills the buffer. cuts counts the calls that end inside a character.
std::string ReadFor(SjisReader& reader, size_t capacity, size_t until, size_t& cuts) {
    std::vector<char> buffer(capacity);
    std::string bytes;
    bool shortRead = false;
    while (bytes.size() < until) {
        size_t made = ReadSjis(&reader, buffer.data(), capacity);
        EXPECT_FALSE(shortRead && made > 0) << "bytes after a short read";
        shortRead = made < capacity;
        if (made == 0) break;
        cuts += reader.Holding;
        bytes.append(buffer.data(), made);
    }
    return bytes;
}

TEST(LspTextTwin, ReadsTheTwinsBytesAndMakesTheSameDocumentWhateverTheBuffer) {
    size_t cuts = 0;
    bool manyProblems = false;
    for (const std::string& text : TwinTexts()) {
        SCOPED_TRACE(testing::Message() << "text of " << text.size() << " bytes: " << testing::PrintToString(text.substr(0, 60)));
        TwinDocument built(text);
        std::string sjis = TwinOf(text).Sjis;
        manyProblems |= built.Text.ProblemCount > kMaxKeptProblems;
        for (size_t capacity : {1, 2, 3, 7, 64, 65, 65536}) {
            SCOPED_TRACE(testing::Message() << "buffer of " << capacity);
            SjisReader fresh{&built.Text};
            EXPECT_EQ(ReadFor(fresh, capacity, SIZE_MAX, cuts), sjis);
            // One reader makes the document alone; in another, a second
            // reader starts behind the first and passes it, and the rest
            // is made without either.
            SjisDocument alone, shared;
            StartSjisDocument(text, built.Table, alone);
            SjisReader only{&alone};
            EXPECT_EQ(ReadFor(only, capacity, SIZE_MAX, cuts), sjis);
            ExpectMadeAlike(alone, built.Text);
            StartSjisDocument(text, built.Table, shared);
            SjisReader first{&shared}, second{&shared};
            std::string firstBytes = ReadFor(first, capacity, sjis.size() / 3, cuts);
            std::string secondBytes = ReadFor(second, capacity, sjis.size() * 2 / 3, cuts);
            FinishSjisDocument(shared);
            ExpectMadeAlike(shared, built.Text);
            EXPECT_EQ(firstBytes + ReadFor(first, capacity, SIZE_MAX, cuts), sjis);
            EXPECT_EQ(secondBytes + ReadFor(second, capacity, SIZE_MAX, cuts), sjis);
            if (HasFailure()) return;
        }
    }
    EXPECT_GT(cuts, 0u) << "no two-byte form was cut at a buffer's end";
    EXPECT_TRUE(manyProblems) << "no text had more problems than are kept";
}

// FinishSjisDocument reads in a buffer of its own: a text longer than it,
// with a two-byte form across its edge, is made as a reader with room for
// it all makes it.
TEST(LspTextTwin, FinishesAcrossItsOwnBuffer) {
    std::string text = std::string(16383, 'a') + "\xE3\x81\x82\r\n";
    for (size_t i = 0; i < 2000; ++i) text += "\xF0\x9F\x98\x80x\r\n";
    TwinDocument built(text);
    SjisDocument alone;
    StartSjisDocument(text, built.Table, alone);
    SjisReader only{&alone};
    size_t cuts = 0;
    EXPECT_EQ(ReadFor(only, 1 << 20, SIZE_MAX, cuts), TwinOf(text).Sjis);
    ExpectMadeAlike(built.Text, alone);
    EXPECT_EQ(SjisBytes(built.Text, 16383, 16385), FakeSystemForm(0x3042));
}

}  // namespace

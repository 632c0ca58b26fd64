#include "text_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LooksLikeUtf8, TellsUtf8FromShiftJis) {
    struct Case {
        std::string text;
        bool utf8;
    } cases[] = {
        {"\xe9\x9f\xb3\xe6\xa5\xbd", true},       // 音楽 in UTF-8
        {"abc \xc3\xa9", true},                   // é
        {"\xf0\x9f\x98\x80", true},               // four bytes
        {"\x89\xb9\x8a\x79", false},              // 音楽 in Shift-JIS
        {"plain ASCII", false},
        {"", false},
        {"\xe9\x9f", false},                      // cut short
        {"\xc0\xaf", false},                      // overlong
        {"\xe0\x80\x80", false},                  // overlong
        {"\xed\xa0\x80", false},                  // a surrogate
        {"\xf4\x90\x80\x80", false},              // past U+10FFFF
        {"\xe9\x9f\xb3\x82\xa0", false},          // UTF-8, then Shift-JIS
    };
    for (const Case& c : cases) EXPECT_EQ(LooksLikeUtf8(c.text), c.utf8) << c.text;
}

TEST(FirstBrokenSjis, FindsALeadByteWithoutItsSecondByte) {
    struct Case {
        std::string text;
        size_t place;
    } cases[] = {
        {"\x82\xa0\x82\xa2", kNoPlace},
        {"AB\x82", 2},
        {"\x82\xa0\x82\x0a", 2},
        {"\x82\x7f", 0},
        {"\xe0\x40\xfc\xfc", kNoPlace},   // lowest and highest second bytes
        {"\x82\x3f", 0},
        {"\x82\xfd", 0},
        {"\xb1\xb2", kNoPlace},           // half-width katakana are single bytes
        {"\x81\x82\xa0", kNoPlace},       // the second byte of a pair is never a lead byte
    };
    for (const Case& c : cases) EXPECT_EQ(FirstBrokenSjis(c.text), c.place) << c.text;
    // The text ends at a lead byte though a second byte follows it in memory.
    EXPECT_EQ(FirstBrokenSjis(std::string_view("AB\x82\xa0", 3)), 2u);
}

TEST(CutSplitsCharacter, OnlyWhenTheCutFallsInsideAPair) {
    std::string text = "A\x82\xa0" "B";
    EXPECT_FALSE(CutSplitsCharacter(text, 1));
    EXPECT_TRUE(CutSplitsCharacter(text, 2));
    EXPECT_FALSE(CutSplitsCharacter(text, 3));
    EXPECT_FALSE(CutSplitsCharacter(text, 4));
    // The walk decides, not the byte at the cut: 0x82 here is a second byte.
    EXPECT_FALSE(CutSplitsCharacter("\x82\x82" "A", 2));
}

// The second bytes each UTF-8 lead byte takes, and how many bytes its character has.
struct Utf8Lead {
    unsigned first, last;  // lead bytes
    size_t size;
    unsigned low, high;  // second byte
};
constexpr Utf8Lead kUtf8Leads[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF},
    {0xE0, 0xE0, 3, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F},
    {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF},
    {0xF4, 0xF4, 4, 0x80, 0x8F},
};

std::string Utf8Character(unsigned lead, size_t size, unsigned second, unsigned rest = 0x80) {
    std::string bytes(1, static_cast<char>(lead));
    bytes += static_cast<char>(second);
    while (bytes.size() < size) bytes += static_cast<char>(rest);
    return bytes;
}

// The sizes are those of Python's cp932 codec: "ｱ" is one byte, "あ", "α" and "８" two.
TEST(SjisSizeOfUtf8, AsTheTextWillBeOnceConverted) {
    struct Case {
        std::string_view text;
        size_t size;
        size_t within10;  // the bytes of the text that fit in 10 bytes of Shift-JIS
        bool splits;
    } cases[] = {
        {"", 0, 0, false},
        {"abc", 3, 3, false},
        {"\xe3\x81\x82\xe3\x81\x84", 4, 6, false},                // あい
        {"\xef\xbd\xb1\xef\xbe\x9f", 2, 6, false},                // ｱﾟ, U+FF71 U+FF9F
        {"\xef\xbd\xa1\xef\xbf\xa5", 3, 6, false},                // ｡ and ￥, at either edge of the half-width ones
        {"\xce\xb1", 2, 2, false},                                  // α
        {"123456789\xef\xbc\x98", 11, 9, true},                    // 123456789８: the cut falls inside ８
        {"12345678\xef\xbc\x98x", 11, 11, false},                  // 12345678８x: ８ ends at 10
        {"123456789\xef\xbd\xb1x", 11, 12, false},                 // 123456789ｱx: ｱ is the 10th byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SjisSizeOfUtf8(c.text), c.size) << c.text;
        bool splits;
        EXPECT_EQ(Utf8PrefixWithin(c.text, 10, splits), c.within10) << c.text;
        EXPECT_EQ(splits, c.splits) << c.text;
    }
}

TEST(LooksLikeUtf8, SecondByteRangesOfEveryLeadByte) {
    for (const Utf8Lead& row : kUtf8Leads) {
        for (unsigned lead = row.first; lead <= row.last; ++lead) {
            SCOPED_TRACE(testing::Message() << std::hex << "lead " << lead);
            EXPECT_TRUE(LooksLikeUtf8(Utf8Character(lead, row.size, row.low)));
            EXPECT_TRUE(LooksLikeUtf8(Utf8Character(lead, row.size, row.high)));
            EXPECT_FALSE(LooksLikeUtf8(Utf8Character(lead, row.size, row.low - 1)));
            EXPECT_FALSE(LooksLikeUtf8(Utf8Character(lead, row.size, row.high + 1)));
            // The bytes after the second are continuation bytes, 80..BF.
            if (row.size > 2) {
                EXPECT_TRUE(LooksLikeUtf8(Utf8Character(lead, row.size, row.low, 0xBF)));
                EXPECT_FALSE(LooksLikeUtf8(Utf8Character(lead, row.size, row.low, 0x7F)));
                EXPECT_FALSE(LooksLikeUtf8(Utf8Character(lead, row.size, row.low, 0xC0)));
            }
            // One byte short, at the end of the text.
            EXPECT_FALSE(LooksLikeUtf8(Utf8Character(lead, row.size, row.low).substr(0, row.size - 1)));
            EXPECT_TRUE(LooksLikeUtf8("a" + Utf8Character(lead, row.size, row.high) + "b"));
        }
    }
}

TEST(LooksLikeUtf8, BytesThatStartNoCharacter) {
    // Continuation bytes, the overlong C0 and C1, and F5..FF past U+10FFFF.
    for (unsigned lead : {0x80u, 0xBFu, 0xC0u, 0xC1u, 0xF5u, 0xF8u, 0xFFu}) {
        for (size_t size : {2, 3, 4}) {
            EXPECT_FALSE(LooksLikeUtf8(Utf8Character(lead, size, 0x80))) << std::hex << lead << " " << size;
            EXPECT_FALSE(LooksLikeUtf8(Utf8Character(lead, size, 0xBF))) << std::hex << lead << " " << size;
        }
    }
    EXPECT_FALSE(LooksLikeUtf8("\x7f\x7f"));  // ASCII only, DEL included
}

TEST(ShiftJis, LeadAndSecondByteRangesAtTheirEdges) {
    struct Case {
        unsigned byte;
        bool lead, second;
    } cases[] = {
        {0x3F, false, false}, {0x40, false, true},  {0x7E, false, true},  {0x7F, false, false},
        {0x80, false, true},  {0x81, true, true},   {0x9F, true, true},   {0xA0, false, true},
        {0xA1, false, true},  {0xDF, false, true},  {0xE0, true, true},   {0xFC, true, true},
        {0xFD, false, false}, {0xFF, false, false}, {0x00, false, false}, {0x1A, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "byte " << c.byte);
        char byte = static_cast<char>(c.byte);
        EXPECT_EQ(IsSjisSecondByte(static_cast<unsigned char>(c.byte)), c.second);
        // A lead byte alone at the end is broken; any other byte is no character's start.
        EXPECT_EQ(FirstBrokenSjis(std::string("A") + byte), c.lead ? 1 : kNoPlace);
        // After a lead byte the byte is a second byte or breaks the pair.
        EXPECT_EQ(FirstBrokenSjis(std::string("\x81") + byte), c.second ? kNoPlace : 0);
        EXPECT_EQ(FirstBrokenSjis(std::string("\xfc") + byte + "A"), c.second ? kNoPlace : 0);
        // The cut after a lead byte splits its pair; after any other byte it does not.
        EXPECT_EQ(CutSplitsCharacter(std::string(1, byte) + "\x40", 1), c.lead);
    }
}

TEST(AsciiPrefix, EndsAtTheFirstHighByteWhereverTheWordsEdgeIs) {
    constexpr size_t kSize = 18;  // two whole 8-byte words and two bytes
    for (char high : {'\x80', '\xff'}) {
        for (size_t at = 0; at < kSize; ++at) {
            std::string text(kSize, '\x7f');
            text[at] = high;
            EXPECT_EQ(AsciiPrefix(text), at) << "high byte at " << at;
            // The word read from an address that is not a word's.
            std::string shifted = "x" + text;
            EXPECT_EQ(AsciiPrefix(std::string_view(shifted).substr(1)), at) << "shifted, high byte at " << at;
        }
    }
    for (size_t size = 0; size <= kSize; ++size) {
        std::string text(size, 'a');
        if (size > 0) text[size - 1] = '\x7f';
        EXPECT_EQ(AsciiPrefix(text), size) << "ASCII only, " << size << " bytes";
        // A high byte just past the view is not looked at.
        std::string longer = text + "\x80";
        EXPECT_EQ(AsciiPrefix(std::string_view(longer).substr(0, size)), size) << size << " bytes before a high byte";
    }
}

TEST(CutSplitsCharacter, AtTheCutOfEveryPlace) {
    struct Case {
        std::string text;
        std::string splits;  // for each cut from 0 to the text's size and one past: 1 where it splits
    } cases[] = {
        {"A\x82\xa0" "B", "001000"},
        {"AB\x82\xa0", "000100"},              // the pair last: the cut before its second byte
        {"\x82\xa0\x82\xa0", "010100"},
        {"AB\x82", "00000"},                   // a lead byte with nothing after it is kept whole
        {"\xb1\xb2\xdf", "00000"},             // half-width katakana
        {"\x9f\x40\xe0\x7e\xfc\xfc", "01010100"},
        {"\x82\x82" "A\x82\xa0", "0100100"},   // the second 0x82 is a second byte
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.splits.size(), c.text.size() + 2) << c.text;
        for (size_t cut = 0; cut < c.splits.size(); ++cut) {
            EXPECT_EQ(CutSplitsCharacter(c.text, cut), c.splits[cut] == '1') << c.text << " cut at " << cut;
        }
    }
}

}  // namespace

namespace {

// The one Shift-JIS reader at each edge: a lead byte last in the text, a
// lead byte before a byte no character has there, a pair, a single byte.
TEST(SjisCharacterAt, EachKindOfCharacter) {
    struct Case {
        std::string_view text;
        size_t at;
        size_t size;
        bool whole;
    } cases[] = {
        {"A", 0, 1, true},
        {"\xb1", 0, 1, true},               // half-width katakana
        {"\x8a\xbf", 0, 2, true},           // 漢
        {"\x8a\xbf", 1, 1, true},           // read from its second byte, 0xBF is a katakana
        {"AB\x8a", 2, 1, false},            // a lead byte last: cut
        {"\x8a\x0a", 0, 2, false},          // the LF is taken as its second byte
        {"\x8a\x7f" "A", 0, 2, false},
        {"\xfc\xfc", 0, 2, true},
        {"\xfc\xfd", 0, 2, false},
        {"\x80\x40", 0, 1, true},           // 0x80 and 0xA0 start no pair
        {"\xa0\x40", 0, 1, true},
    };
    for (const Case& c : cases) {
        SjisCharacter character = SjisCharacterAt(c.text, c.at);
        EXPECT_EQ(character.Size, c.size) << testing::PrintToString(c.text) << " at " << c.at;
        EXPECT_EQ(character.Whole, c.whole) << testing::PrintToString(c.text) << " at " << c.at;
    }
}

// The table walk of FirstBrokenSjis against the plain reader, on every
// pair of bytes and each with a byte before and after it.
TEST(FirstBrokenSjis, KeepsToTheReaderOnEveryPairOfBytes) {
    auto plain = [](std::string_view text) {
        for (size_t at = 0; at < text.size();) {
            SjisCharacter character = SjisCharacterAt(text, at);
            if (!character.Whole) return at;
            at += character.Size;
        }
        return kNoPlace;
    };
    for (unsigned first = 0; first < 256; ++first) {
        for (unsigned second = 0; second < 256; ++second) {
            std::string pair{static_cast<char>(first), static_cast<char>(second)};
            for (const std::string& text : {pair, "A" + pair, pair + "A", pair.substr(0, 1)}) {
                ASSERT_EQ(FirstBrokenSjis(text), plain(text)) << std::hex << first << " " << second;
            }
        }
    }
}

// A text's 40 bytes and a line's 80, cut inside and beside a double-byte
// character: 39 or 79 single bytes and then 漢.
TEST(CutSplitsCharacter, AtFortyAndEightyBytes) {
    const std::string kanji = "\x8a\xbf";
    for (size_t limit : {size_t{40}, size_t{80}}) {
        std::string katakana(limit - 1, '\xb1');
        EXPECT_TRUE(CutSplitsCharacter(katakana + kanji, limit)) << limit;
        EXPECT_FALSE(CutSplitsCharacter(katakana + kanji, limit - 1)) << limit;
        EXPECT_FALSE(CutSplitsCharacter(katakana + "A" + kanji, limit)) << limit;
        // The lead byte is stored, its second byte is not: the cut text ends broken.
        std::string kept = (katakana + kanji).substr(0, limit);
        EXPECT_EQ(FirstBrokenSjis(kept), limit - 1) << limit;
        EXPECT_FALSE(SjisCharacterAt(kept, limit - 1).Whole) << limit;
    }
}

// The one decoder on each kind of byte that starts no character.
TEST(Utf8CharacterAt, EachKindOfInvalidUtf8) {
    struct Case {
        const char* why;
        std::string_view text;
        size_t size;
        uint32_t codePoint;
    } cases[] = {
        {"ASCII", "A", 1, 'A'},
        {"two bytes", "\xc3\xa9", 2, 0xE9},
        {"three bytes", "\xe6\xbc\xa2", 3, 0x6F22},
        {"four bytes", "\xf0\x9f\x98\x80", 4, 0x1F600},
        {"the highest", "\xf4\x8f\xbf\xbf", 4, 0x10FFFF},
        {"a continuation byte", "\x80", 1, 0xFFFD},
        {"overlong in two", "\xc1\xbf", 1, 0xFFFD},
        {"overlong in three", "\xe0\x9f\xbf", 1, 0xFFFD},
        {"overlong in four", "\xf0\x8f\xbf\xbf", 1, 0xFFFD},
        {"a surrogate", "\xed\xa0\x80", 1, 0xFFFD},
        {"past U+10FFFF", "\xf4\x90\x80\x80", 1, 0xFFFD},
        {"no lead byte of any", "\xf5\x80\x80\x80", 1, 0xFFFD},
        {"cut by the end", "\xe6\xbc", 1, 0xFFFD},
        {"a byte that does not continue", "\xe6\x41\xa2", 1, 0xFFFD},
        {"the replacement character itself", "\xef\xbf\xbd", 3, 0xFFFD},
    };
    for (const Case& c : cases) {
        uint32_t codePoint;
        EXPECT_EQ(Utf8CharacterAt(c.text, 0, codePoint), c.size) << c.why;
        EXPECT_EQ(codePoint, c.codePoint) << c.why;
        EXPECT_EQ(IsBadUtf8At(c.text, 0), c.codePoint == 0xFFFD && c.size == 1) << c.why;
        if (c.size > 1) {
            char out[4];
            EXPECT_EQ(std::string_view(out, PutUtf8(out, codePoint)), c.text) << c.why;
        }
    }
}

// The quick form of three bytes against the plain one: every byte past
// ASCII with every two bytes after it, and each cut short by the end.
TEST(Utf8CharacterAt, SameAsPlainOnEveryThreeBytes) {
    size_t differ = 0;
    for (unsigned lead = 0x80; lead < 0x100; ++lead) {
        for (unsigned second = 0; second < 0x100; ++second) {
            for (unsigned third = 0; third < 0x100; ++third) {
                const char bytes[] = {static_cast<char>(lead), static_cast<char>(second), static_cast<char>(third)};
                for (size_t size : {size_t{3}, size_t{2}}) {
                    std::string_view text(bytes, size);
                    uint32_t quick, plain;
                    size_t quickSize = Utf8CharacterAt(text, 0, quick);
                    differ += quickSize != Utf8CharacterAtPlain(text, 0, plain) || quick != plain;
                }
            }
        }
    }
    EXPECT_EQ(differ, 0u);
}

TEST(Utf8CharacterStart, BackToTheLeadByte) {
    std::string_view text = "a\xe6\xbc\xa2z";  // a漢z
    size_t starts[] = {0, 1, 1, 1, 4, 5};
    for (size_t at = 0; at <= text.size(); ++at) EXPECT_EQ(Utf8CharacterStart(text, at), starts[at]) << at;
    EXPECT_EQ(Utf8WithoutCutCharacter("a\xe6\xbc"), "a");
    EXPECT_EQ(Utf8WithoutCutCharacter("a\xe6\xbc\xa2"), "a\xe6\xbc\xa2");
    EXPECT_EQ(Utf8WithoutCutCharacter("\xa2"), "\xa2");
}

// def2cfg's lines: a CR ends one, with the LF right after it; a lone CR
// too; an LF of its own is a byte of the line.
TEST(DefLineAt, EachLineEnd) {
    struct Case {
        std::string_view text;
        size_t start, end, next;
    } cases[] = {
        {"ab\r\ncd", 0, 2, 4},
        {"ab\rcd", 0, 2, 3},
        {"ab\r", 0, 2, 3},           // a lone CR last
        {"ab\n\rcd", 0, 3, 4},       // the LF before the CR is the line's
        {"ab\r\r\n", 0, 2, 3},       // CR, then an empty line ended by CR LF
        {"ab\r\r\n", 3, 3, 5},
        {"ab\ncd", 0, 5, 5},         // LF alone: no line end
        {"ab", 0, 2, 2},
        {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        LineSpan line = DefLineAt(c.text, c.start);
        EXPECT_EQ(line.End, c.end) << testing::PrintToString(c.text) << " from " << c.start;
        EXPECT_EQ(line.Next, c.next) << testing::PrintToString(c.text) << " from " << c.start;
    }
}

// The editor's lines: each byte that ends one, as 1, and the lone LFs, as L.
TEST(EndsEditorLine, EachLineEnd) {
    struct Case {
        std::string_view text;
        std::string_view ends;
    } cases[] = {
        {"a\r\nb", "0010"},
        {"a\rb", "010"},
        {"a\r", "01"},       // a lone CR last
        {"a\nb", "0L0"},
        {"\n\r\n\r", "L011"},
        {"\r\r\n", "101"},
    };
    for (const Case& c : cases) {
        for (size_t at = 0; at < c.text.size(); ++at) {
            EXPECT_EQ(EndsEditorLine(c.text, at), c.ends[at] != '0') << testing::PrintToString(c.text) << " at " << at;
            EXPECT_EQ(IsLoneLineFeed(c.text, at), c.ends[at] == 'L') << testing::PrintToString(c.text) << " at " << at;
        }
    }
}

TEST(SmallHelpers, HexDigitsCaseAndTheByteOrderMark) {
    for (int c = 0; c < 256; ++c) {
        int expected = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        EXPECT_EQ(HexDigit(static_cast<char>(c)), expected) << c;
    }
    EXPECT_TRUE(SameIgnoringCase("Content-Length", "content-LENGTH"));
    EXPECT_FALSE(SameIgnoringCase("Content-Length", "Content-Lengths"));
    EXPECT_FALSE(SameIgnoringCase("[", "{"));  // 0x5B and 0x7B differ by the case bit, but are no letters
    EXPECT_FALSE(SameIgnoringCase("\xc1", "\xe1"));
    EXPECT_EQ(ByteOrderMarkSize("\xef\xbb\xbf" "A"), 3u);
    EXPECT_EQ(ByteOrderMarkSize("\xef\xbb"), 0u);
    EXPECT_EQ(ByteOrderMarkSize("A\xef\xbb\xbf"), 0u);
}

}  // namespace

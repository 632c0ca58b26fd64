#include "text_checks.h"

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

}  // namespace

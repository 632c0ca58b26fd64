#include "value_hints.h"

#include "def_format.h"
#include "messages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The Shift-JIS full-width form of ASCII digits, letters, spaces and the
// signs an input method gives in full-width mode.
std::string Wide(std::string_view ascii) {
    std::string wide;
    for (char c : ascii) {
        // Adds one two-byte character. The arguments are int because the sums below are, and the
        // casts keep the braces from being refused as narrowing.
        auto pair = [&](int lead, int trail) { wide += {static_cast<char>(lead), static_cast<char>(trail)}; };
        // Digits and both cases of letters lie in three unbroken runs, so an offset from the first
        // of a run is enough: '6' gives 82 55, 'T' gives 82 73 and 'a' gives 82 81.
        if (c >= '0' && c <= '9') pair(0x82, 0x4F + (c - '0'));
        else if (c >= 'A' && c <= 'Z') pair(0x82, 0x60 + (c - 'A'));
        else if (c >= 'a' && c <= 'z') pair(0x82, 0x81 + (c - 'a'));
        else if (c == ' ') pair(0x81, 0x40);
        else if (c == ';') pair(0x81, 0x47);
        else if (c == '+') pair(0x81, 0x7B);
        else if (c == '-') pair(0x81, 0x7C);
        else if (c == '$') pair(0x81, 0x90);
        else ADD_FAILURE() << "no full-width form for " << c;
    }
    return wide;
}

const std::string kLongVowelMark = "\x81\x5b";  // what the minus key gives in kana mode
// A second sign that the integer hints take for a minus: before a full-width 5 it is fixed to -5,
// just like the long vowel mark.
const std::string kHyphen = "\x81\x5d";

struct Case {
    std::string value;
    Message what;
    // The text the hint shows the user, which can differ from the fixed line. For 64, a full-width
    // semicolon and a comment it is "64", while the fixed line is "64;" with the comment kept.
    std::string other;
    // No value means that the hint must not offer a fix; an empty string would mean a fix that
    // leaves nothing.
    std::optional<std::string> fixed;  // the value with the fix applied
};

// Replaces the bytes from FixFrom up to, but not including, FixTo. For 0x0F the result is $0F. The
// caller must have checked the two positions: replace throws if FixFrom is past the end, and a
// FixTo below FixFrom would wrap around to a huge length.
std::string Applied(std::string_view value, const ValueHint& hint) {
    std::string fixed(value);
    return fixed.replace(hint.FixFrom, hint.FixTo - hint.FixFrom, hint.FixBytes.View());
}

// Shared by the integer and flag tests: hint_for makes the hint, and accepts tells whether a value
// is valid. A row passes only if the fix gives the expected bytes and those bytes then read as a
// valid value, so a wrong expectation in the table is caught as well.
template <typename Accepts>
void ExpectHints(const Case* cases, size_t count, ValueHint (*hint_for)(std::string_view), Accepts accepts) {
    for (const Case* c = cases; c < cases + count; ++c) {
        SCOPED_TRACE(testing::PrintToString(c->value));
        ValueHint hint = hint_for(c->value);
        // Compares the keys of the messages, so that a failure prints something to read rather
        // than a bare enum number.
        EXPECT_EQ(KeyOf(hint.What), KeyOf(c->what));
        EXPECT_EQ(hint.Other.View(), c->other);
        // Must stop here on a difference: further down c->fixed is dereferenced, which is only
        // allowed when it has a value.
        ASSERT_EQ(hint.HasFix, c->fixed.has_value());
        if (!hint.HasFix) continue;
        // These two checks come before Applied because it relies on them.
        ASSERT_LE(hint.FixFrom, hint.FixTo);
        ASSERT_LE(hint.FixTo, c->value.size());
        std::string fixed = Applied(c->value, hint);
        EXPECT_EQ(fixed, *c->fixed);
        // Read back as def2cfg reads the line.
        EXPECT_TRUE(accepts(ValueOfLine(fixed))) << testing::PrintToString(fixed);
    }
}

TEST(HintForInteger, NamesTheSlipAndItsFix) {
    const Case cases[] = {
        {"\x82\x55\x82\x53", Message::FullWidthDigits, "64", "64"},  // ６４
        {Wide("-12"), Message::FullWidthDigits, "-12", "-12"},
        {Wide("+7"), Message::FullWidthDigits, "+7", "+7"},
        {kLongVowelMark + Wide("5"), Message::FullWidthDigits, "-5", "-5"},
        {kHyphen + Wide("5"), Message::FullWidthDigits, "-5", "-5"},
        {Wide("$1F"), Message::FullWidthDigits, "$1F", "$1F"},
        {Wide("$") + "ff" + Wide("a"), Message::FullWidthDigits, "$ffa", "$ffa"},
        {Wide("6") + "4", Message::FullWidthDigits, "64", "64"},
        {Wide(" 64 "), Message::FullWidthInput, "64", "64"},
        {" " + Wide("64"), Message::FullWidthDigits, " 64", " 64"},
        {"64" + Wide(";") + "\x83\x52\x83\x81\x83\x93\x83\x67", Message::FullWidthSemicolon, "64", "64;\x83\x52\x83\x81\x83\x93\x83\x67"},
        {" -3 " + Wide(";") + "x", Message::FullWidthSemicolon, " -3", " -3 ;x"},
        // More than one kind of full-width character: one hint and one fix for all of them; each full-width
        // space before the comment is two spaces, so that the comment keeps its column.
        {"64" + Wide(" ;") + "x", Message::FullWidthInput, "64  ;x", "64  ;x"},
        {"64 " + Wide(" ") + "\t" + Wide(";"), Message::FullWidthInput, "64   \t;", "64   \t;"},
        {Wide("80;") + "\x95\x9d", Message::FullWidthInput, "80;\x95\x9d", "80;\x95\x9d"},  // ８０；幅
        {Wide("80") + " " + Wide(";") + "\x95\x9d", Message::FullWidthInput, "80 ;\x95\x9d", "80 ;\x95\x9d"},
        {Wide("80  ;") + "\x91\x53\x8a\x70", Message::FullWidthInput, "80    ;\x91\x53\x8a\x70", "80    ;\x91\x53\x8a\x70"},
        {Wide("64;"), Message::FullWidthInput, "64;", "64;"},
        {Wide(" ") + "64" + Wide(";"), Message::FullWidthInput, "64;", "64;"},
        {Wide("-$1F ;") + Wide(";"), Message::FullWidthInput, "-$1F  ;" + Wide(";"), "-$1F  ;" + Wide(";")},
        // Full-width characters and the letter O for a zero, in any order: one hint naming both, one fix; the
        // comment after a full-width semicolon keeps its letters.
        {Wide("3O"), Message::FullWidthInputLetterO, "30", "30"},
        {"3" + Wide("O"), Message::FullWidthInputLetterO, "30", "30"},
        {Wide("3") + "O", Message::FullWidthInputLetterO, "30", "30"},
        {Wide("1O0"), Message::FullWidthInputLetterO, "100", "100"},
        {"o" + Wide("1"), Message::FullWidthInputLetterO, "01", "01"},
        {Wide("-3o "), Message::FullWidthInputLetterO, "-30", "-30"},
        {Wide("3O;") + "OK", Message::FullWidthInputLetterO, "30;OK", "30;OK"},
        {"$1F" + Wide(";") + Wide(";"), Message::FullWidthSemicolon, "$1F", "$1F;" + Wide(";")},
        {Wide(" ") + "64", Message::FullWidthSpace, "64", "64"},
        {"64" + Wide(" "), Message::FullWidthSpace, "64", "64"},
        {"-64 " + Wide(" "), Message::FullWidthSpace, "-64", "-64"},
        {" " + Wide(" ") + " 64", Message::FullWidthSpace, "  64", "  64"},
        {Wide(" ") + " " + Wide(" ") + "64", Message::FullWidthSpace, "64", "64"},
        {Wide(" ") + "64" + Wide(" "), Message::FullWidthSpace, "", std::nullopt},
        {"0x0F", Message::CHexPrefix, "$0F", "$0F"},
        {"-0X0f", Message::CHexPrefix, "-$0f", "-$0f"},
        {"  +0xFFFFFFFF", Message::CHexPrefix, "  +$FFFFFFFF", "  +$FFFFFFFF"},
        {"#", Message::HashComment, "", std::nullopt},
        {"# 64", Message::HashComment, "", std::nullopt},
        {" #64", Message::HashComment, "", std::nullopt},
        {"\t# indented", Message::HashComment, "", std::nullopt},
        {"50 # key", Message::HashComment, "", "50 ; key"},
        {"-3\t#", Message::HashComment, "", "-3\t;"},
        {"2147483648", Message::DecimalTooLarge, "", std::nullopt},
        {"-2147483649", Message::DecimalTooLarge, "", std::nullopt},
        // The hints there were before stay as they were.
        {"\t12", Message::TabBeforeInteger, "", "12"},
        {"3O", Message::LetterOForZero, "30", "30"},
        {"TRUE", Message::FlagForInteger, "", std::nullopt},
        {"$100000000", Message::HexTooLong, "", std::nullopt},
    };
    ExpectHints(cases, std::size(cases), HintForInteger, AcceptsInteger);
}

TEST(HintForInteger, GivesNoHintWhereTheFixWouldNotMakeAnInteger) {
    const Case cases[] = {
        {Wide("6 4"), Message::MalformedInteger, "", std::nullopt},
        {Wide("64x"), Message::MalformedInteger, "", std::nullopt},
        {Wide("1F"), Message::MalformedInteger, "", std::nullopt},  // hexadecimal letters without a $
        {Wide("3OX"), Message::MalformedInteger, "", std::nullopt},
        {Wide(";") + "3O", Message::MalformedInteger, "", std::nullopt},
        {Wide("--1"), Message::MalformedInteger, "", std::nullopt},
        {Wide("4294967296"), Message::MalformedInteger, "", std::nullopt},
        {Wide(";") + "64", Message::MalformedInteger, "", std::nullopt},
        {"6x" + Wide(";") + "x", Message::MalformedInteger, "", std::nullopt},
        {"6" + Wide(" ") + "4", Message::MalformedInteger, "", std::nullopt},
        {Wide(" ") + "6x", Message::MalformedInteger, "", std::nullopt},
        {Wide(" "), Message::MalformedInteger, "", std::nullopt},
        {"0x", Message::MalformedInteger, "", std::nullopt},
        {"0xG", Message::MalformedInteger, "", std::nullopt},
        {"0x100000000", Message::MalformedInteger, "", std::nullopt},
        {"10x5", Message::MalformedInteger, "", std::nullopt},
        {"1#2", Message::MalformedInteger, "", std::nullopt},
        {"$#", Message::MalformedInteger, "", std::nullopt},
    };
    ExpectHints(cases, std::size(cases), HintForInteger, AcceptsInteger);
}

TEST(HintForFlag, NamesTheSlipAndItsFix) {
    // Full-width letters are fixed to upper case, even where only the first is full-width, but a
    // flag typed in ASCII keeps its case: "false" before a full-width semicolon stays "false".
    // Unlike an integer, a flag may have no blank before it, so a fix at the front must take all
    // the blanks. That is why " TRUE" with a full-width space behind it gets no fix: taking that
    // space away would leave the leading blank.
    const Case cases[] = {
        {"\x82\x73\x82\x71\x82\x74\x82\x64", Message::FullWidthFlag, "TRUE", "TRUE"},  // ＴＲＵＥ
        {Wide("true"), Message::FullWidthFlag, "TRUE", "TRUE"},
        {Wide("FALSE"), Message::FullWidthFlag, "FALSE", "FALSE"},
        {Wide("F") + "alse", Message::FullWidthFlag, "FALSE", "FALSE"},
        {Wide(" TRUE "), Message::FullWidthInputFlag, "TRUE", "TRUE"},
        {"TRUE" + Wide(";") + "x", Message::FullWidthSemicolonFlag, "TRUE", "TRUE;x"},
        {"false " + Wide(";"), Message::FullWidthSemicolonFlag, "false", "false ;"},
        {"FALSE" + Wide(" ;"), Message::FullWidthInputFlag, "FALSE  ;", "FALSE  ;"},
        {Wide("TRUE ;") + "x", Message::FullWidthInputFlag, "TRUE  ;x", "TRUE  ;x"},  // ＴＲＵＥ　；x
        {Wide("TRUE;"), Message::FullWidthInputFlag, "TRUE;", "TRUE;"},
        {"TRUE # on", Message::HashCommentFlag, "", "TRUE ; on"},
        {"TRUE" + Wide(" "), Message::FullWidthSpaceFlag, "TRUE", "TRUE"},
        {Wide(" ") + "FALSE", Message::FullWidthSpaceFlag, "FALSE", "FALSE"},
        {" " + Wide(" ") + "\tTRUE", Message::FullWidthSpaceFlag, "TRUE", "TRUE"},
        {Wide(" ") + "TRUE" + Wide(" "), Message::FullWidthSpaceFlag, "", std::nullopt},
        {" TRUE" + Wide(" "), Message::FullWidthSpaceFlag, "", std::nullopt},
        {"#TRUE", Message::HashCommentFlag, "", std::nullopt},
        {" # on", Message::HashCommentFlag, "", std::nullopt},
        // The hints there were before stay as they were.
        {" TRUE", Message::BlankBeforeFlag, "", "TRUE"},
        {"12", Message::IntegerForFlag, "", std::nullopt},
        {"YES", Message::MalformedFlag, "", std::nullopt},
    };
    ExpectHints(cases, std::size(cases), HintForFlag, AcceptsFlag);
}

TEST(HintForFlag, GivesNoHintWhereTheFixWouldNotMakeAFlag) {
    // The same fallback for flags. " TRUE" with a full-width semicolon is here because the leading
    // blank would remain after the semicolon was fixed, and "TRUE#" because no blank stands before
    // the #.
    const Case cases[] = {
        {Wide("TRU"), Message::MalformedFlag, "", std::nullopt},
        {Wide("YES"), Message::MalformedFlag, "", std::nullopt},
        {Wide("1"), Message::MalformedFlag, "", std::nullopt},
        {Wide("TR UE"), Message::MalformedFlag, "", std::nullopt},
        {" TRUE" + Wide(";"), Message::MalformedFlag, "", std::nullopt},
        {Wide(";") + "TRUE", Message::MalformedFlag, "", std::nullopt},
        {"TR" + Wide(" ") + "UE", Message::MalformedFlag, "", std::nullopt},
        {"TRUE#", Message::MalformedFlag, "", std::nullopt},
    };
    ExpectHints(cases, std::size(cases), HintForFlag, AcceptsFlag);
}

// Whether a text's characters are quiet, as the one walk and as the plain
// questions tell.
bool Quiet(std::string_view text) {
    // Both functions get the same prefix length, so a difference between them can't come from this
    // step.
    size_t ascii = AsciiPrefix(text);
    bool plain = QuietTextPlain(text, ascii);
    // Returns the plain answer after comparing, so a row of the table tests both functions: the
    // plain one against the expected value, the walk against the plain one.
    EXPECT_EQ(QuietText(text, ascii), plain) << testing::PrintToString(std::string(text));
    return plain;
}

TEST(QuietText, OnlyWhereNoCharacterHasAnythingToTell) {
    // Three things make a text not quiet here: a lead byte without a proper second byte, a
    // full-width semicolon after a blank of either width, and bytes that are UTF-8 from the first
    // character beyond ASCII to the end. E9 9F B3 followed by 82 A0 is quiet, because 82 can't
    // start a UTF-8 character and the bytes are valid Shift-JIS.
    struct {
        std::string text;
        bool quiet;
    } cases[] = {
        {"\x83\x51\x81\x5b\x83\x80 123", true},       // Shift-JIS, then ASCII
        {"abc \x89\xb9\x8a\x79", true},                 // ASCII, then Shift-JIS
        {"\xb1\xb2 \xdf", true},                         // half-width katakana
        {"\x82", false},                                  // a lead byte cut by the end
        {"\x82\xa0\x82 1", false},                        // a lead byte before a space
        {"\x82\x7f", false},
        {"a " + Wide(";"), false},                        // a full-width semicolon after a space
        {"a\t" + Wide(";"), false},                       // after a tab
        {Wide(" ;"), false},                              // after a full-width space
        {"a" + Wide(";"), true},                          // after no blank
        {Wide(";") + "a", true},
        // The 81 before "@" is a second byte: "@" stands alone before the semicolon.
        {"\x82\x81@" + Wide(";"), true},
        {"\x82\x81\x40" + Wide(";"), true},
        {"\xe9\x9f\xb3\xe6\xa5\xbd", false},             // UTF-8
        {"a \xc3\xa9", false},
        {"\xc2\xa0", false},                              // UTF-8, or katakana and A0 in Shift-JIS
        {"\xe9\x9f\xb3\x82\xa0", true},                  // no UTF-8 past its first character
        {"\xef\xbb\xbf\x82\xa0", true},                  // a byte-order mark, told with the file
        {"\xef\xbb\xbf\xe9\x9f\xb3", false},
        {"\xef\xbb\xbf\x82", false},
        {"plain", true},
    };
    for (const auto& c : cases) EXPECT_EQ(Quiet(c.text), c.quiet) << testing::PrintToString(c.text);
    // The text ends at a lead byte though a second byte follows it in memory.
    EXPECT_FALSE(Quiet(std::string_view("a\x82\xa0", 2)));
}

// Every run of up to four bytes that matter to Shift-JIS, to UTF-8 and to
// the full-width semicolon, after nothing, a letter or a blank.
TEST(QuietText, AgreesWithThePlainQuestionsOnShortRuns) {
    // Picked at the edges of the byte ranges: 7F and FD lie just outside those of a Shift-JIS
    // second byte, C2 and F4 are the first and last lead bytes of UTF-8, and F5 is past them. 81
    // with 40 or 47 makes the full-width space or semicolon, and EF BB BF the byte-order mark. A
    // new value here raises the number of runs with its fourth power.
    const unsigned char bytes[] = {' ', '\t', 'A', 0x40, 0x47, 0x7F, 0x80, 0x81, 0x82, 0x9F, 0xA0, 0xA9,
                                   0xBB, 0xBF, 0xC2, 0xDF, 0xE0, 0xE9, 0xEF, 0xF4, 0xF5, 0xFC, 0xFD};
    const size_t count = std::size(bytes);
    // The prefixes put a run at the start, after a letter and after both ASCII blanks, since a
    // blank before a full-width semicolon changes the answer.
    for (std::string_view prefix : {"", "a", " ", "\t"}) {
        for (size_t length = 1; length <= 4; ++length) {
            size_t runs = 1;
            // Ends as count to the power of length. With 23 bytes that is 23, 529, 12167 and
            // 279841, or 292560 runs for one prefix and 1170240 for all four.
            for (size_t i = 0; i < length; ++i) runs *= count;
            for (size_t run = 0; run < runs; ++run) {
                std::string text(prefix);
                // Reads run as a number in base 23, lowest digit first, so that each number gives
                // a different string. With length 2, run 25 has the digits 2 and 1 and gives "A"
                // and a tab.
                for (size_t i = 0, rest = run; i < length; ++i, rest /= count) text += static_cast<char>(bytes[rest % count]);
                size_t ascii = AsciiPrefix(text);
                // ASSERT ends the test at the first difference, where EXPECT could print many
                // thousands of them.
                ASSERT_EQ(QuietText(text, ascii), QuietTextPlain(text, ascii)) << testing::PrintToString(text);
            }
        }
    }
}

}  // namespace

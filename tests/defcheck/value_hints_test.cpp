/*
 * Checks the hints given for values that are not a valid integer or flag, such as full-width
 * typing, C-style hex or a # comment. Each table row holds a value, the expected message, the
 * suggested text and the value after the fix. ExpectHints runs a table through one hint function,
 * applies the offered fix and parses the result again, so a fix that looks right but is still
 * refused also fails. Integers and flags each have a table of recognised slips and one of values
 * that must fall back to the general malformed message.
 */
#include "value_hints.h"

#include "def_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The Shift-JIS full-width form of ASCII digits, letters, spaces and the
// signs an input method gives in full-width mode.
std::string Wide(std::string_view ascii) {
    // Each character becomes two bytes, so Wide("64") is 82 55 82 53. A character with no mapping
    // fails the test and is left out of the result.
    std::string wide;
    for (char c : ascii) {
        auto pair = [&](int lead, int trail) { wide += {static_cast<char>(lead), static_cast<char>(trail)}; };
        // Capitals end at second byte 79 and small letters start at 81, so no range runs across
        // 7F, which cannot be a second byte.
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

// Neither this mark nor the hyphen below is the full-width minus, 81 7C, that Wide gives; the
// hints must read all three as "-".
const std::string kLongVowelMark = "\x81\x5b";  // what the minus key gives in kana mode
const std::string kHyphen = "\x81\x5d";

// The suggested text and the fixed value can differ: for 64, a full-width semicolon and a comment,
// other is "64" while fixed keeps the comment. An empty optional means that a message is due but
// no fix.
struct Case {
    std::string value;
    Message what;
    std::string other;
    std::optional<std::string> fixed;  // the value with the fix applied
};

// Replaces the bytes from FixFrom up to, not including, FixTo; empty FixBytes delete them. The
// range must be in order and inside the value, or the subtraction wraps or replace throws, so
// ExpectHints checks that first.
std::string Applied(std::string_view value, const ValueHint& hint) {
    std::string fixed(value);
    return fixed.replace(hint.FixFrom, hint.FixTo - hint.FixFrom, hint.FixBytes.View());
}

// The hint function and the parser must be of the same kind, both for integers or both for flags.
// A failed ASSERT returns from this function, so the rows after it are not checked.
template <typename Accepts>
void ExpectHints(const Case* cases, size_t count, ValueHint (*hint_for)(std::string_view), Accepts accepts) {
    for (const Case* c = cases; c < cases + count; ++c) {
        // Adds the value to any failure message, since the same lines check every row.
        SCOPED_TRACE(testing::PrintToString(c->value));
        ValueHint hint = hint_for(c->value);
        EXPECT_EQ(KeyOf(hint.What), KeyOf(c->what));
        EXPECT_EQ(hint.Other.View(), c->other);
        // Stops here on a mismatch, because the code below dereferences the expected fix whenever
        // the hint has one.
        ASSERT_EQ(hint.HasFix, c->fixed.has_value());
        if (!hint.HasFix) continue;
        ASSERT_LE(hint.FixFrom, hint.FixTo);
        ASSERT_LE(hint.FixTo, c->value.size());
        std::string fixed = Applied(c->value, hint);
        // Compares the whole line, comment included; the parse below sees only what ValueOfLine
        // leaves, such as "64" from "64;x".
        EXPECT_EQ(fixed, *c->fixed);
        // Read back as def2cfg reads the line.
        EXPECT_TRUE(accepts(ValueOfLine(fixed))) << testing::PrintToString(fixed);
    }
}

// Only the verdict counts; the number is dropped. Acceptance is not limited to what 16 bits hold:
// the table expects a fix ending in $FFFFFFFF to pass.
bool IsInteger(std::string_view value) {
    int16_t number;
    return ParseInteger(value, number);
}

// Returns whether the value parsed, not the flag itself, so FALSE gives true.
bool IsFlag(std::string_view value) {
    bool flag;
    return ParseFlag(value, flag);
}

TEST(HintForInteger, NamesTheSlipAndItsFix) {
    // One kind of full-width character gets its own message, while two kinds share FullWidthInput.
    // Outer full-width spaces are dropped, yet an ordinary leading space may stay, as integers
    // allow it. Only the first full-width semicolon is replaced, since the rest is comment. A #
    // becomes ; only after a value and a blank: "50 # key" gives "50 ; key", but "# 64" would
    // leave no value. 2147483648 is 2^31, one past the largest signed 32-bit number.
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
    ExpectHints(cases, std::size(cases), HintForInteger, IsInteger);
}

TEST(HintForInteger, GivesNoHintWhereTheFixWouldNotMakeAnInteger) {
    // Each row resembles a known slip, but mending it would still leave no integer: 0x100000000
    // has nine hex digits, a semicolon in front leaves nothing before the comment, and the # in
    // "1#2" has no blank before it.
    const Case cases[] = {
        {Wide("6 4"), Message::MalformedInteger, "", std::nullopt},
        {Wide("64x"), Message::MalformedInteger, "", std::nullopt},
        {Wide("1F"), Message::MalformedInteger, "", std::nullopt},  // hexadecimal letters without a $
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
    ExpectHints(cases, std::size(cases), HintForInteger, IsInteger);
}

// Flags are stricter than integers about blanks in front: " TRUE" is itself a slip, while " 64" is
// accepted.
TEST(HintForFlag, NamesTheSlipAndItsFix) {
    // Full-width letters come out as capitals, whatever their case, but a flag typed in ordinary
    // letters keeps its own: "false " before a full-width semicolon becomes "false ;". Ordinary
    // blanks in front go along with full-width ones, because a flag with any left would be
    // refused. With blanks to remove at both ends, the message comes without a fix.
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
    ExpectHints(cases, std::size(cases), HintForFlag, IsFlag);
}

TEST(HintForFlag, GivesNoHintWhereTheFixWouldNotMakeAFlag) {
    // In " TRUE" with a full-width semicolon, replacing the semicolon alone would leave the blank
    // in front, so the general message is due. A full-width 1 gets it too, although a plain 12 is
    // recognised as an integer.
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
    // The row count comes from the array itself, so a new row needs no other change.
    ExpectHints(cases, std::size(cases), HintForFlag, IsFlag);
}

}  // namespace

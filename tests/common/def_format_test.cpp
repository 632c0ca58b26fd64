#include "def_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

namespace {

std::optional<int> Parsed(bool (*parse)(std::string_view, int16_t&), std::string_view value) {
    int16_t result;
    if (!parse(value, result)) return std::nullopt;
    return result;
}

// What follows a value in its line, which the line parsers load with it and
// must not count: digits that would change the result, a comment, tabs, a
// control byte and tabs, a Shift-JIS comment.
constexpr std::string_view kTails[] = {
    "77777777", "eeeeeeee", " ; ten", " ; minus b", "\t\t\t\t\t\t\t\t", "\x01\t\t\t\t\t\t\t", " ; \x82\xa0 TRUE",
};

// Both parsers must agree, whatever follows the value in its line.
std::optional<int> Integer(std::string_view value) {
    std::optional<int> plain = Parsed(ParseInteger, value);
    for (std::string_view tail : kTails) {
        std::string line = std::string(value) + std::string(tail) + std::string(kLineWordBytes, '7');
        EXPECT_EQ(Parsed(ParseLineInteger, {line.data(), value.size()}), plain)
            << '"' << value << "\" as a line value before \"" << tail << '"';
    }
    return plain;
}

TEST(ParseInteger, Table) {
    struct Case {
        std::string_view value;
        std::optional<int> expected;
    } cases[] = {
        {"12", 12}, {"  12", 12}, {"\t12", {}}, {"+7", 7}, {"-0", 0}, {"0", 0}, {"-12", -12},
        {"$7FFF", 32767}, {"$7fff", 32767}, {"-32768", -32768}, {"32767", 32767},
        {"40000", -25536}, {"65535", -1}, {"$FFFF", -1}, {"65536", 0},
        {"2147483647", -1}, {"2147483648", {}}, {"-2147483648", 0}, {"-2147483649", {}},
        {"$FFFFFFFF", -1}, {"-$10", -16}, {"+$10", 16}, {"$000000000012", 18}, {"$100000000", {}},
        {"00000000000000000000012", 12}, {"  -5", -5}, {"- 5", {}}, {"$-1", {}}, {"$ 1", {}},
        {"12abc", {}}, {"1 2", {}}, {"$", {}}, {"-", {}}, {"+", {}}, {"+-1", {}}, {"--1", {}},
        {"", {}}, {"   ", {}}, {"$G", {}}, {"1$", {}}, {"\xef\xbc\x91", {}}, {"12\t", {}},
        // Digits are 0x30 to 0x39: the bytes on either side, and bytes whose
        // low half is a digit.
        {"/", {}}, {":", {}}, {"1/", {}}, {"9:", {}}, {"\x31\xb1", {}}, {"\xb1", {}}, {"\x01", {}}, {"p", {}},
        {"12345678", 24910}, {"99999999", -7937}, {"-9999999", 27009}, {"-1234567", 10617},
        {"123456789", -13035}, {"00000001", 1}, {"-0000001", -1}, {"1234567a", {}}, {"a2345678", {}},
        // Hex digits are 0-9, A-F and a-f: the bytes on either side of each
        // range, and bytes whose low half would pass.
        {"$0", 0}, {"$f", 15}, {"$F", 15}, {"$aBcDeF1", -8463}, {"$1234567", 17767}, {"$00000001", 1},
        {"$@", {}}, {"$G", {}}, {"$`", {}}, {"$g", {}}, {"$/", {}}, {"$:", {}}, {"$\xc1", {}}, {"$\x81", {}},
        {std::string_view("$1\0", 3), {}}, {"$ A", {}}, {"$A ", {}}, {"$$1", {}}, {"$1$", {}},
        {"$a", 10}, {"-b", {}}, {"\x01", {}}, {"$\x98", {}},
        // Ten bytes or more take the plain way: a 9 inside, a byte past the digits.
        {"1999999999", -27649}, {"123456789:", {}}, {"000000000A", {}}, {"0000000009", 9},
        // Eight letters fill the word the short parsers read: none is a digit.
        {"FFFFFFFF", {}}, {"GHIJKLMN", {}}, {"abcdefgh", {}}, {"ffffffff", {}}, {"AAAAAAAA", {}}, {"@@@@@@@@", {}},
        {"$FFFFFFF", -1}, {"$GHIJKLM", {}}, {"$fffffff", -1}, {"-FFFFFFF", {}}, {"FFFFFFF", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Integer(c.value), c.expected) << '"' << c.value << '"';
}

// Every byte value in two places of a short value, after "$", "-" or
// nothing: the word parsers must agree with the plain one on each.
TEST(ParseLineInteger, AgreesOnEveryPairOfBytes) {
    for (std::string_view prefix : {"$", "-", "", "$1", "1"}) {
        for (int first = 0; first < 256; ++first) {
            for (int second = 0; second < 256; ++second) {
                std::string value = std::string(prefix) + char(first) + char(second);
                std::string padded = value + std::string(kLineWordBytes, '7');
                int16_t line = 0, plain = 0;
                bool lineOk = ParseLineInteger({padded.data(), value.size()}, line);
                bool plainOk = ParseInteger(value, plain);
                ASSERT_EQ(lineOk, plainOk) << '"' << value << '"';
                if (plainOk) {
                    ASSERT_EQ(line, plain) << '"' << value << '"';
                }
            }
        }
    }
}

TEST(ParseFlag, Table) {
    struct Case {
        std::string_view value;
        std::optional<bool> expected;
    } cases[] = {
        {"true", true}, {"True", true}, {"TRUE", true}, {"tRuE", true}, {"false", false}, {"FALSE", false},
        {" TRUE", {}}, {"\tTRUE", {}}, {"T", {}}, {"1", {}}, {"YES", {}}, {"TRUEX", {}}, {"", {}},
        {"TRUE;", {}}, {std::string_view("TRUE\0", 5), {}}, {"fAlSe", false}, {"FALS", {}}, {"TRU", {}},
        {"FALSEE", {}}, {"\x82\x73RUE", {}}, {"\xd4RUE", {}}, {"\x14RUE", {}}, {"TRU\xc5", {}},
        {"FALSE12345678", {}}, {"urue", {}}, {"TRUE\x81", {}}, {"\x81TRUE", {}},
    };
    for (const Case& c : cases) {
        // Exactly the value's bytes, so that a read past them is caught by the sanitizers.
        std::unique_ptr<char[]> exact(new char[c.value.size()]);
        std::copy(c.value.begin(), c.value.end(), exact.get());
        bool flag = false;
        bool ok = ParseFlag({exact.get(), c.value.size()}, flag);
        EXPECT_EQ(ok ? std::optional<bool>(flag) : std::nullopt, c.expected) << '"' << c.value << '"';
        // The line parser may load a word: what follows the value must not count.
        for (std::string_view tail : kTails) {
            std::string line = std::string(c.value) + std::string(tail) + std::string(kLineWordBytes, 'e');
            bool lineFlag = false;
            bool lineOk = ParseLineFlag({line.data(), c.value.size()}, lineFlag);
            EXPECT_EQ(lineOk ? std::optional<bool>(lineFlag) : std::nullopt, c.expected)
                << '"' << c.value << "\" as a line value before \"" << tail << '"';
        }
    }
}

std::string UpCased(std::string_view text) {
    std::string out(text.size(), '?');
    UpCaseSjis(text, out.data());
    return out;
}

TEST(UpCaseSjis, LeavesTheSecondByteOfADoubleByteCharacterAlone) {
    EXPECT_EQ(UpCased("abz{`AZ"), "ABZ{`AZ");
    EXPECT_EQ(UpCased("\x82\x61" "a"), "\x82\x61" "A");
    EXPECT_EQ(UpCased("\x9f\x61\xe0\x7a\xfc\x62" "b"), "\x9f\x61\xe0\x7a\xfc\x62" "B");
    // 80 and A0..DF are single bytes: the letter after them is a letter.
    EXPECT_EQ(UpCased("\x80" "a" "\xa0" "b" "\xdf" "c" "\xfd" "d"), "\x80" "A" "\xa0" "B" "\xdf" "C" "\xfd" "D");
    // The second byte is taken as such whatever it is, even a lead byte.
    EXPECT_EQ(UpCased("\x81\x81" "a"), "\x81\x81" "A");
    EXPECT_EQ(UpCased("a\x81"), "A\x81");
    // A lead byte as the last byte has no second byte to copy: nothing past
    // the text is read or written (the sanitizers watch exact buffers).
    std::unique_ptr<char[]> text(new char[5]), out(new char[5]);
    std::copy_n("TRUE\x81", 5, text.get());
    UpCaseSjis({text.get(), 5}, out.get());
    EXPECT_EQ(std::string(out.get(), 5), "TRUE\x81");
}

TEST(IsSjisLeadByte, Ranges) {
    for (int b = 0; b < 256; ++b) {
        bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        EXPECT_EQ(IsSjisLeadByte(static_cast<unsigned char>(b)), lead) << b;
    }
}

TEST(ValueOfLine, Table) {
    std::string hundred = std::string(89, 'x') + ";" + std::string(10, 'y');
    struct Case {
        std::string_view line, value;
    } cases[] = {
        {"12   ; a comment", "12"}, {"   ; a comment", ""}, {"", ""}, {" \t \t", ""}, {";", ""},
        {"  two spaces", "  two spaces"}, {"A;B", "A"}, {"in side  x", "in side  x"},
        {"\tTRUE \t", "\tTRUE"}, {"a\nb\n", "a\nb\n"}, {"x\x82\x20", "x\x82"},
        {std::string_view(hundred).substr(0, 80), std::string_view(hundred).substr(0, 80)},
    };
    for (const Case& c : cases) EXPECT_EQ(ValueOfLine(c.line), c.value) << '"' << c.line << '"';
}

std::string Lines(const ConfigEntry& entry) {
    char out[kMaxEntryLinesBytes];
    return {out, static_cast<size_t>(WriteEntryLines(entry, out) - out)};
}

TEST(WriteEntryLines, SixLinesEndedByCrLf) {
    ConfigEntry entry;
    entry.Text.Assign("AB");
    entry.Int1 = 1;
    entry.Bool1 = true;
    entry.Int2 = -1;
    entry.Int3 = 300;
    EXPECT_EQ(Lines(entry), "AB\r\n1\r\nTRUE\r\nFALSE\r\n-1\r\n300\r\n");
    entry = {};
    EXPECT_EQ(Lines(entry), "\r\n0\r\nFALSE\r\nFALSE\r\n0\r\n0\r\n");
}

TEST(WriteEntryLines, LongestEntryFitsTheDeclaredBound) {
    ConfigEntry entry;
    entry.Text.Assign(std::string(40, '\x82'));
    entry.Int1 = entry.Int2 = entry.Int3 = -32768;
    entry.Bool1 = entry.Bool2 = false;
    std::string lines = Lines(entry);
    EXPECT_EQ(lines.size(), kMaxEntryLinesBytes);
    EXPECT_EQ(lines.substr(42), "-32768\r\nFALSE\r\nFALSE\r\n-32768\r\n-32768\r\n");
}

TEST(WriteShortDecimal, EveryValueAsToString) {
    for (int value = -32768; value <= 32767; ++value) {
        char out[8];
        char* end = WriteShortDecimal(static_cast<int16_t>(value), out);
        ASSERT_EQ(std::string(out, end), std::to_string(value));
    }
}

TEST(WriteDecimal, NoSignForPositiveNoLeadingZeros) {
    for (int64_t value : std::initializer_list<int64_t>{0, 7, -7, 32767, -32768, 1000, 2147483647, -2147483648LL, 100000}) {
        char out[24];
        EXPECT_EQ(std::string(out, WriteDecimal(value, out)), std::to_string(value));
    }
}

}  // namespace

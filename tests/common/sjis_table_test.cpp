// The Shift-JIS tables of the statically linked defcheck against the
// conversion they are made from, the OS's own (glibc's iconv CP932): every
// byte and pair of bytes read, every character of the Basic Multilingual
// Plane and beyond written, and whole texts, give the same bytes both ways.
#include "os.h"
#include "sjis_table.h"
#include "utf8.h"

#include <gtest/gtest.h>

#include <string>

static std::string Result(size_t size, const char* out) {
    return size == kOsNoConversion ? std::string("none") : std::string(out, size);
}

TEST(SjisTable, ReadsEveryByteAndPairAsTheOsDoes) {
    ASSERT_TRUE(OsStartSjisConversion());
    for (unsigned first = 0; first < 256; ++first) {
        for (unsigned second = 0; second < 256; ++second) {
            const char bytes[2] = {static_cast<char>(first), static_cast<char>(second)};
            for (size_t size = 1; size <= 2; ++size) {
                if (size == 1 && second != 0) continue;
                char table[8], os[8];
                size_t fromTable = TableSjisToUtf8(bytes, size, table);
                size_t fromOs = OsShowSjisCharacter(bytes, size, os);
                ASSERT_EQ(std::string(table, fromTable), std::string(os, fromOs))
                    << std::hex << first << " " << second << ", " << size << " bytes";
            }
        }
    }
}

TEST(SjisTable, WritesEveryCharacterAsTheOsDoes) {
    ASSERT_TRUE(OsStartSjisConversion());
    for (uint32_t codePoint = 0; codePoint < 0x10100; ++codePoint) {
        if (codePoint >= 0xD800 && codePoint < 0xE000) continue;
        char utf8[4];
        size_t size = PutUtf8(utf8, codePoint);
        for (size_t room : {8, 1}) {
            char table[8], os[8];
            ASSERT_EQ(Result(TableUtf8ToSjis(utf8, size, table, room), table),
                      Result(OsUtf8ToSjis(utf8, size, os, room), os))
                << std::hex << "U+" << codePoint << ", room " << room;
        }
    }
}

TEST(SjisTable, WritesWholeTextsAsTheOsDoes) {
    ASSERT_TRUE(OsStartSjisConversion());
    const std::string texts[] = {
        "", "ab", "音楽の音量", "ｶﾀｶﾅ and ～", "ab〜", "音\xE6\xA5", "\xFF", "\xC0\x80", "\xED\xA0\x80", "\xEF\xBF\xBD",
        "\xF0\x9F\x98\x80", std::string("a\0b", 3)};
    for (const std::string& text : texts) {
        for (size_t room : {64, 5, 0}) {
            char table[64], os[64];
            EXPECT_EQ(Result(TableUtf8ToSjis(text.data(), text.size(), table, room), table),
                      Result(OsUtf8ToSjis(text.data(), text.size(), os, room), os))
                << text << ", room " << room;
        }
    }
}

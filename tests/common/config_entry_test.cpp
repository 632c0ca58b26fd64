/*
 * Pins the stored form of an entry byte by byte: the text length at 0, 40 bytes of text from 1,
 * then Int1 at 41, the flags at 43 and 44, Int2 at 45 and Int3 at 47. Encoding and decoding are
 * checked apart, against bytes written by hand, so an error made alike in both would still show.
 */
#include "config_entry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Bytes(const unsigned char* stored, size_t size) {
    return {reinterpret_cast<const char*>(stored), size};
}

ConfigEntry Sample(std::string_view text) {
    ConfigEntry entry;
    entry.Text.Assign(text);
    entry.Int1 = 1;
    entry.Bool1 = true;
    entry.Bool2 = false;
    entry.Int2 = -1;
    entry.Int3 = 300;
    return entry;
}

TEST(EncodeEntry, PacksFieldsLittleEndianAtOddOffsets) {
    unsigned char stored[kStoredEntrySize] = {};
    EncodeEntry(Sample("AB"), stored);
    // "\x02" stands apart because A and B are hex digits and would join the escape. The size 8
    // keeps the zero bytes, at which a plain literal would end. 300 is 0x012C, stored as 2c 01.
    std::string expected = "\x02" "AB" + std::string(38, '\0') + std::string("\x01\x00\x01\x00\xff\xff\x2c\x01", 8);
    EXPECT_EQ(Bytes(stored, sizeof stored), expected);
}

TEST(EncodeEntry, StorageCarriesBytesPastAShorterText) {
    unsigned char stored[kStoredEntrySize];
    // The fill shows that the zeros expected after the text are written by EncodeEntry, not left
    // from the buffer.
    memset(stored, 0xEE, sizeof stored);
    ConfigEntry entry = Sample("ABCDEFGH");
    // The shorter text sets the length to 2 but leaves CDEFGH behind it, and all 40 bytes are
    // stored.
    entry.Text.Assign("XY");
    EncodeEntry(entry, stored);
    EXPECT_EQ(Bytes(stored, 41), std::string("\x02XYCDEFGH", 9) + std::string(32, '\0'));
}

TEST(CountedString, KeepsFirstBytesEvenInsideADoubleByteCharacter) {
    CountedString<kMaxTextBytes> text;
    // The 40th byte is the lead byte \x82, so the cut drops its second byte.
    std::string long45 = std::string(39, 'A') + "\x82\xa0" + "BCDE";
    text.Assign(long45);
    EXPECT_EQ(text.View(), long45.substr(0, 40));
}

TEST(DecodeEntry, ReadsSignedValuesAndAnyNonZeroFlagAsTrue) {
    unsigned char stored[kStoredEntrySize] = {};
    stored[0] = 2;
    stored[1] = 'H';
    stored[2] = 'I';
    stored[41] = 0x00, stored[42] = 0x80;
    stored[43] = 2;
    stored[44] = 0xFF;
    stored[45] = 0xFF, stored[46] = 0x7F;
    stored[47] = 0xFE, stored[48] = 0xFF;
    ConfigEntry entry;
    DecodeEntry(stored, entry);
    EXPECT_EQ(entry.Text.View(), "HI");
    EXPECT_EQ(entry.Int1, -32768);
    EXPECT_TRUE(entry.Bool1);
    EXPECT_TRUE(entry.Bool2);
    EXPECT_EQ(entry.Int2, 32767);
    EXPECT_EQ(entry.Int3, -2);
}

TEST(DecodeEntry, LengthAbove40TakesTheWholeStorage) {
    // 41 is the first length too long, 48 would reach the entry's last byte, and 255 is the most a
    // byte holds.
    for (int length : {41, 48, 255}) {
        unsigned char stored[kStoredEntrySize] = {};
        stored[0] = static_cast<unsigned char>(length);
        for (int i = 1; i <= 48; ++i) stored[i] = static_cast<unsigned char>('a' + i % 26);
        ConfigEntry entry;
        DecodeEntry(stored, entry);
        EXPECT_EQ(entry.Text.View(), Bytes(stored + 1, 40)) << length;
    }
}

}  // namespace

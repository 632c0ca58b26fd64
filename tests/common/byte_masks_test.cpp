#include "byte_masks.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>

namespace {

// The vector compares give the same bits as the byte-at-a-time way, for
// every byte value looked for, over runs rich in that byte and its
// neighbours.
TEST(ByteMask64, SameBitsBothWays) {
    std::mt19937 random(7);
    char run[64];
    for (int byte = 0; byte < 256; ++byte) {
        for (int round = 0; round < 20; ++round) {
            for (char& at : run) at = static_cast<char>(byte + static_cast<int>(random() % 3) - 1);
            char wanted = static_cast<char>(byte);
            ASSERT_EQ(ByteMask64(run, wanted), ByteMask64Portable(run, wanted)) << "byte " << byte;
            ASSERT_EQ(HighBitMask64(run), HighBitMask64Portable(run)) << "byte " << byte;
            ASSERT_EQ(JsonStopMask64(run), JsonStopMask64Portable(run)) << "byte " << byte;
        }
    }
}

TEST(ByteMask64, BitOfEachPlace) {
    char run[64] = {};
    for (unsigned at = 0; at < 64; ++at) {
        run[at] = '\r';
        EXPECT_EQ(ByteMask64(run, '\r'), uint64_t{1} << at);
        run[at] = '\x80';
        EXPECT_EQ(HighBitMask64(run), uint64_t{1} << at);
        run[at] = 0;
    }
}

// The answer by the plainest loop, apart from the code under test: some
// byte after the first is an LF that no CR comes right before.
bool PlainLoneLineFeed(const std::string& bytes) {
    for (size_t at = 1; at < bytes.size(); ++at) {
        if (bytes[at] == '\n' && bytes[at - 1] != '\r') return true;
    }
    return false;
}

// Every placing of a lone LF, a CR LF pair and their neighbours, about the
// 16-byte steps of the vector scan and its tail.
TEST(HasLoneLineFeed, EveryPlacing) {
    for (size_t size = 0; size <= 40; ++size) {
        for (size_t at = 0; at < size; ++at) {
            for (const char* pair : {"\n\n", "\r\n", "x\n", "\n\r"}) {
                std::string bytes(size, 'x');
                bytes[at] = pair[1];
                if (at > 0) bytes[at - 1] = pair[0];
                bool lone = PlainLoneLineFeed(bytes);
                ASSERT_EQ(HasLoneLineFeed(bytes.data(), size), lone) << size << " " << at << " " << pair;
                ASSERT_EQ(HasLoneLineFeedPortable(bytes.data(), 1, size), lone) << size << " " << at << " " << pair;
            }
        }
    }
    EXPECT_FALSE(HasLoneLineFeed("\n\r\nabc", 5));  // the first byte is the caller's to judge
    EXPECT_TRUE(HasLoneLineFeed("ab\n", 3));
}

// Random blocks mostly of CR LF pairs, with one lone LF, a CR LF split
// over a 16-byte edge or none, of every size about a few vector steps.
TEST(HasLoneLineFeed, RandomBlocks) {
    std::mt19937 random(20261220);
    for (int round = 0; round < 20000; ++round) {
        size_t size = random() % 100;
        std::string bytes(size, 'x');
        for (char& byte : bytes) {
            unsigned pick = random() % 8;
            byte = pick < 3 ? '\r' : pick < 4 ? '\n' : "ab;\x82"[pick - 4];
        }
        // Make the LFs paired, then maybe unpair one at or next to an edge.
        for (size_t at = 1; at < size; ++at) {
            if (bytes[at] == '\n') bytes[at - 1] = '\r';
        }
        if (size > 1 && random() % 2) {
            size_t edge = 16 * (random() % (size / 16 + 1)) + random() % 3;
            size_t at = edge >= size ? size - 1 : edge < 1 ? 1 : edge;
            bytes[at] = '\n';
            bytes[at - 1] = random() % 2 ? '\r' : 'x';
        }
        ASSERT_EQ(HasLoneLineFeed(bytes.data(), size), PlainLoneLineFeed(bytes)) << round;
    }
}

// The runs by the plainest loops: where the first byte that ends each
// kind of run stands.
size_t PlainAsciiRun(const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size() && !(bytes[at] & 0x80) && bytes[at] != '\r' && bytes[at] != '\n') ++at;
    return at;
}

size_t PlainJsonRun(const std::string& bytes) {
    size_t at = 0;
    for (; at < bytes.size(); ++at) {
        unsigned char byte = static_cast<unsigned char>(bytes[at]);
        if (byte < 0x20 || byte >= 0x80 || byte == '\\') break;
    }
    return at;
}

// Every byte value at every place about the 16-byte steps and the tail,
// after plain bytes that lie next to the stops (DEL, the space, LF's
// neighbours).
TEST(PlainRuns, EveryStopAtEveryPlace) {
    for (size_t size = 0; size <= 40; ++size) {
        for (size_t at = 0; at <= size; ++at) {
            for (int byte = 0; byte < 256; ++byte) {
                std::string bytes(size, ' ');
                for (size_t i = 0; i < size; ++i) bytes[i] = "\x7F \x0B\x0Ez["[i % 6];
                if (at < size) bytes[at] = static_cast<char>(byte);
                ASSERT_EQ(AsciiRun(bytes.data(), size, '\r', '\n'), PlainAsciiRun(bytes)) << size << " " << at << " " << byte;
                ASSERT_EQ(AsciiRunPortable(bytes.data(), size, '\r', '\n'), PlainAsciiRun(bytes)) << size << " " << at << " " << byte;
                for (char& plain : bytes) plain = plain < 0x20 && plain >= 0 && &plain != &bytes[at] ? 'a' : plain;
                ASSERT_EQ(JsonPlainRun(bytes.data(), size), PlainJsonRun(bytes)) << size << " " << at << " " << byte;
                ASSERT_EQ(JsonPlainRunPortable(bytes.data(), size), PlainJsonRun(bytes)) << size << " " << at << " " << byte;
            }
        }
    }
}

// Strings of plain bytes with the escapes of line ends and what ends the
// run (another escape, half of a line end, a control byte, one past ASCII),
// their lines short and long about the 16-byte steps and the 64-byte
// blocks: copied in place and to some bytes before, both ways give the same
// bytes, read and made.
TEST(JsonLines, SameBothWaysInPlaceAndBehind) {
    const char* runs[] = {"a", "abcdefghijklmnop", "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!"};
    const char* ends[] = {"\\r", "\\n", "\\t", "\\\\", "\x01", "\xe6", "\\r\\"};
    std::mt19937 random(1221);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        // Every other text of many lines, over several 64-byte blocks.
        unsigned odds = round % 2 ? 20 : 80;
        for (size_t count = random() % (odds / 2); count > 0; --count) {
            unsigned pick = random() % odds;
            text += pick < odds * 2 / 5 ? runs[pick % 3] : pick < odds - 4 ? "\\r\\n" : ends[random() % 7];
        }
        for (size_t gap : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{31}, size_t{32}, size_t{40}, size_t{100}}) {
            std::string quick = std::string(gap, '.') + text, plain = quick;
            size_t quickMade, plainMade;
            size_t quickRead = CopyJsonLines(quick.data() + gap, text.size(), quick.data(), quickMade);
            size_t plainRead = CopyJsonLinesPortable(plain.data() + gap, text.size(), plain.data(), plainMade);
            ASSERT_EQ(quickRead, plainRead) << round << " " << gap;
            ASSERT_EQ(quickMade, plainMade) << round << " " << gap;
            ASSERT_EQ(quick.substr(0, quickMade), plain.substr(0, plainMade)) << round << " " << gap;
        }
    }
}

// Where first stands with second after it, by the plainest loop.
size_t PlainPairRun(const std::string& bytes, char first, char second) {
    for (size_t at = 0; at + 1 < bytes.size(); ++at) {
        if (bytes[at] == first && bytes[at + 1] == second) return at;
    }
    return bytes.size();
}

// A pair, half of one, or the halves the wrong way round, at every place
// about the 16-byte steps and the tail, among bytes of one of its halves.
TEST(PairRun, EveryPlacing) {
    for (size_t size = 0; size <= 40; ++size) {
        for (size_t at = 0; at <= size; ++at) {
            for (const char* put : {"\\u", "u\\", "\\\\", "\\", "u", "\\v"}) {
                for (char around : {'x', 'u', '\\'}) {
                    std::string bytes(size, around);
                    bytes.replace(at, std::string(put).size(), put);
                    bytes.resize(size);
                    size_t plain = PlainPairRun(bytes, '\\', 'u');
                    ASSERT_EQ(PairRun(bytes.data(), size, '\\', 'u'), plain) << size << " " << at << " " << put << around;
                    ASSERT_EQ(PairRunPortable(bytes.data(), size, '\\', 'u'), plain) << size << " " << at << " " << put << around;
                }
            }
        }
    }
}

// The count of set bits as the standard library counts them: each single
// bit, all bits, none, and seeded words of every density.
TEST(BitCount, SameAsTheLibrary) {
    for (unsigned at = 0; at < 64; ++at) ASSERT_EQ(BitCount(uint64_t{1} << at), 1u) << at;
    EXPECT_EQ(BitCount(0), 0u);
    EXPECT_EQ(BitCount(~uint64_t{0}), 64u);
    std::mt19937_64 random(64);
    for (int round = 0; round < 100000; ++round) {
        uint64_t bits = random();
        for (int thin = round % 4; thin > 0; --thin) bits &= random();
        ASSERT_EQ(BitCount(bits), static_cast<unsigned>(std::popcount(bits))) << bits;
    }
}

}  // namespace

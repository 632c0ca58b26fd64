#include "byte_masks.h"

#include <gtest/gtest.h>

#include <random>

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
        }
    }
}

TEST(ByteMask64, BitOfEachPlace) {
    char run[64] = {};
    for (unsigned at = 0; at < 64; ++at) {
        run[at] = '\r';
        EXPECT_EQ(ByteMask64(run, '\r'), uint64_t{1} << at);
        run[at] = 0;
    }
}

}  // namespace

// The one byte shift of mode "1", shared by the applier's copy and tlvkit's
// package writer: what the writer raises, the copy lowers back, for every
// byte value, wrapping at 0xFF.
#include "apply/files/byte_shift.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(ByteShiftTest, RaisingThenLoweringGivesEveryByteBackAndWraps) {
    unsigned char original[256];
    for (int i = 0; i < 256; ++i) original[i] = static_cast<unsigned char>(i);
    unsigned char block[256];
    std::memcpy(block, original, sizeof block);

    shiftBytes(block, sizeof block, ByteShift::Raise);
    EXPECT_EQ(block[0x00], 0x01);
    EXPECT_EQ(block[0xFF], 0x00);
    shiftBytes(block, sizeof block, ByteShift::Lower);
    EXPECT_EQ(std::memcmp(block, original, sizeof block), 0);

    shiftBytes(block, sizeof block, ByteShift::None);
    EXPECT_EQ(std::memcmp(block, original, sizeof block), 0);
}

// What the applier does to a stored file undoes what the writer did, for
// every shift a mode may store with.
TEST(ByteShiftTest, TheReversedShiftUndoesEachShift) {
    for (const ByteShift shift : {ByteShift::None, ByteShift::Raise, ByteShift::Lower}) {
        unsigned char block[256];
        for (int i = 0; i < 256; ++i) block[i] = static_cast<unsigned char>(i);
        shiftBytes(block, sizeof block, shift);
        shiftBytes(block, sizeof block, reversed(shift));
        for (int i = 0; i < 256; ++i) EXPECT_EQ(block[i], i) << "shift " << static_cast<int>(shift);
    }
}

// Every byte value at every place in a word, over lengths that end inside a
// word and starts that are not aligned: each byte moves by one on its own,
// as byte-at-a-time arithmetic says.
TEST(ByteShiftTest, EachByteMovesOnItsOwnWhateverItsPlace) {
    std::vector<unsigned char> values;
    for (int round = 0; round < 10; ++round) {
        for (int i = 0; i < 256; ++i) values.push_back(static_cast<unsigned char>(i * 7 + round));
    }
    for (const std::size_t start : {0, 1, 3, 7}) {
        for (const std::size_t length : {0, 1, 7, 8, 9, 15, 16, 17, 1000, 2300}) {
            for (const ByteShift shift : {ByteShift::Raise, ByteShift::Lower}) {
                SCOPED_TRACE("start " + std::to_string(start) + ", length " + std::to_string(length));
                std::vector<unsigned char> block(values.begin() + start, values.begin() + start + length);
                shiftBytes(block.data(), block.size(), shift);
                for (std::size_t i = 0; i < length; ++i) {
                    const int expected = (values[start + i] + (shift == ByteShift::Raise ? 1 : 255)) % 256;
                    ASSERT_EQ(block[i], expected) << "byte " << i;
                }
            }
        }
    }
}

}  // namespace


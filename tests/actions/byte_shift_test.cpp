// The one byte shift of mode "1", shared by the applier's copy and tlvkit's
// package writer: what the writer raises, the copy lowers back, for every
// byte value, wrapping at 0xFF.
#include "actions/byte_shift.h"

#include <gtest/gtest.h>

#include <cstring>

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

}  // namespace

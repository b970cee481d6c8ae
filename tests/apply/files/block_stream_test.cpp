// The streamed copy of one file, sealed or not: the bytes written are the
// bytes read, shifted; a sealed file's digest is that of the bytes read; a
// failing read or write ends it with its own result and never leaves a
// thread waiting; and a file of more than one block is written by a thread
// other than the one that reads (and hashes) it.
#include "apply/files/block_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/scoped_handles.h"
#include "tests/support/fake_platform.h"

namespace {

constexpr char SOURCE[] = "C:\\package\\big.bin";
constexpr char COPY[] = "C:\\Tolva\\~tlvpatch.4242-1.tmp";
constexpr std::size_t B = COPY_BLOCK_SIZE;

std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 13 + 5) % 253);
    return bytes;
}

std::string lowered(std::string bytes) {
    shiftBytes(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), ByteShift::Lower);
    return bytes;
}

struct Streamed {
    StreamEnd end;
    FileDigest digest;
};

Streamed stream(bool sealed, ByteShift shift) {
    platform::ScopedFile source(platform::openFileForReading(SOURCE));
    platform::ScopedFile copy(platform::createNewFile(COPY));
    EXPECT_TRUE(source && copy);
    CopyBlocks blocks;
    Streamed result{};
    result.end = streamHashed(source.get(), copy.get(), shift, sealed ? &result.digest : nullptr, blocks);
    return result;
}

class BlockStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::reset();
        fake::makeDirectory("C:\\package");
        fake::makeDirectory("C:\\Tolva");
    }
    void TearDown() override {
        EXPECT_EQ(fake::openFileCount(), 0);
        EXPECT_EQ(fake::openHashCount(), 0);
    }
};

TEST_F(BlockStreamTest, EverySizeArrivesShiftedWithTheDigestOfWhatWasRead) {
    const std::size_t sizes[] = {0, 1, B - 1, B, B + 1, 3 * B, 5 * B + 17, 11 * B + 3};
    for (const bool threads : {true, false}) {
        for (const std::size_t size : sizes) {
            SCOPED_TRACE(std::to_string(size) + (threads ? " bytes" : " bytes, no thread to be had"));
            SetUp();
            fake::refuseThreads(!threads);
            const std::string stored = pattern(size);
            fake::writeFile(SOURCE, stored);
            const Streamed sealed = stream(true, ByteShift::Lower);
            ASSERT_EQ(sealed.end, StreamEnd::Copied);
            EXPECT_TRUE(fake::readFile(COPY) == lowered(stored));
            FileDigest expected;
            ASSERT_TRUE(digestOfBytes(stored.data(), stored.size(), expected.digest));
            EXPECT_EQ(sealed.digest.size, size);
            EXPECT_EQ(std::memcmp(sealed.digest.digest, expected.digest, sizeof expected.digest), 0);
        }
    }
}

// Each failure at the first, a middle and the last block, sealed (reader
// and writer on two threads) and not.
TEST_F(BlockStreamTest, AFailingReadOrWriteEndsTheCopyAtAnyBlock) {
    constexpr std::size_t SIZE = 6 * B + 100;
    const std::uint64_t failAfter[] = {0, 2 * B + 7, 6 * B};
    for (const bool sealed : {true, false}) {
        for (const bool reading : {true, false}) {
            for (const std::uint64_t after : failAfter) {
                SCOPED_TRACE(std::string(sealed ? "sealed, " : "unsealed, ") + (reading ? "read" : "write") +
                             " fails after " + std::to_string(after));
                SetUp();
                fake::writeFile(SOURCE, pattern(SIZE));
                if (reading) fake::failReadsAfter(SOURCE, after);
                if (!reading) fake::failWritesAfter(COPY, after);
                EXPECT_EQ(stream(sealed, ByteShift::None).end, StreamEnd::ReadOrWriteFailed);
                EXPECT_LE(fake::readFile(COPY).size(), SIZE);
            }
        }
    }
}

TEST_F(BlockStreamTest, AHashThatCannotStartEndsTheSealedCopyBeforeAnyByte) {
    fake::writeFile(SOURCE, pattern(3 * B));
    fake::failHashing();
    EXPECT_EQ(stream(true, ByteShift::None).end, StreamEnd::HashFailed);
    EXPECT_EQ(fake::readFile(COPY), "");
}

// What makes a sealed copy cost the slower of its hash and its write
// rather than their sum (and a plain one the slower of its read and write).
TEST_F(BlockStreamTest, ALargeFileIsWrittenBesideItsReading) {
    const struct {
        const char* what;
        std::size_t size;
        bool sealed;
        bool beside;
    } cases[] = {
        {"sealed, several blocks", 4 * B + 1, true, true},
        {"sealed, under a block", B - 1, true, false},
        {"unsealed, several blocks", 4 * B + 1, false, true},
        {"unsealed, under a block", B - 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        fake::writeFile(SOURCE, pattern(c.size));
        ASSERT_EQ(stream(c.sealed, ByteShift::None).end, StreamEnd::Copied);
        const auto readers = fake::readingThreads(SOURCE);
        const auto writers = fake::writingThreads(COPY);
        ASSERT_EQ(readers.size(), 1u);
        ASSERT_EQ(writers.size(), 1u);
        EXPECT_EQ(writers.front() != readers.front(), c.beside);
    }
}

}  // namespace

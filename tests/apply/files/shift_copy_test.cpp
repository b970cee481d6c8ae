// The byte-shift copy: its arithmetic, its 1024-byte blocks, what it carries
// over, and that a copy that cannot finish leaves the former file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "apply/stages.h"
#include "apply/files/block_stream.h"
#include "platform/platform.h"
#include "tests/support/copy_as.h"
#include "tests/support/copy_fixture.h"
#include "tests/support/fake_platform.h"
#include "tests/support/long_paths.h"

namespace {

constexpr char SOURCE[] = "C:\\package\\SET\\x86\\a.bin";
constexpr char DESTINATION[] = "C:\\Tolva\\a.dll";
// The copy is written beside the destination under this name first (the
// double's process id is 4242).
constexpr char TEMPORARY[] = "C:\\Tolva\\~tlvpatch.4242.tmp";
// The fixed name of earlier builds.
constexpr char OLD_TEMPORARY[] = "C:\\Tolva\\~tlvpatch.tmp";

std::string shifted(std::string bytes, int step) {
    for (char& byte : bytes) byte = static_cast<char>(static_cast<unsigned char>(byte) + step);
    return bytes;
}

std::string everyByteValue() {
    std::string bytes;
    for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
    return bytes;
}

std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + 3) % 251);
    return bytes;
}

class ShiftCopyTest : public InstallFolderTest {};

TEST_F(ShiftCopyTest, ShiftsEveryByteModulo256) {
    const struct {
        const char* name;
        std::string source;
        std::string expected;
    } cases[] = {
        {"down wraps 0x00", std::string("\x00\x01\xFF", 3), std::string("\xFF\x00\xFE", 3)},
        {"every value down", everyByteValue(), shifted(everyByteValue(), -1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        fake::writeFile(SOURCE, c.source);

        EXPECT_EQ(copyAs("1", SOURCE, DESTINATION), 0);
        EXPECT_EQ(fake::readFile(DESTINATION), c.expected);
        EXPECT_EQ(fake::readFile(SOURCE), c.source);
        EXPECT_FALSE(fake::exists(TEMPORARY));
    }
}

TEST_F(ShiftCopyTest, StreamsThroughOneBlockUntilAReadOfNothing) {
    constexpr std::uint32_t B = COPY_BLOCK_SIZE;
    const struct {
        std::size_t size;
        std::vector<std::uint32_t> writes;
    } cases[] = {
        {0, {}},
        {1, {1}},
        {B - 1, {B - 1}},
        {B, {B}},
        {B + 1, {B, 1}},
        {2 * B, {B, B}},
        {2 * B + 952, {B, B, 952}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        SetUp();
        const std::string source = pattern(c.size);
        fake::writeFile(SOURCE, source);

        EXPECT_EQ(copyAs("1", SOURCE, DESTINATION), 0);
        EXPECT_EQ(fake::writeSizes(TEMPORARY), c.writes);
        // A short block is not the end: only the read that delivers nothing is.
        EXPECT_EQ(fake::readSizes(SOURCE).size(), c.writes.size() + 1);
        EXPECT_EQ(fake::readFile(DESTINATION), shifted(source, -1));
    }
}

TEST_F(ShiftCopyTest, RaisingThenLoweringGivesBackTheFile) {
    const std::string original = everyByteValue() + pattern(5000) + everyByteValue();
    fake::writeFile(SOURCE, original);
    fake::writeFile("C:\\Tolva\\raised.bin", raisedByOne(original));
    ASSERT_EQ(copyAs("1", "C:\\Tolva\\raised.bin", DESTINATION), 0);
    EXPECT_EQ(fake::readFile(DESTINATION), original);
}

TEST_F(ShiftCopyTest, CarriesTheSourcesTimesAndAttributesOver) {
    const platform::FileTimes sourceTimes{1111, 2222, 3333};
    const struct {
        const char* name;
        std::string content;
        std::uint32_t attributes;
        bool destinationExists;
    } cases[] = {
        {"archive", "data", platform::ATTRIBUTE_ARCHIVE, false},
        {"read-only source gives a read-only destination", "data", platform::ATTRIBUTE_READONLY, false},
        {"read-only, hidden, archive", "data",
         platform::ATTRIBUTE_READONLY | platform::ATTRIBUTE_HIDDEN | platform::ATTRIBUTE_ARCHIVE, false},
        {"normal over an existing file", "data", platform::ATTRIBUTE_NORMAL, true},
        {"empty source", "", platform::ATTRIBUTE_READONLY | platform::ATTRIBUTE_ARCHIVE, false},
        {"empty source over an existing file", "", platform::ATTRIBUTE_ARCHIVE, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.destinationExists) fake::writeFile(DESTINATION, "former content, longer than the new one");
        fake::writeFile(SOURCE, shifted(c.content, +1));
        fake::setTimes(SOURCE, sourceTimes);
        fake::setAttributes(SOURCE, c.attributes);

        EXPECT_EQ(copyAs("1", SOURCE, DESTINATION), 0);
        ASSERT_TRUE(fake::exists(DESTINATION));
        EXPECT_EQ(fake::readFile(DESTINATION), c.content);
        EXPECT_EQ(fake::attributes(DESTINATION), c.attributes);
        expectSourceTimes(fake::times(DESTINATION), sourceTimes, c.destinationExists);
        EXPECT_FALSE(fake::exists(TEMPORARY));
    }
}

TEST_F(ShiftCopyTest, AMissingSourceCreatesNothingAtTheDestination) {
    EXPECT_EQ(copyAs("1", SOURCE, DESTINATION), -1);
    EXPECT_FALSE(fake::exists(DESTINATION));
    EXPECT_FALSE(fake::exists(TEMPORARY));
    EXPECT_TRUE(fake::writeSizes(TEMPORARY).empty());
    EXPECT_TRUE(fake::writeSizes(DESTINATION).empty());
}

TEST_F(ShiftCopyTest, TheTemporaryPathMustFitAPath) {
    // The temporary path is the folder, a backslash and 18 characters; where
    // it does not fit, the destination (whose own path fits) is written in place.
    const struct {
        std::size_t folderLength;
        int expected;
    } cases[] = {
        {240, 0},  // temporary path of 259 characters
        {241, 0},  // 260: written in place
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folderLength);
        SetUp();
        const std::string folder = folderOfLength("C:\\Tolva", c.folderLength);
        ASSERT_EQ(folder.size(), c.folderLength);
        fake::makeDirectory(folder);
        const std::string destination = folder + "\\a";
        fake::writeFile(destination, "former");
        fake::writeFile(SOURCE, shifted("new", +1));

        EXPECT_EQ(copyAs("1", SOURCE, destination.c_str()), c.expected);
        EXPECT_EQ(fake::readFile(destination), c.expected == 0 ? "new" : "former");
        EXPECT_FALSE(fake::exists(folder + "\\~tlvpatch.4242.tmp"));
    }
}

TEST_F(ShiftCopyTest, ADoubleByteNameEndingInByte5CIsNotSplitAtThatByte) {
    // "ソ" is 0x83 0x5C in code page 932: its trail byte is not a separator,
    // so the temporary file belongs in C:\Tolva itself.
    fake::setUiLanguage(1041);
    const std::string destination = "C:\\Tolva\\\x83\x5C.dll";
    fake::writeFile(destination, "former");
    fake::writeFile(SOURCE, shifted("new", +1));

    EXPECT_EQ(copyAs("1", SOURCE, destination.c_str()), 0);
    EXPECT_EQ(fake::readFile(destination), "new");
    EXPECT_EQ(fake::writeSizes(TEMPORARY), (std::vector<std::uint32_t>{3}));
}

}  // namespace

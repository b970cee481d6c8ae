// What every copy mode of the table shares: the plain copy of mode "0" and the byte-shift
// copy of mode "1" each write a temporary file of the run's own beside the
// destination and swap it in in one step, so a copy that cannot finish leaves
// the former file as it was.
#include <gtest/gtest.h>

#include <string>

#include "apply/apply_transaction.h"
#include "apply/files/byte_shift.h"
#include "apply/files/copy_modes.h"
#include "apply/files/block_stream.h"
#include "apply/files/temporary_copy.h"
#include "platform/platform.h"
#include "tests/support/copy_as.h"
#include "tests/support/copy_fixture.h"
#include "tests/support/fake_platform.h"

namespace {

constexpr char SOURCE[] = "C:\\package\\SET\\x86\\a.bin";
constexpr char DESTINATION[] = "C:\\Tolva\\a.dll";
// The run's own temporary name, with the double's process id, and the fixed
// name that builds before it used.
constexpr char TEMPORARY[] = "C:\\Tolva\\~tlvpatch.4242.tmp";
constexpr char OLD_TEMPORARY[] = "C:\\Tolva\\~tlvpatch.tmp";

std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + 3) % 251);
    return bytes;
}

// The bytes a package stores for a file of `content` under `mode`: as
// tlvkit's writer makes them, which the mode's copy must undo.
std::string storedFor(const CopyMode& mode, std::string content) {
    shiftBytes(reinterpret_cast<unsigned char*>(content.data()), content.size(), mode.stored);
    return content;
}

// Every mode of the table, by its index.
class CopyModeTest : public InstallFolderTest, public ::testing::WithParamInterface<std::size_t> {
protected:
    static const CopyMode& mode() { return copyModeAt(GetParam()); }
    int copy(const char* destination = DESTINATION) const { return copyWith(mode(), SOURCE, destination); }
    static std::string stored(std::string content) { return storedFor(mode(), std::move(content)); }
    // The whole stage over one entry of this mode, as a run replaces it.
    static ResultCode replaceOneEntry() {
        PatchContext context{};
        copyText(context.moduleDir, "C:\\package");
        copyText(context.platform, "x86");
        copyText(context.productIniPath, "C:\\Windows\\Tolva.ini");
        FileEntry entry{};
        copyText(entry.mode, mode().text);
        copyText(entry.sourceName, "a.bin");
        copyText(entry.destPath, DESTINATION);
        appendFile(context, entry);
        return replaceFiles(context).code;
    }
};

// Every way either copy can fail (the destinations a copy refuses, read-only,
// hidden, system or held open, are one table in copy_safety_test): the former
// destination stays byte for byte, with its attributes and times, and no
// temporary file is left behind.
TEST_P(CopyModeTest, AFailedCopyLeavesTheFormerDestinationAsItWas) {
    // Over three blocks, so that a read or a write can fail part-way.
    const std::string former = pattern(4000);
    const std::size_t sourceSize = 2 * COPY_BLOCK_SIZE + 1000;
    const platform::FileTimes formerTimes{7, 8, 9};
    const struct {
        const char* name;
        void (*arrange)();
    } cases[] = {
        {"read fails part-way",  [] { fake::failReadsAfter(SOURCE, COPY_BLOCK_SIZE + 500); }},
        {"first read fails",  [] { fake::failReadsAfter(SOURCE, 0); }},
        {"write fails part-way",  [] { fake::failWritesAfter(TEMPORARY, COPY_BLOCK_SIZE); }},
        {"first write fails",  [] { fake::failWritesAfter(TEMPORARY, 0); }},
        // Only a copy that goes through the temporary file can be stopped here:
        // a copy straight onto the destination would already have replaced it.
        {"the final move fails",  [] { fake::failMovesOnto(DESTINATION); }},
        {"the final move fails after a read-only source made the copy read-only", 
         [] {
             fake::setAttributes(SOURCE, platform::ATTRIBUTE_READONLY);
             fake::failMovesOnto(DESTINATION);
         }},
        {"source missing",  [] { fake::removeFile(SOURCE); }},
        {"source held open by another process",  [] { fake::holdOpen(SOURCE); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        fake::writeFile(DESTINATION, former);
        fake::setTimes(DESTINATION, formerTimes);
        fake::setAttributes(DESTINATION, platform::ATTRIBUTE_ARCHIVE);
        fake::writeFile(SOURCE, pattern(sourceSize));
        c.arrange();
        const std::uint32_t formerAttributes = fake::attributes(DESTINATION);

        EXPECT_EQ(copy(), -1);
        EXPECT_EQ(fake::readFile(DESTINATION), former);
        EXPECT_EQ(fake::attributes(DESTINATION), formerAttributes);
        EXPECT_TRUE(sameTimes(fake::times(DESTINATION), formerTimes));
        EXPECT_FALSE(fake::exists(TEMPORARY));
        EXPECT_EQ(fake::openFileCount(), 0);
    }
}

TEST_P(CopyModeTest, ATemporaryFileLeftByAKilledRunIsReplaced) {
    fake::writeFile(TEMPORARY, "half a copy from before");
    fake::setAttributes(TEMPORARY, platform::ATTRIBUTE_READONLY);
    fake::writeFile(OLD_TEMPORARY, "half a copy of an earlier build");
    fake::setAttributes(OLD_TEMPORARY, platform::ATTRIBUTE_READONLY);
    fake::writeFile(DESTINATION, "former");
    fake::writeFile(SOURCE, stored("new"));

    EXPECT_EQ(replaceOneEntry(), 0);
    EXPECT_EQ(fake::readFile(DESTINATION), "new");
    EXPECT_FALSE(fake::exists(TEMPORARY));
    EXPECT_FALSE(fake::exists(OLD_TEMPORARY));
}

TEST_P(CopyModeTest, AMissingDestinationFolderIsNotCreated) {
    fake::writeFile(SOURCE, "data");
    EXPECT_EQ(copy("C:\\Tolva\\missing\\a.dll"), -1);
    EXPECT_FALSE(fake::exists("C:\\Tolva\\missing"));
    EXPECT_EQ(fake::readFile(SOURCE), "data");
}

TEST_P(CopyModeTest, ADestinationNamedLikeTheTemporaryFileIsRefusedNotDestroyed) {
    for (const char* destination : {"C:\\Tolva\\~tlvpatch.tmp", "C:\\Tolva\\~TLVPATCH.TMP"}) {
        SCOPED_TRACE(destination);
        SetUp();
        fake::writeFile(destination, "former");
        fake::writeFile(SOURCE, "new");
        EXPECT_EQ(copy(destination), -1);
        EXPECT_EQ(fake::readFile(destination), "former");
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, CopyModeTest, ::testing::Range<std::size_t>(0, copyModeCount()),
                         [](const auto& info) { return std::string("Mode") + copyModeAt(info.param).text; });

}  // namespace

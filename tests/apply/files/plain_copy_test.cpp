// The plain copy of mode "0": what CopyFileA gives (the bytes, the source's
// times and attributes, the refusals), but written beside the destination and
// moved over it in one step, so that a copy that cannot finish leaves the
// former file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "apply/apply_transaction.h"
#include "apply/stages.h"
#include "platform/platform.h"
#include "package/bounded_text.h"
#include "tests/support/copy_as.h"
#include "tests/support/copy_fixture.h"
#include "tests/support/failure_names.h"
#include "tests/support/fake_platform.h"

namespace {

constexpr char SOURCE[] = "C:\\package\\SET\\x86\\a.dll";
constexpr char DESTINATION[] = "C:\\Tolva\\a.dll";
constexpr char TEMPORARY[] = "C:\\Tolva\\~tlvpatch.4242.tmp";  // the double's process id

class PlainCopyTest : public InstallFolderTest {};

TEST_F(PlainCopyTest, CopiesTheBytesTimesAndAttributesOfTheSource) {
    const platform::FileTimes sourceTimes{1111, 2222, 3333};
    const struct {
        const char* name;
        std::string content;
        std::uint32_t attributes;
        bool destinationExists;
    } cases[] = {
        {"a new file", std::string("new\0\xff", 5), platform::ATTRIBUTE_ARCHIVE, false},
        {"over a longer file", "new", platform::ATTRIBUTE_ARCHIVE, true},
        {"a read-only source gives a read-only destination", "new", platform::ATTRIBUTE_READONLY, true},
        {"an empty source", "", platform::ATTRIBUTE_NORMAL, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.destinationExists) fake::writeFile(DESTINATION, "former content, longer than the new one");
        fake::writeFile(SOURCE, c.content);
        fake::setTimes(SOURCE, sourceTimes);
        fake::setAttributes(SOURCE, c.attributes);

        EXPECT_EQ(copyAs("0", SOURCE, DESTINATION), 0);
        EXPECT_EQ(fake::readFile(DESTINATION), c.content);
        EXPECT_EQ(fake::attributes(DESTINATION), c.attributes);
        expectSourceTimes(fake::times(DESTINATION), sourceTimes, c.destinationExists);
        EXPECT_EQ(fake::readFile(SOURCE), c.content);
        EXPECT_FALSE(fake::exists(TEMPORARY));
    }
}

// File replacement takes mode "0" through this copy: an entry whose final
// move fails is not replaced, and the stage names it.
TEST_F(PlainCopyTest, ModeZeroEntriesAreReplacedInOneStep) {
    PatchContext context{};
    copyText(context.moduleDir, "C:\\package");
    copyText(context.platform, "x86");
    copyText(context.productIniPath, "C:\\Windows\\Tolva.ini");
    FileEntry entry{};
    copyText(entry.mode, "0");
    copyText(entry.sourceName, "a.dll");
    copyText(entry.destPath, DESTINATION);
    appendFile(context, entry);
    fake::writeFile(SOURCE, "new");
    fake::writeFile(DESTINATION, "former");
    fake::failMovesOnto(DESTINATION);

    const Failure failure = replaceFiles(context);
    EXPECT_EQ(failure.code, 20);
    EXPECT_STREQ(failedFileOf(failure), DESTINATION);
    EXPECT_EQ(fake::readFile(DESTINATION), "former");
    EXPECT_FALSE(fake::exists(TEMPORARY));
}

}  // namespace

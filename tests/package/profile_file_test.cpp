// INI files read once, whole, through one handle: the limit, a file another
// process holds, and a description too large to be ours refused by the loader.
#include <gtest/gtest.h>

#include <string>

#include "package/load_settings.h"
#include "package/profile_file.h"
#include "tests/support/fake_platform.h"
#include "tests/support/load_result.h"
#include "tests/support/package_fixture.h"

namespace {

constexpr char FILE_PATH[] = "C:\\data\\file.ini";

TEST(ProfileFileTest, ReadsWholeUpToTheLimitAndSaysWhyNot) {
    const struct {
        const char* why;
        std::string content;
        std::uint32_t limit;
        bool held;
        WholeRead expected;
    } cases[] = {
        {"empty", "", 4, false, WholeRead::Read},
        {"at the limit", "abcd", 4, false, WholeRead::Read},
        {"one byte past it", "abcde", 4, false, WholeRead::TooLarge},
        {"past it by more than a block", std::string((128u << 10) + 1, 'x'), 128u << 10, false, WholeRead::TooLarge},
        {"larger than a block, within the limit", std::string((128u << 10) + 1, 'x'), 1u << 20, false, WholeRead::Read},
        {"held by another process", "abcd", 4, true, WholeRead::InUse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        fake::reset();
        fake::writeFile(FILE_PATH, c.content);
        if (c.held) fake::holdOpen(FILE_PATH);
        std::string bytes = "left from before";
        EXPECT_EQ(readWholeFile(FILE_PATH, c.limit, &bytes), c.expected);
        EXPECT_EQ(bytes, c.expected == WholeRead::Read ? c.content : std::string());
        EXPECT_EQ(fake::readOpens(FILE_PATH), 1);
        EXPECT_EQ(fake::openFileCount(), 0);
    }
    fake::reset();
    std::string bytes;
    EXPECT_EQ(readWholeFile("C:\\data\\missing.ini", 4, &bytes), WholeRead::Refused);
}

// Values come from the bytes by the profile calls' rules: blanks and one
// pair of quotes go, names compare without case, the first key wins.
TEST(ProfileFileTest, ValuesComeFromTheBytesAsTheProfileCallsReadThem) {
    const ProfileFile profile = profileOf("[Install]\r\nkey =  \"quoted\" \r\nKEY=second\r\n");
    std::string value;
    ASSERT_TRUE(profile.index.find("INSTALL", "Key", &value));
    EXPECT_EQ(value, "quoted");
}

// Too large to be a description of ours: refused (exit 5), not held.
TEST(ProfileFileTest, ADescriptionPastTheLimitIsRefused) {
    fake::reset();
    writePatchDescription(samplePatch());
    fake::writeFile("C:\\package\\tlvIni.ini",
                    fake::readFile("C:\\package\\tlvIni.ini") + ";" + std::string(PROFILE_SIZE_LIMIT, ' '));
    PatchContext context{};
    try {
        loadPatchDescription(context);
        ADD_FAILURE() << "loaded";
    } catch (const LoadFault& fault) {
        EXPECT_EQ(fault.reason, LoadReason::DescriptionTooLarge);
        EXPECT_EQ(resultOf(fault), RESULT_SETTINGS_UNREADABLE);
    }
}

}  // namespace

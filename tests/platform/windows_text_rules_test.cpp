// Windows' rules for ANSI text, as the host platform and the test double both
// follow them: double-byte characters of code page 932 are never split.
#include "platform/windows_text_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr bool CP932 = true;
constexpr bool CP1252 = false;

// "C:\表\a.exe": 表 is 0x95 0x5C, its trail byte a backslash.
const std::string JAPANESE_PATH = "C:\\\x95\x5C\\a.exe";

TEST(WindowsTextRulesTest, CutsTextAtACharacterBoundaryUnder932Only) {
    const struct {
        const char* name;
        std::string text;
        std::size_t size;
        bool cp932;
        std::string expected;
    } cases[] = {
        {"fits", "abc", 4, CP932, "abc"},
        {"cut between characters", JAPANESE_PATH, 4, CP932, "C:\\"},
        {"cut after the character", JAPANESE_PATH, 6, CP932, "C:\\\x95\x5C"},
        {"cut inside the character drops it whole", JAPANESE_PATH, 5, CP932, "C:\\"},
        {"single-byte code page cuts at the byte", JAPANESE_PATH, 5, CP1252, "C:\\\x95"},
        {"a lead byte at the end is one character", "ab\x95", 4, CP932, "ab\x95"},
        {"room for the NUL only", "abc", 1, CP932, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string buffer(c.size + 4, '#');
        EXPECT_EQ(windows_text::copyCut(c.text, buffer.data(), c.size, c.cp932), c.expected.size());
        EXPECT_EQ(std::string(buffer.c_str()), c.expected);
        EXPECT_EQ(buffer.substr(c.size), "####");
    }
}

TEST(WindowsTextRulesTest, ModuleFileNameReportsTheSizeWhenItCuts) {
    char buffer[16];
    EXPECT_EQ(windows_text::moduleFileNameResult(JAPANESE_PATH, buffer, sizeof buffer, CP932), JAPANESE_PATH.size());
    EXPECT_EQ(std::string(buffer), JAPANESE_PATH);
    // Cut inside 表: four bytes are copied, yet the result still says "cut".
    EXPECT_EQ(windows_text::moduleFileNameResult(JAPANESE_PATH, buffer, 5, CP932), 5u);
    EXPECT_STREQ(buffer, "C:\\");
    EXPECT_EQ(windows_text::moduleFileNameResult("", buffer, sizeof buffer, CP932), 0u);
}

TEST(WindowsTextRulesTest, WindowsDirectoryCopiesWholeOrNothing) {
    char buffer[16];
    std::strcpy(buffer, "kept");
    EXPECT_EQ(windows_text::windowsDirectoryResult("C:\\Windows", buffer, 10), 11u) << "the size needed";
    EXPECT_STREQ(buffer, "kept");
    EXPECT_EQ(windows_text::windowsDirectoryResult("C:\\Windows", buffer, 11), 10u);
    EXPECT_STREQ(buffer, "C:\\Windows");
}

TEST(WindowsTextRulesTest, MessageTableHasBothLanguagesOfEachMessage) {
    EXPECT_STREQ(windows_text::messageText(14, false), "Parameter is invalid.");
    EXPECT_STREQ(windows_text::messageText(14, true), "引数が不正です。");
    EXPECT_EQ(windows_text::messageText(5, false), nullptr);
    EXPECT_EQ(windows_text::messageText(5, true), nullptr);
}

}  // namespace

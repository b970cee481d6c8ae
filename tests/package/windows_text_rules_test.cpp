// Windows' rules for ANSI text, as the host platform and the test double both
// follow them: double-byte characters of code page 932 are never split.
#include "package/windows_text_rules.h"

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

// Names compare as Windows compares them: by code point through the upcase
// table, never by bytes, so a trail byte is no letter.
TEST(WindowsTextRulesTest, ComparesAnsiNamesAsWindowsDoes) {
    const struct {
        const char* name;
        std::string left;
        std::string right;
        bool cp932;
        bool same;
    } cases[] = {
        {"ASCII letters fold", "TOLVA.INI", "tolva.ini", CP932, true},
        {"other ASCII does not", "a[1]", "a{1}", CP932, false},
        // ア is 0x83 0x41 and ヂ 0x83 0x61: their trail bytes are 'A' and 'a'.
        {"katakana whose trail bytes differ in ASCII case", "\x83\x41.txt", "\x83\x61.txt", CP932, false},
        {"the same katakana in another case of the rest", "\x83\x41.TXT", "\x83\x41.txt", CP932, true},
        {"1252: E acute", "\xC9.txt", "\xE9.txt", CP1252, true},
        {"1252: S caron, from the 0x80 row", "\x8A.txt", "\x9A.txt", CP1252, true},
        {"1252: y diaeresis", "\x9F", "\xFF", CP1252, true},
        {"1252: the same bytes are no letters in 932", "\xC9.txt", "\xE9.txt", CP932, false},
        {"different lengths", "a", "aa", CP1252, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(windows_text::sameAnsiName(c.left, c.right, c.cp932), c.same) << c.name;
    }
}

TEST(WindowsTextRulesTest, UpcaseFoldsTheLettersOutsideAscii) {
    const struct {
        const char* name;
        std::u32string left;
        std::u32string right;
        bool same;
    } cases[] = {
        {"Greek", U"Δ.txt", U"δ.txt", true},
        {"Greek omega", U"Ω", U"ω", true},
        {"Greek final sigma", U"ς", U"Σ", true},
        {"Cyrillic", U"Д", U"д", true},
        {"Cyrillic io", U"Ё", U"ё", true},
        {"fullwidth Latin", U"Ａ", U"ａ", true},
        {"Roman numerals", U"Ⅻ", U"ⅻ", true},
        {"Latin Extended-A", U"Ł", U"ł", true},
        {"sharp s is not SS", U"ß", U"SS", false},
        {"fullwidth is not ASCII", U"Ａ", U"A", false},
        {"wave dash and fullwidth tilde stay apart", U"〜", U"～", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(windows_text::foldedName(c.left) == windows_text::foldedName(c.right), c.same) << c.name;
    }
}

// What lets the core compare with ASCII names without a code page table: only
// ASCII letters fold to ASCII, and a folded letter folds no further.
TEST(WindowsTextRulesTest, UpcaseKeepsAsciiApartAndIsStable) {
    for (char32_t code = 0; code < 0x10000; ++code) {
        const char32_t upper = windows_text::upcase(code);
        ASSERT_EQ(upper < 0x80, code < 0x80) << std::hex << static_cast<unsigned long>(code);
        ASSERT_EQ(windows_text::upcase(upper), upper) << std::hex << static_cast<unsigned long>(code);
    }
}

}  // namespace

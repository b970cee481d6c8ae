// Destination and source names of FILE lines through the loader: only names
// below the installation (or the package's platform folder) load; a line that
// could reach elsewhere fails the load with 2 before anything is touched.
#include <gtest/gtest.h>

#include <string>

#include "package/load_settings.h"
#include "package/relative_path.h"
#include "tests/support/cp932.h"
#include "tests/support/fake_platform.h"
#include "tests/support/ini_builder.h"
#include "tests/support/load_result.h"

namespace {

constexpr char DESCRIPTION[] = "C:\\package\\tlvIni.ini";
constexpr std::uint16_t JAPANESE = 1041;

IniLine install(const std::string& key, const std::string& value) { return {"INSTALL", key, value}; }

class RelativePathTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::reset();
        fake::setUiLanguage(JAPANESE);  // CP932: double-byte names are walked whole
    }

    int load(const std::string& fileLine) {
        fake::writeFile(DESCRIPTION, buildIni({install("TARGET", "0"), install("FILES", "1"),
                                               install("FILE1", fileLine)}));
        context = PatchContext{};
        return loadDescriptionResult(context);
    }

    PatchContext context{};
};

struct NameCase {
    const char* label;
    std::string name;
    RelativePathFault fault;
};

// 表 and ソ end in the byte 0x5C, the backslash.
const std::string HYOU = toCp932("表");
const std::string SO = toCp932("ソ");

const NameCase NAME_CASES[] = {
    {"plain name", "a.dll", RelativePathFault::None},
    {"sub-folders", "bin\\plugins\\a.dll", RelativePathFault::None},
    {"forward slash", "bin/a.dll", RelativePathFault::None},
    {"leading blank", " a.dll", RelativePathFault::None},
    {"dots inside a name", "a..b.dll", RelativePathFault::None},
    {"device-like but longer", "CONSOLE.dll", RelativePathFault::None},
    {"COM10 is no device", "COM10.txt", RelativePathFault::None},
    {"CONIN without its dollar", "CONIN.txt", RelativePathFault::None},
    {"a blank inside a longer name", "NUL X.txt", RelativePathFault::None},
    {"CP932 trail 0x5C ends a name", HYOU + "\\" + SO, RelativePathFault::None},
    {"CP932 trail 0x5C ends a folder", SO + "\\a.dll", RelativePathFault::None},
    {"CP932 trail 0x5C before a dot", HYOU + ".txt", RelativePathFault::None},
    {"parent", "..\\escape.dll", RelativePathFault::DotName},
    {"parent inside", "bin\\..\\..\\escape.dll", RelativePathFault::DotName},
    {"current folder", ".\\a.dll", RelativePathFault::DotName},
    {"parent at the end", "bin\\..", RelativePathFault::DotName},
    {"drive", "C:\\escape.dll", RelativePathFault::Colon},
    {"drive-relative", "C:escape.dll", RelativePathFault::Colon},
    {"stream", "a.dll:hidden", RelativePathFault::Colon},
    {"leading backslash", "\\escape.dll", RelativePathFault::LeadingSeparator},
    {"leading slash", "/escape.dll", RelativePathFault::LeadingSeparator},
    {"network path", "\\\\server\\share\\a.dll", RelativePathFault::LeadingSeparator},
    {"two separators", "bin\\\\a.dll", RelativePathFault::EmptyName},
    {"separator at the end", "bin\\", RelativePathFault::EmptyName},
    {"mixed separators together", "bin/\\a.dll", RelativePathFault::EmptyName},
    {"CON", "CON", RelativePathFault::DeviceName},
    {"nul with an extension", "nul.dat", RelativePathFault::DeviceName},
    {"Aux in a folder", "bin\\Aux.dll", RelativePathFault::DeviceName},
    {"device as a folder", "prn\\a.dll", RelativePathFault::DeviceName},
    {"COM1 with an extension", "COM1.txt", RelativePathFault::DeviceName},
    {"lpt9", "lpt9", RelativePathFault::DeviceName},
    {"COM0", "COM0.txt", RelativePathFault::DeviceName},
    {"lpt0", "lpt0", RelativePathFault::DeviceName},
    {"blank before the extension", "NUL .txt", RelativePathFault::DeviceName},
    {"blanks before the extension", "bin\\CON  .log", RelativePathFault::DeviceName},
    {"COM superscript one", "COM\xB9", RelativePathFault::DeviceName},
    {"LPT superscript two", "LPT\xB2.txt", RelativePathFault::DeviceName},
    {"COM superscript three", "com\xB3.dat", RelativePathFault::DeviceName},
    {"console input", "CONIN$", RelativePathFault::DeviceName},
    {"console output with an extension", "conout$.txt", RelativePathFault::DeviceName},
    {"trailing dot", "a.dll.", RelativePathFault::TrailingDotOrBlank},
    {"trailing blank", "a.dll ", RelativePathFault::TrailingDotOrBlank},
    {"folder with a trailing dot", "bin.\\a.dll", RelativePathFault::TrailingDotOrBlank},
    {"CP932 name with a trailing dot", HYOU + ".", RelativePathFault::TrailingDotOrBlank},
};

TEST_F(RelativePathTest, TheRuleJudgesEachName) {
    for (const NameCase& c : NAME_CASES) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(checkRelativePath(c.name.c_str()), c.fault) << describeRelativePathFault(c.fault);
    }
    EXPECT_EQ(checkRelativePath(""), RelativePathFault::Empty);
}

TEST_F(RelativePathTest, DestinationsLoadOnlyWhenTheRuleAllowsThem) {
    for (const NameCase& c : NAME_CASES) {
        SCOPED_TRACE(c.label);
        const bool usable = c.fault == RelativePathFault::None;
        EXPECT_EQ(load("0,a.dll," + c.name), usable ? 0 : 2);
        ASSERT_EQ(context.files.size(), usable ? 1u : 0u);
        if (usable) {
            EXPECT_EQ(std::string(context.files[0].destPath), c.name);
        }
    }
}

TEST_F(RelativePathTest, SourcesLoadOnlyWhenTheRuleAllowsThem) {
    for (const NameCase& c : NAME_CASES) {
        SCOPED_TRACE(c.label);
        const bool usable = c.fault == RelativePathFault::None;
        EXPECT_EQ(load("1," + c.name + ",a.dll"), usable ? 0 : 2);
        ASSERT_EQ(context.files.size(), usable ? 1u : 0u);
        if (usable) {
            EXPECT_EQ(std::string(context.files[0].sourceName), c.name);
        }
    }
}

TEST_F(RelativePathTest, TheTrailByteIsNoSeparatorOnlyWhenWalkedByCharacter) {
    // In a single-byte code page the same bytes end in a separator.
    fake::setUiLanguage(1033);
    EXPECT_EQ(checkRelativePath(SO.c_str()), RelativePathFault::EmptyName);
    EXPECT_EQ(load("0,a.dll," + SO), 2);
}

TEST_F(RelativePathTest, AFaultyLineAfterGoodOnesKeepsOnlyThoseBeforeIt) {
    fake::writeFile(DESCRIPTION, buildIni({install("TARGET", "0"), install("FILES", "3"),
                                           install("FILE1", "0,a.dll,a.dll"),
                                           install("FILE2", "0,b.dll,..\\b.dll"),
                                           install("FILE3", "0,c.dll,c.dll")}));
    EXPECT_THROW(loadPatchDescription(context), LoadFault);
    ASSERT_EQ(context.files.size(), 1u);
    EXPECT_STREQ(context.files[0].destPath, "a.dll");
}

// Found at load, before any file is replaced, not at its turn in the copy.
TEST_F(RelativePathTest, ADestinationNamedLikeTheTemporaryFileFailsTheLoad) {
    EXPECT_EQ(load("0,a.dll,bin\\~tlvpatch.77.tmp"), 2);
    EXPECT_TRUE(context.files.empty());
}

// A count that is present must be read; only an absent one means an empty list.
TEST_F(RelativePathTest, ADamagedCountFailsTheLoad) {
    const struct {
        const char* label;
        IniLine files;
        IniLine registries;
        int result;
    } cases[] = {
        {"both absent", install("COMMENT", "x"), install("COMMENT2", "x"), 0},
        {"FILES fails its check", {"INSTALL", "FILES", encodeWithWrongCheck("1"), true}, install("COMMENT", "x"), 2},
        {"FILES stored plain", {"INSTALL", "FILES", "1", true}, install("COMMENT", "x"), 2},
        {"FILES stored empty", {"INSTALL", "FILES", "", true}, install("COMMENT", "x"), 2},
        {"FILES does not fit", install("FILES", std::string(260, '1')), install("COMMENT", "x"), 2},
        {"REGISTRIES fails its check", install("COMMENT", "x"),
         {"INSTALL", "REGISTRIES", encodeWithWrongCheck("1"), true}, 2},
        {"REGISTRIES does not fit", install("COMMENT", "x"), install("REGISTRIES", std::string(300, '0')), 2},
        {"both 0", install("FILES", "0"), install("REGISTRIES", "0"), 0},
        {"FILES with a sign", install("FILES", "+1"), install("COMMENT", "x"), 2},
        {"FILES with a blank", install("FILES", " 1"), install("COMMENT", "x"), 2},
        {"FILES past 32 bits", install("FILES", "2147483648"), install("COMMENT", "x"), 2},
        {"REGISTRIES -1", install("COMMENT", "x"), install("REGISTRIES", "-1"), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fake::reset();
        fake::writeFile(DESCRIPTION, buildIni({install("TARGET", "0"), c.files, c.registries}));
        context = PatchContext{};
        EXPECT_EQ(loadDescriptionResult(context), c.result);
        EXPECT_EQ(context.fileCount, 0);
        EXPECT_TRUE(context.files.empty());
    }
}

}  // namespace

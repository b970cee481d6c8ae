// Runs under Wine as an ordinary user that an elevated applier must survive:
// a package that points outside the installation, a damaged list count,
// destinations that the mode's own Windows call refuses, things left or
// planted at temporary names, and a destination at the longest path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/harness/applier_test.h"
#include "tests/e2e/harness/dos_attributes.h"
#include "tests/e2e/harness/file_bytes.h"
#include "tests/e2e/harness/sample_patch.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr char PLATFORM[] = "x86";

class SafetyTest : public ApplierTest {
protected:
    void SetUp() override {
        ApplierTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        installDir = makeInstallDir();
        writeInstallationRecord("Tolva.ini", with(sampleRecord(), "DIR", installDir));
    }

    fs::path installed(const std::string& relative) const { return prefix().unixPath(installDir + "\\" + relative); }

    // A description of one FILE line; its source stored for the mode.
    void describeOneFile(const std::string& mode, const std::string& source, const std::string& destination,
                         const std::string& bytes) {
        package.writeSource(PLATFORM, source, mode == "1" ? raisedByOne(bytes) : bytes);
        IniValues description = with(samplePatch(), "FILES", "1");
        package.writeDescription(with(description, "FILE1", mode + "," + source + "," + destination));
    }

    std::string recordedLevel() const {
        return readDecodedValue(windowsFile("Tolva.ini"), "LICENSE", "PTNO").value_or("<missing>");
    }

    std::string installDir;
};

// ---------------------------------------------------------------------------
// A FILE line that reaches outside its folder fails the load (exit 5) before
// anything is touched.

TEST_F(SafetyTest, EscapingDestinationsEndWith5AndNothingOutsideTheInstallationExists) {
    const fs::path besideInstallation = prefix().unixPath("C:\\installs\\escape.dll");
    const fs::path driveRoot = prefix().unixPath("C:\\escape.dll");
    for (const std::string destination : {"..\\escape.dll", "bin\\..\\..\\escape.dll", "C:\\escape.dll"}) {
        SCOPED_TRACE(destination);
        fs::remove(besideInstallation);
        fs::remove(driveRoot);
        describeOneFile("0", "escape.dll", destination, "planted");

        EXPECT_EQ(runWithoutBox(ENGLISH_US, "/Silent"), 5);
        EXPECT_FALSE(fs::exists(besideInstallation));
        EXPECT_FALSE(fs::exists(driveRoot));
        EXPECT_TRUE(fs::is_empty(prefix().unixPath(installDir)));
        EXPECT_EQ(recordedLevel(), "2");
    }
}

TEST_F(SafetyTest, AnEscapingSourceEndsWith5AndCopiesNothing) {
    package.writeDescription(with(with(samplePatch(), "FILES", "1"), "FILE1", "0,..\\..\\tlvIni.ini,stolen.ini"));
    EXPECT_EQ(runWithoutBox(ENGLISH_US, "/Silent"), 5);
    EXPECT_FALSE(fs::exists(installed("stolen.ini")));
    EXPECT_EQ(recordedLevel(), "2");
}

// A count that fails its check is a damaged package, not an empty list: the
// run must not record a level it did not apply.
TEST_F(SafetyTest, ADamagedFilesValueEndsWith5) {
    package.writeSource(PLATFORM, "a.dll", "new a.dll");
    package.writeDescription(with(without(samplePatch(), "FILES"), "FILE1", "0,a.dll,a.dll"));
    writeBytes(installed("a.dll"), "old a.dll");
    std::ofstream(package.descriptionFile(), std::ios::binary | std::ios::app) << "FILES=zz\r\n";

    EXPECT_EQ(runWithoutBox(ENGLISH_US, "/Silent"), 5);
    EXPECT_EQ(readBytes(installed("a.dll")), std::optional<std::string>("old a.dll"));
    EXPECT_EQ(recordedLevel(), "2");
}

// ---------------------------------------------------------------------------
// Mode "1" writes as CreateFileA(CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL) does,
// which Windows refuses for hidden and system files; mode "0" as CopyFileA,
// which overwrites through the same rule. Wine would replace them all.

struct AttributeCase {
    std::string name;
    std::string mode;
    unsigned attributes;  // FILE_ATTRIBUTE_HIDDEN 2, FILE_ATTRIBUTE_SYSTEM 4
    int exitCode;
};

void PrintTo(const AttributeCase& row, std::ostream* out) { *out << row.name; }

class AttributeRefusal : public SafetyTest, public ::testing::WithParamInterface<AttributeCase> {};

TEST_P(AttributeRefusal, ARefusedDestinationEndsWith2AndStaysWhole) {
    const AttributeCase& row = GetParam();
    describeOneFile(row.mode, "a.dll", "a.dll", "new a.dll");
    writeBytes(installed("a.dll"), "old a.dll");
    setDosAttributes(installed("a.dll"), row.attributes);
    if (HasFatalFailure()) return;

    EXPECT_EQ(runWithoutBox(ENGLISH_US, "/Silent"), row.exitCode);
    EXPECT_EQ(readBytes(installed("a.dll")),
              std::optional<std::string>(row.exitCode == 0 ? "new a.dll" : "old a.dll"));
    EXPECT_EQ(recordedLevel(), row.exitCode == 0 ? "3" : "2");
}

INSTANTIATE_TEST_SUITE_P(Rows, AttributeRefusal,
                         ::testing::Values(AttributeCase{"Mode1Hidden", "1", 2, 2},
                                           AttributeCase{"Mode1System", "1", 4, 2},
                                           AttributeCase{"Mode0Hidden", "0", 2, 2},
                                           AttributeCase{"Mode0System", "0", 4, 2}),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Temporary names: earlier builds wrote every copy under ~tlvpatch.tmp.

TEST_F(SafetyTest, AFolderAtTheOldTemporaryNameAndAFileLeftByAKilledRunDoNotStopAPatch) {
    IniValues description = with(samplePatch(), "FILES", "2");
    package.writeSource(PLATFORM, "a.dll", "new a.dll");
    package.writeSource(PLATFORM, "b.dll", raisedByOne("new b.dll"));
    description = with(description, "FILE1", "0,a.dll,a.dll");
    description = with(description, "FILE2", "1,b.dll,sub\\b.dll");
    package.writeDescription(description);
    writeBytes(installed("a.dll"), "old a.dll");
    writeBytes(installed("sub\\b.dll"), "old b.dll");
    fs::create_directories(installed("~tlvpatch.tmp"));
    writeBytes(installed("~tlvpatch.tmp\\inside.txt"), "kept");
    writeBytes(installed("sub\\~tlvpatch.tmp"), "half a copy of a killed run");
    fs::permissions(installed("sub\\~tlvpatch.tmp"), fs::perms::owner_write, fs::perm_options::remove);

    EXPECT_EQ(runWithoutBox(ENGLISH_US, "/Silent"), 0);
    EXPECT_EQ(readBytes(installed("a.dll")), std::optional<std::string>("new a.dll"));
    EXPECT_EQ(readBytes(installed("sub\\b.dll")), std::optional<std::string>("new b.dll"));
    EXPECT_EQ(readBytes(installed("~tlvpatch.tmp\\inside.txt")), std::optional<std::string>("kept"));
    EXPECT_FALSE(fs::exists(installed("sub\\~tlvpatch.tmp")));
    EXPECT_EQ(recordedLevel(), "3");
}

// The destination's own path fits (259 characters) though no temporary name
// fits beside it: it is replaced, in place.
TEST_F(SafetyTest, ADestinationOf259CharactersInADeepFolderIsReplaced) {
    // A folder of 248 characters and names of 10: no temporary name
    // ("~tlvpatch.<process id>.tmp", 15 characters or more) fits beside them.
    const std::size_t folderLength = 248 - installDir.size() - 1;
    std::string folder;
    while (folder.size() < folderLength) {
        if (!folder.empty()) folder += "\\";
        folder += std::string(std::min<std::size_t>(30, folderLength - folder.size()), 'f');
    }
    const std::string relative = folder + "\\";
    const std::string shifted = relative + "shifted.1x";
    ASSERT_EQ(installDir.size() + 1 + shifted.size(), 259u);
    const std::string plain = relative + "plain.dl0x";
    fs::create_directories(installed(folder));
    writeBytes(installed(shifted), "old shifted");
    writeBytes(installed(plain), "old plain");
    package.writeSource(PLATFORM, "s.bin", raisedByOne("new shifted"));
    package.writeSource(PLATFORM, "p.bin", "new plain");
    IniValues description = with(samplePatch(), "FILES", "2");
    description = with(description, "FILE1", "1,s.bin," + shifted);
    description = with(description, "FILE2", "0,p.bin," + plain);
    package.writeDescription(description);

    EXPECT_EQ(runWithoutBox(ENGLISH_US, "/Silent"), 0);
    EXPECT_EQ(readBytes(installed(shifted)), std::optional<std::string>("new shifted"));
    EXPECT_EQ(readBytes(installed(plain)), std::optional<std::string>("new plain"));
    EXPECT_EQ(recordedLevel(), "3");
}

}  // namespace
}  // namespace e2e

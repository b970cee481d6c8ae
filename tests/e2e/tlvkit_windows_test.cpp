// The Windows tlvkit.exe of the build under test, run under Wine with a
// Japanese and with an English interface: Japanese text given on its command
// line arrives whole whatever the interface's code page, its terminal output
// is UTF-8, and what it stores is code page 932.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "package/value_codec.h"
#include "tests/e2e/harness/applier_test.h"
#include "tests/e2e/harness/e2e_setup.h"
#include "tests/e2e/harness/encoded_ini.h"
#include "tests/e2e/harness/expected_messages.h"
#include "tests/e2e/harness/file_bytes.h"
#include "tests/e2e/harness/held_file.h"
#include "tests/e2e/harness/package_seal.h"
#include "tests/e2e/harness/sample_patch.h"
#include "tests/e2e/harness/wine_prefix.h"
#include "tests/support/sample_package.h"
#include "tests/e2e/harness/wine_registry.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

constexpr int KIT_TIMEOUT_MS = 60000;

// A text with a character whose trail byte is 0x5C ("ソ" is 0x83 0x5C).
const std::string JAPANESE_TEXT = "修正パッチ３ソフト";
// Its stored form, as the native tlvkit encodes it.
const std::string JAPANESE_STORED = "2pmK6*t%3w$wK%QZQ2*mQtw2Z6mtQ3^3RpR$pp";

struct KitRun {
    int exitCode = -1;
    std::string out;
};

class WindowsKit : public ApplierTest, public ::testing::WithParamInterface<UiLanguage> {
protected:
    KitRun kit(const std::vector<std::string>& args) {
        ChildProcess process = prefix().start(std::string(TOOLS_FOLDER) + "\\" + KIT_PROGRAM, args, GetParam(),
                                              package.unixDir, true);
        const auto exitCode = process.waitForExit(KIT_TIMEOUT_MS);
        if (!exitCode) {
            process.kill();
            ADD_FAILURE() << "tlvkit.exe did not end within " << KIT_TIMEOUT_MS << " ms";
            return {};
        }
        return {*exitCode, process.output()};
    }
};

// A line of terminal output: Windows' text mode ends it with CR LF.
std::string line(const std::string& text) { return text + "\r\n"; }

TEST_P(WindowsKit, EncodesAndDecodesJapaneseText) {
    const KitRun number = kit({"encode", "12"});
    EXPECT_EQ(number.exitCode, 0);
    EXPECT_EQ(number.out, line("8Z*%ZK"));

    const KitRun encoded = kit({"encode", JAPANESE_TEXT});
    EXPECT_EQ(encoded.exitCode, 0);
    EXPECT_EQ(encoded.out, line(JAPANESE_STORED));
    EXPECT_EQ(encodeValue(cp932(JAPANESE_TEXT)), JAPANESE_STORED) << "the applier's codec stores the same";

    const KitRun decoded = kit({"decode", JAPANESE_STORED});
    EXPECT_EQ(decoded.exitCode, 0);
    EXPECT_EQ(decoded.out, line(JAPANESE_TEXT));

    // One character changed: the check character no longer fits.
    std::string broken = JAPANESE_STORED;
    broken[3] = broken[3] == 'Z' ? 'K' : 'Z';
    const KitRun refused = kit({"decode", broken});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_EQ(refused.out.find(JAPANESE_TEXT), std::string::npos) << refused.out;
}

TEST_P(WindowsKit, WritesAndShowsARecordWithAJapaneseFolder) {
    const std::string folder = "C:\\" + JAPANESE_TEXT;
    const std::string record = package.windowsDir + "\\Tolva.ini";
    const KitRun made = kit({"record", record, "--version", "65", "--dir", folder, "--sp", "1", "--pt", "2"});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    EXPECT_EQ(readDecodedValue(prefix().unixPath(record), "LICENSE", "DIR"), cp932(folder))
        << "the record stores code page 932";
    EXPECT_EQ(readDecodedValue(prefix().unixPath(record), "LICENSE", "PTNO"), "2");

    const KitRun shown = kit({"show", record});
    EXPECT_EQ(shown.exitCode, 0) << shown.out;
    EXPECT_NE(shown.out.find(line("[LICENSE]")), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find(line("     4  PTNO    = 2")), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find(line("     5  DIR     = " + folder)), std::string::npos) << shown.out;
}

// On the machine itself, tlvkit.exe reads the registry as the applier does
// and runs the applier's own registry and record stages over a machine that
// writes nothing: it foresees a missing value (6) and a record it cannot
// write (7), and changes neither.
TEST_P(WindowsKit, CheckOnTheMachineForeseesTheRegistryStageAndTheRecord) {
    const UiLanguage& language = GetParam();
    const std::string subKey = "Software\\TolvaE2E\\" + asIdentifier(currentTestName());
    IniValues description = with(samplePatch(), "REGISTRIES", "1");
    description = with(description, "REGISTRY1", "0,HKEY_LOCAL_MACHINE," + subKey + ",Command,unused");
    package.writeDescription(description);
    writeInstallationRecord("Tolva.ini", with(sampleRecord(), "DIR", makeInstallDir()));
    const auto recordBefore = readBytes(windowsFile("Tolva.ini"));
    const std::vector<std::string> check = {"check", package.windowsDir, "C:\\windows", "--language",
                                            language.japanese ? "ja" : "en"};

    const KitRun missing = kit(check);
    EXPECT_EQ(missing.exitCode, 6) << missing.out;
    EXPECT_EQ(runWithoutBox(language, "/Silent"), 6);

    setRegistryString("HKEY_LOCAL_MACHINE\\" + subKey, "Command", "C:\\Tolva\\app.exe /run");
    const KitRun present = kit(check);
    EXPECT_EQ(present.exitCode, 0) << present.out;
    EXPECT_EQ(registryString("HKEY_LOCAL_MACHINE\\" + subKey, "Command"),
              std::optional<std::string>("C:\\Tolva\\app.exe /run"))
        << "check quotes nothing";
    EXPECT_EQ(readBytes(windowsFile("Tolva.ini")), recordBefore) << "check records no level";

    fs::permissions(windowsFile("Tolva.ini"),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const KitRun readOnly = kit(check);
    EXPECT_EQ(readOnly.exitCode, 7) << readOnly.out;
    EXPECT_EQ(runWithoutBox(language, "/Silent"), 7);
}

// Windows' own way of removing a tree (each item opened itself, never
// through a link, and deleted through its handle): a rebuild with --replace
// removes the former package, and the half-written package an interrupted
// build left, read-only files included.
class WindowsKitRebuild : public WindowsKit {};

TEST_P(WindowsKitRebuild, ClearsTheFormerPackageAndAnInterruptedBuildsLeftovers) {
    const fs::path source = package.unixDir / "source";
    fs::create_directories(source / "payload");
    writeBytes(source / "payload" / "readme.txt", "new readme\r\n");
    writeBytes(source / "patch.ini",
               std::string("[INSTALL]\nTARGET = 0\nMODULE_TYPE = 0\nMODULE_NM = ") + sample::MODULE_NAME_JAPANESE +
                   "\nTITLE_NM = " + sample::TITLE_JAPANESE + "\nMODULE_NM_E = " + sample::MODULE_NAME_ENGLISH +
                   "\nTITLE_NM_E = " + sample::TITLE_ENGLISH + "\nVERSION = " + sample::VERSION +
                   "\nVERSION_DISP = " + sample::VERSION_DISP +
                   "\nPTNO = 3\n[FILES]\nfile = 0, payload/readme.txt, readme.txt, readme.txt\n[REGISTRY]\n"
                   "[PACKAGE]\nlanguages = ja\n");
    const fs::path leftover = package.unixDir / ".out.tlvkit-partial-00000000deadbeef";
    fs::create_directories(leftover / "SET" / "x86");
    writeBytes(leftover / "SET" / "x86" / "readme.txt", "half");
    fs::permissions(leftover / "SET" / "x86" / "readme.txt", fs::perms::owner_read);
    const std::vector<std::string> build = {"build", "--applier", package.windowsDir + "\\" + APPLIER_PROGRAM,
                                            package.windowsDir + "\\source\\patch.ini",
                                            package.windowsDir + "\\out"};
    const KitRun first = kit(build);
    ASSERT_EQ(first.exitCode, 0) << first.out;
    std::vector<std::string> rebuild = build;
    rebuild.insert(rebuild.begin() + 1, "--replace");
    const KitRun second = kit(rebuild);
    ASSERT_EQ(second.exitCode, 0) << second.out;

    EXPECT_EQ(readBytes(package.unixDir / "out" / "SET" / "x86" / "readme.txt"),
              std::optional<std::string>("new readme\r\n"));
    for (const fs::directory_entry& entry : fs::directory_iterator(package.unixDir)) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.rfind(".out.", 0), std::string::npos) << name << " stays beside the package";
    }
}

// A file of a sealed package that another program holds: check on the
// machine foresees the applier's 3 (only Windows tells a file held so).
TEST_P(WindowsKit, CheckOnTheMachineForeseesAHeldPackageFile) {
    const UiLanguage& language = GetParam();
    package.writeDescription(with(with(samplePatch(), "FILES", "1"), "FILE1", "0,a.dll,a.dll"));
    package.writeSource("x86", "a.dll", "new a.dll");
    package.writeSource("x64", "a.dll", "new a.dll for x64");
    writeInstallationRecord("Tolva.ini", with(sampleRecord(), "DIR", makeInstallDir()));
    sealPackageFolder(package.unixDir);
    const std::vector<std::string> check = {"check", package.windowsDir, "C:\\windows", "--language",
                                            language.japanese ? "ja" : "en"};
    const KitRun free = kit(check);
    EXPECT_EQ(free.exitCode, 0) << free.out;
    for (const char* name : {"tlvSeal.txt", "tlvIni.ini"}) {
        SCOPED_TRACE(name);
        HeldFile held = HeldFile::hold(package.windowsDir + "\\" + name, HoldAccess::Read);
        const KitRun heldRun = kit(check);
        EXPECT_EQ(heldRun.exitCode, 3) << heldRun.out;
        EXPECT_EQ(runWithoutBox(language, "/Silent"), 3);
        EXPECT_TRUE(held.release());
    }
}

// Without --language, tlvkit.exe checks under the interface language of the
// Windows it runs on; a package sealed for code page 932 is then foreseen to
// apply under Japanese and to be refused with 15 under English, as the
// applier decides there.
TEST_P(WindowsKit, CheckTakesTheMachinesLanguageAndForeseesAForeignCodePage) {
    const UiLanguage& language = GetParam();
    package.writeDescription(with(with(samplePatch(), "FILES", "1"), "FILE1", "0,a.dll,a.dll"));
    package.writeSource("x86", "a.dll", "new a.dll");
    package.writeSource("x64", "a.dll", "new a.dll for x64");
    writeInstallationRecord("Tolva.ini", with(sampleRecord(), "DIR", makeInstallDir()));
    sealPackageFolder(package.unixDir, {932});
    const KitRun checked = kit({"check", package.windowsDir, "C:\\windows"});
    const int expected = language.japanese ? 0 : 15;
    EXPECT_EQ(checked.exitCode, expected) << checked.out;
    if (language.japanese) {
        EXPECT_NE(checked.out.find("(--language ja)"), std::string::npos) << checked.out;
    }
    EXPECT_EQ(runWithoutBox(language, "/Silent"), expected);
}

// A destination whose name begins with a dot: Wine calls it hidden when asked
// by its path, not through its handle, which is how the applier reads it.
// check must read it the same way and foresee the file replaced.
class WindowsKitDestination : public WindowsKit {};

TEST_P(WindowsKitDestination, CheckReadsADotFileAsTheApplierDoes) {
    const UiLanguage& language = GetParam();
    package.writeDescription(with(with(samplePatch(), "FILES", "1"), "FILE1", "0,htaccess,.htaccess"));
    package.writeSource("x86", "htaccess", "new rules");
    package.writeSource("x64", "htaccess", "new rules for x64");
    const std::string installDir = makeInstallDir();
    writeBytes(prefix().unixPath(installDir + "\\.htaccess"), "old rules");
    writeInstallationRecord("Tolva.ini", with(sampleRecord(), "DIR", installDir));
    sealPackageFolder(package.unixDir);
    const KitRun checked = kit({"check", package.windowsDir, "C:\\windows", "--language", "ja"});
    EXPECT_EQ(checked.exitCode, 0) << checked.out;
    EXPECT_NE(checked.out.find("replaced"), std::string::npos) << checked.out;
    EXPECT_EQ(runWithoutBox(language, "/Silent"), 0);
    EXPECT_NE(readBytes(prefix().unixPath(installDir + "\\.htaccess")), std::optional<std::string>("old rules"));
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowsKit, ::testing::Values(JAPANESE, ENGLISH_US),
                         [](const auto& info) { return std::string(info.param.name); });
// The removal does not depend on the interface language.
INSTANTIATE_TEST_SUITE_P(Japanese, WindowsKitDestination, ::testing::Values(JAPANESE),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Japanese, WindowsKitRebuild, ::testing::Values(JAPANESE),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e

// Sealed packages under Wine: a package sealed as tlvkit build seals it
// applies; changed after sealing in any of the ways an attacker with write
// access to the package folder would try, it ends with exit code 14 and
// changes nothing (no file, no registry value, no level). A file of it that
// another program holds is in use (3), not altered. Links cannot be shown
// here (Wine presents a Unix link as a plain folder), nor a link turned
// between two opens of the description: the unit tests prove both through
// the platform double.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <unistd.h>

#include "tests/e2e/harness/applier_test.h"
#include "tests/e2e/harness/expected_messages.h"
#include "tests/e2e/harness/file_bytes.h"
#include "tests/e2e/harness/held_file.h"
#include "tests/e2e/harness/package_seal.h"
#include "tests/e2e/harness/sample_patch.h"
#include "tests/e2e/harness/wine_registry.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr int MESSAGE_PACKAGE_ALTERED = 23;
constexpr int MESSAGE_SIGNED_UNSEALED = 24;
constexpr int MESSAGE_PACKAGE_IN_USE = 25;
constexpr int MESSAGE_OTHER_CODE_PAGE = 26;
const std::string COMMAND = "C:\\Tolva\\app.exe /run";

class SealTest : public ApplierTest {
protected:
    void SetUp() override {
        ApplierTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        installDir = makeInstallDir();
        registrySubKey = "Software\\TolvaE2E\\" + asIdentifier(currentTestName());
        registryKey = "HKEY_LOCAL_MACHINE\\" + registrySubKey;
        writeInstallationRecord("Tolva.ini", with(sampleRecord(), "DIR", installDir));
        setRegistryString(registryKey, "Command", COMMAND);
        writeBytes(installed("a.dll"), "old a.dll");
        writeBytes(installed("b.exe"), "old b.exe");
        package.writeSource("x86", "a.dll", "new a.dll");
        package.writeSource("x86", "b.exe", raisedByOne("new b.exe"));
        package.writeSource("x64", "a.dll", "new a.dll for x64");
        package.writeDescription(description("Command"));
        sealPackageFolder(package.unixDir);
    }

    IniValues description(const std::string& valueName) const {
        IniValues values = with(samplePatch(), "FILES", "2");
        values = with(values, "FILE1", "0,a.dll,a.dll");
        values = with(values, "FILE2", "1,b.exe,b.exe");
        values = with(values, "REGISTRIES", "1");
        return with(values, "REGISTRY1", "0,HKEY_LOCAL_MACHINE," + registrySubKey + "," + valueName + ",unused");
    }

    fs::path installed(const std::string& relative) const { return prefix().unixPath(installDir + "\\" + relative); }
    std::string recordedLevel() const {
        return readDecodedValue(windowsFile("Tolva.ini"), "LICENSE", "PTNO").value_or("<missing>");
    }

    void expectNothingChanged() {
        EXPECT_EQ(readBytes(installed("a.dll")), std::optional<std::string>("old a.dll"));
        EXPECT_EQ(readBytes(installed("b.exe")), std::optional<std::string>("old b.exe"));
        EXPECT_EQ(registryString(registryKey, "Command"), std::optional<std::string>(COMMAND));
        EXPECT_EQ(registryString(registryKey, "Other"), std::nullopt);
        EXPECT_EQ(recordedLevel(), "2");
        for (const auto& item : fs::directory_iterator(prefix().unixPath(installDir))) {
            EXPECT_EQ(item.path().filename().string().rfind("~tlvpatch", 0), std::string::npos) << item.path();
        }
    }

    std::string installDir;
    std::string registrySubKey;
    std::string registryKey;
};

TEST_F(SealTest, ASealedPackageApplies) {
    EXPECT_EQ(runWithoutBox(ENGLISH_US, "/Silent"), 0);
    EXPECT_EQ(readBytes(installed("a.dll")), std::optional<std::string>("new a.dll"));
    EXPECT_EQ(readBytes(installed("b.exe")), std::optional<std::string>("new b.exe"));
    EXPECT_EQ(registryString(registryKey, "Command"), std::optional<std::string>("\"" + COMMAND + "\""));
    EXPECT_EQ(recordedLevel(), "3");
}

struct AlterationCase {
    std::string name;
    std::function<void(const Package&)> alter;
};

TEST_F(SealTest, EveryAlterationEndsWith14AndChangesNothing) {
    const AlterationCase cases[] = {
        {"OneByteOfASetFile",
         [](const Package& package) {
             std::string bytes = readBytes(package.unixDir / "SET" / "x86" / "a.dll").value_or("");
             bytes[0] = 'N';
             writeBytes(package.unixDir / "SET" / "x86" / "a.dll", bytes);
         }},
        {"AStoredValueOfTheDescriptionChangedToAnotherValidOne",
         [this](const Package& package) { package.writeDescription(description("Other")); }},
        // Its size kept: only the digest tells.
        {"AStoredValueOfTheDescriptionChangedToOneOfTheSameLength",
         [this](const Package& package) {
             const std::uintmax_t sealedSize = fs::file_size(this->package.descriptionFile());
             package.writeDescription(description("Commanx"));
             EXPECT_EQ(fs::file_size(package.descriptionFile()), sealedSize);
         }},
        {"ThePlatformFolderReplacedByOneOfSameNamedFiles",
         [](const Package& package) {
             fs::rename(package.unixDir / "SET" / "x86", package.unixDir / "SET" / "x86.former");
             package.writeSource("x86", "a.dll", "planted a.dll");
             package.writeSource("x86", "b.exe", raisedByOne("planted b.exe"));
         }},
    };
    for (const AlterationCase& c : cases) {
        SCOPED_TRACE(c.name);
        Package altered = makePackage();
        fs::copy(package.unixDir, altered.unixDir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        c.alter(altered);
        EXPECT_EQ(runWithoutBox(ENGLISH_US, "/Silent", &altered), 14);
        expectNothingChanged();
    }
}

// The box, in both languages, names the file that differs.
TEST_F(SealTest, TheBoxSaysThePackageWasAlteredAndNamesTheFile) {
    package.writeDescription(description("Other"));
    for (const UiLanguage& language : {ENGLISH_US, JAPANESE}) {
        SCOPED_TRACE(language.name);
        WindowsProcess applier = startApplier(language);
        const BoxReport box = waitForBox(language, BoxButton::Ok);
        ASSERT_TRUE(box.found);
        EXPECT_EQ(box.text, expectedMessage(language, MESSAGE_PACKAGE_ALTERED, {"tlvIni.ini"})) << describe(box);
        EXPECT_EQ(exitCodeOf(applier), 14);
        expectNothingChanged();
    }
}

// `unsigned` signed by osslsigncode into `out` with a throwaway self-signed
// code-signing certificate, made once with openssl; false when it fails.
bool signWithThrowawayCertificate(const fs::path& unsignedExe, const fs::path& out) {
    // Made once, removed when the tests end.
    static const struct Certificate {
        fs::path folder = fs::temp_directory_path() / ("tolva-signing." + std::to_string(::getpid()));
        Certificate() {
            fs::create_directories(folder);
            const std::string command =
                "cd '" + folder.string() +
                "' && openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Tolva e2e test' "
                "-addext extendedKeyUsage=codeSigning -keyout key.pem -out cert.pem >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0) fs::remove_all(folder);
        }
        ~Certificate() {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } certificate;
    const fs::path& folder = certificate.folder;
    if (!fs::exists(folder / "key.pem")) return false;
    const std::string command = "osslsigncode sign -certs '" + (folder / "cert.pem").string() + "' -key '" +
                                (folder / "key.pem").string() + "' -h sha256 -in '" + unsignedExe.string() +
                                "' -out '" + out.string() + "' >/dev/null 2>&1";
    fs::remove(out);
    return std::system(command.c_str()) == 0;
}

// An applier that carries a signature and no seal, put into a sealed package
// whose description was then changed, would apply that description in the
// signer's name: it refuses before it reads anything, in both languages.
TEST_F(SealTest, ASignedApplierWithoutASealRefusesWith14) {
    const Package fresh = makePackage();  // its tlvpatch.exe as built: no seal
    ASSERT_TRUE(signWithThrowawayCertificate(fresh.unixDir / "tlvpatch.exe", package.unixDir / "tlvpatch.exe"));
    package.writeDescription(description("Other"));
    EXPECT_EQ(runWithoutBox(ENGLISH_US, "/Silent"), 14);
    expectNothingChanged();
    for (const UiLanguage& language : {ENGLISH_US, JAPANESE}) {
        SCOPED_TRACE(language.name);
        WindowsProcess applier = startApplier(language);
        const BoxReport box = waitForBox(language, BoxButton::Ok);
        ASSERT_TRUE(box.found);
        EXPECT_EQ(box.text, expectedMessage(language, MESSAGE_SIGNED_UNSEALED)) << describe(box);
        EXPECT_EQ(exitCodeOf(applier), 14);
        expectNothingChanged();
    }
}

// A package sealed for code page 932 (Japanese names) under Wine's English
// interface, whose ANSI code page GetACP gives as 1252: refused with 15 and
// a box naming both, nothing changed; under Japanese (932) it applies.
TEST_F(SealTest, APackageBoundToCodePage932IsRefusedUnderCodePage1252) {
    sealPackageFolder(package.unixDir, {932});
    EXPECT_EQ(runWithoutBox(ENGLISH_US, "/Silent"), 15);
    expectNothingChanged();
    WindowsProcess applier = startApplier(ENGLISH_US);
    const BoxReport box = waitForBox(ENGLISH_US, BoxButton::Ok);
    ASSERT_TRUE(box.found);
    EXPECT_EQ(box.text, expectedMessage(ENGLISH_US, MESSAGE_OTHER_CODE_PAGE, {"932", "1252"})) << describe(box);
    EXPECT_EQ(exitCodeOf(applier), 15);
    expectNothingChanged();
    EXPECT_EQ(runWithoutBox(JAPANESE, "/Silent"), 0);
    EXPECT_EQ(recordedLevel(), "3");
}

// A file of the package that another program holds without sharing (a
// scanner, a reader) is in use, not altered: exit 3 with nothing changed, and
// once it is let go the package applies.
TEST_F(SealTest, APackageFileHeldByAnotherProgramIsInUseNotAltered) {
    for (const std::string name : {"tlvSeal.txt", "tlvIni.ini", "SET\\x86\\b.exe"}) {
        SCOPED_TRACE(name);
        HeldFile held = HeldFile::hold(package.windowsDir + "\\" + name, HoldAccess::Read);
        EXPECT_EQ(runWithoutBox(ENGLISH_US, "/Silent"), 3);
        EXPECT_TRUE(held.release());
        expectNothingChanged();
    }
    EXPECT_EQ(runWithoutBox(ENGLISH_US, "/Silent"), 0);
}

TEST_F(SealTest, TheInUseBoxNamesTheHeldFile) {
    HeldFile held = HeldFile::hold(package.windowsDir + "\\tlvSeal.txt", HoldAccess::Read);
    for (const UiLanguage& language : {ENGLISH_US, JAPANESE}) {
        SCOPED_TRACE(language.name);
        WindowsProcess applier = startApplier(language);
        const BoxReport box = waitForBox(language, BoxButton::Ok);
        ASSERT_TRUE(box.found);
        EXPECT_EQ(box.text, expectedMessage(language, MESSAGE_PACKAGE_IN_USE, {"tlvSeal.txt"})) << describe(box);
        EXPECT_EQ(exitCodeOf(applier), 3);
    }
    EXPECT_TRUE(held.release());
    expectNothingChanged();
}

// What was checked is what is read: the description is opened once, by the
// seal check, and every value comes from the bytes read then; nothing opens
// it by its path again (Wine's file channel prints every CreateFileW).
TEST_F(SealTest, TheDescriptionIsOpenedOnce) {
    prefix().setDebugChannels("-all,+file");
    struct Restore {
        WinePrefix& prefix;
        ~Restore() { prefix.setDebugChannels("-all"); }
    } restore{prefix()};
    const std::uintmax_t from = prefix().logSize();
    EXPECT_EQ(runWithoutBox(ENGLISH_US, "/Silent"), 0);
    const std::string log = prefix().logSince(from);
    int opens = 0;
    std::string lines;
    for (std::size_t at = 0; at < log.size();) {
        const std::size_t end = std::min(log.find('\n', at), log.size());
        const std::string line = log.substr(at, end - at);
        if (line.find(":CreateFileW ") != std::string::npos && line.find("tlvIni.ini") != std::string::npos) {
            ++opens;
            lines += line + "\n";
        }
        at = end + 1;
    }
    EXPECT_EQ(opens, 1) << lines;
    EXPECT_EQ(recordedLevel(), "3");
}

}  // namespace
}  // namespace e2e

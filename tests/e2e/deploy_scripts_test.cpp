// The deployment scripts of deploy/ run as written under Wine's cmd.exe
// against a real package: the Group Policy start-up script applies once and
// then skips the machine; install.cmd of the Intune / Configuration Manager
// recipe runs the applier and ends with its code, and the registry value its
// detection rule reads tells an installed patch from one that is not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/e2e/harness/applier_test.h"
#include "tests/e2e/harness/e2e_setup.h"
#include "tests/e2e/harness/file_bytes.h"
#include "tests/e2e/harness/sample_patch.h"
#include "tests/e2e/harness/wine_registry.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// cmd.exe and the applier's 3 s wait for the product's windows.
constexpr int SCRIPT_TIMEOUT_MS = 90000;
const std::string NEW_BYTES = "build 3\r\n";
const std::string OLD_BYTES = "build 2\r\n";

// deploy/ of the tree under test: TOLVA_E2E_DEPLOY_DIR (scripts/run-e2e.sh
// copies it beside the programs), else the source tree's.
fs::path deployDir() {
    if (const char* chosen = std::getenv("TOLVA_E2E_DEPLOY_DIR")) return chosen;
#ifdef TOLVA_E2E_DEFAULT_DEPLOY_DIR
    return TOLVA_E2E_DEFAULT_DEPLOY_DIR;
#else
    return {};
#endif
}

class DeployScripts : public ApplierTest {
protected:
    void SetUp() override {
        ApplierTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!fs::is_directory(deployDir())) SKIP_OR_FAIL_E2E("no deploy folder: set TOLVA_E2E_DEPLOY_DIR");
        // The sample patch (PTNO 3 over an installation at PTNO 2) replacing one file.
        installDir = makeInstallDir();
        writeBytes(installedFile(), OLD_BYTES);
        package.writeSource("x86", "tolva.exe", NEW_BYTES);
        IniValues description = with(samplePatch(), "FILES", "1");
        package.writeDescription(with(description, "FILE1", "0,tolva.exe,tolva.exe"));
        writeInstallationRecord("Tolva.ini", with(sampleRecord(), "DIR", installDir));
    }

    // Copies a script of deploy/ into `windowsFolder`; its Windows path.
    std::string place(const std::string& script, const std::string& windowsFolder) {
        const fs::path from = deployDir() / script;
        const std::string to = windowsFolder + "\\" + from.filename().string();
        fs::copy_file(from, prefix().unixPath(to), fs::copy_options::overwrite_existing);
        return to;
    }
    // The start-up script placed there, with the line `set "VARIABLE="` at its
    // top made `set "VARIABLE=value"`, as an administrator sets it.
    std::string placeStartupScript(const std::string& windowsFolder, const std::string& variable,
                                   const std::string& value) {
        const std::string to = place("group-policy/tolva-patch-startup.cmd", windowsFolder);
        std::string text = readBytes(prefix().unixPath(to)).value_or("");
        const std::string line = "set \"" + variable + "=\"\r\n";
        const std::size_t at = text.find(line);
        EXPECT_NE(at, std::string::npos) << "no line " << line;
        if (at != std::string::npos) text.replace(at, line.size(), "set \"" + variable + "=" + value + "\"\r\n");
        writeBytes(prefix().unixPath(to), text);
        return to;
    }
    fs::path staging() const { return prefix().unixPath("C:\\ProgramData\\TolvaPatch\\staging"); }
    void placeKit(const std::string& windowsFolder) {
        fs::copy_file(prefix().unixPath(std::string(TOOLS_FOLDER) + "\\" + KIT_PROGRAM),
                      prefix().unixPath(windowsFolder + "\\" + KIT_PROGRAM), fs::copy_options::overwrite_existing);
    }

    // Runs `cmd.exe /c SCRIPT ARGUMENT` (neither holds a blank); its exit code.
    std::int64_t runScript(const std::string& script, const std::string& argument) {
        const std::string cmd = "C:\\windows\\system32\\cmd.exe";
        WindowsProcess process = WindowsProcess::start(cmd, "cmd.exe /c " + script + " " + argument, ENGLISH_US,
                                                       package.unixDir);
        return exitCodeOf(process, SCRIPT_TIMEOUT_MS);
    }

    std::string recordedPatch() const {
        return readDecodedValue(windowsFile("Tolva.ini"), "LICENSE", "PTNO").value_or("<missing>");
    }
    fs::path installedFile() const { return prefix().unixPath(installDir + "\\tolva.exe"); }

    std::string installDir;
};

// Wine has no PowerShell to check signatures with (its powershell.exe runs
// nothing): the script runs here with the explicit opt-out of an
// administrator who pins no signer.
TEST_F(DeployScripts, StartupScriptAppliesOnceThenSkipsAndPassesOnTheApplierFailures) {
    // As on the share: the kit in the folder above the package.
    placeKit("C:\\packages");
    const std::string script = placeStartupScript("C:\\packages", "TOLVA_ALLOW_UNSIGNED", "1");

    EXPECT_EQ(runScript(script, package.windowsDir), 0) << "first start-up: applied";
    EXPECT_EQ(readBytes(installedFile()), std::optional<std::string>(NEW_BYTES));
    EXPECT_EQ(recordedPatch(), "3");

    // Had the applier run again, it would have ended with 12 and the script with it.
    writeBytes(installedFile(), "changed since");
    EXPECT_EQ(runScript(script, package.windowsDir), 0) << "second start-up: skipped";
    EXPECT_EQ(readBytes(installedFile()), std::optional<std::string>("changed since"));

    writeInstallationRecord("Tolva.ini", with(with(sampleRecord(), "DIR", installDir), "VERSION", "64"));
    EXPECT_EQ(runScript(script, package.windowsDir), 1) << "another version: the applier's exit code";
    EXPECT_EQ(runScript(script, ""), 13) << "no package folder given";
    EXPECT_FALSE(fs::exists(staging())) << "the staged copies are removed after each run";
}

// What the script refuses before any program of the package runs: no signer
// pinned without the opt-out (as shipped), a signer pinned where no
// PowerShell can check it (Wine's runs nothing, which must pass nothing), a
// staging folder that cannot be made.
TEST_F(DeployScripts, StartupScriptRefusesWhatItCannotCheck) {
    placeKit("C:\\packages");
    const std::string asShipped = place("group-policy/tolva-patch-startup.cmd", "C:\\packages");
    EXPECT_EQ(runScript(asShipped, package.windowsDir), 22) << "no signer pinned, unsigned not allowed";
    EXPECT_EQ(recordedPatch(), "2");

    const std::string pinned = placeStartupScript("C:\\packages", "TOLVA_SIGNER_THUMBPRINT",
                                                  "0123456789ABCDEF0123456789ABCDEF01234567");
    EXPECT_EQ(runScript(pinned, package.windowsDir), 21) << "a signer pinned, no signature checked";
    EXPECT_EQ(recordedPatch(), "2");
    EXPECT_EQ(readBytes(installedFile()), std::optional<std::string>(OLD_BYTES));
    EXPECT_FALSE(fs::exists(staging())) << "the refused copies are removed";

    // A file where the staging folders go: no folder can be made there.
    const std::string allowed = placeStartupScript("C:\\packages", "TOLVA_ALLOW_UNSIGNED", "1");
    fs::remove_all(staging().parent_path());
    writeBytes(staging().parent_path(), "not a folder");
    EXPECT_EQ(runScript(allowed, package.windowsDir), 20) << "no staging folder";
    EXPECT_EQ(recordedPatch(), "2");
    fs::remove(staging().parent_path());
}

// The recipe's detection is a registry rule on what the applier writes:
// install.cmd only runs the applier and ends with its code, keeping nothing.
TEST_F(DeployScripts, InstallCommandEndsWithTheAppliersCodeAndTheRuleReadsTheRegistry) {
    const std::string detectionKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\TolvaPatch\\Tolva";
    const std::string formerKeep = "C:\\Program Files\\TolvaPatch";
    removeRegistryKey(detectionKey);
    fs::remove_all(prefix().unixPath(formerKeep));
    const std::string script = place("intune-configmgr/install.cmd", package.windowsDir);
    // The rule: Patch, an integer, greater than or equal to the package's PTNO.
    const auto detected = [&] { return registryNumber(detectionKey, "Patch").value_or(0) >= 3; };

    EXPECT_FALSE(detected());
    EXPECT_EQ(runScript(script, ""), 0);
    EXPECT_EQ(readBytes(installedFile()), std::optional<std::string>(NEW_BYTES));
    EXPECT_EQ(recordedPatch(), "3");
    EXPECT_TRUE(detected());
    EXPECT_FALSE(fs::exists(prefix().unixPath(formerKeep))) << "nothing is kept for detection";

    // Already there: 12 passes through, the values stay.
    EXPECT_EQ(runScript(script, ""), 12);
    EXPECT_TRUE(detected());

    // A failure passes through, and writes nothing.
    removeRegistryKey(detectionKey);
    fs::remove(windowsFile("Tolva.ini"));
    EXPECT_EQ(runScript(script, ""), 4) << "the product not installed";
    EXPECT_FALSE(detected());
}

}  // namespace
}  // namespace e2e

// Runs killed part-way under Wine, as a deployment tool's time-out, the task
// manager or a power cut ends them: the applier built to end itself at a
// named point (TLVPATCH_STOP_AT, with TerminateProcess: nothing unwinds), and
// the shipped kind killed with SIGKILL at random moments. Whatever the
// moment, the record stays whole at its former or its new level, and the
// next run (another process) undoes or finishes the killed one: every file
// new, every value quoted, the level recorded, and no temporary, backup or
// journal file left anywhere.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness/abrupt_kill.h"
#include "tests/e2e/harness/applier_test.h"
#include "tests/e2e/harness/e2e_setup.h"
#include "tests/e2e/harness/file_bytes.h"
#include "tests/e2e/harness/package_seal.h"
#include "tests/e2e/harness/sample_patch.h"
#include "tests/e2e/harness/wine_registry.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr int TERMINATED_AT_STOP_POINT = 86;  // the stoppable build's own exit code
const std::string COMMAND_KEY = "HKEY_LOCAL_MACHINE\\Software\\TolvaE2E\\Killed";
const std::string UNQUOTED = "C:\\Tolva\\app.exe /run";
const std::string QUOTED = "\"C:\\Tolva\\app.exe /run\"";

struct Installed {
    std::string source;
    std::string destination;  // below the installation folder
    bool shifted;
    std::string bytes;
    std::optional<std::string> former;
};

std::vector<Installed> installedFiles() {
    return {
        {"a.dll", "a.dll", false, "new a.dll\r\n", "old a.dll"},
        // Several copy blocks, every byte value.
        {"b.exe", "bin\\b.exe", true, allByteValues(700u << 10), "old b.exe"},
        {"c.txt", "doc\\c.txt", false, "new c.txt", std::nullopt},
    };
}

class KilledRunTest : public ApplierTest {
protected:
    void SetUp() override {
        ApplierTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        fs::copy_file(e2eSetup().binDir / STOPPABLE_APPLIER_PROGRAM, package.unixDir / APPLIER_PROGRAM,
                      fs::copy_options::overwrite_existing);
    }

    void layOut(bool sealed) {
        installDir = makeInstallDir();
        files = installedFiles();
        IniValues description = with(samplePatch(), "FILES", std::to_string(files.size()));
        for (std::size_t i = 0; i < files.size(); ++i) {
            const Installed& file = files[i];
            package.writeSource("x86", file.source, file.shifted ? raisedByOne(file.bytes) : file.bytes);
            fs::create_directories(installed(file.destination).parent_path());
            if (file.former) writeBytes(installed(file.destination), *file.former);
            description = with(description, "FILE" + std::to_string(i + 1),
                               std::string(file.shifted ? "1," : "0,") + file.source + "," + file.destination);
        }
        description = with(description, "REGISTRIES", "1");
        description = with(description, "REGISTRY1", "0,HKEY_LOCAL_MACHINE,Software\\TolvaE2E\\Killed,Command,x");
        setRegistryString(COMMAND_KEY, "Command", UNQUOTED);
        package.writeDescription(description);
        writeInstallationRecord("Tolva.ini", with(sampleRecord(), "DIR", installDir));
        if (sealed) sealPackageFolder(package.unixDir);
    }

    fs::path installed(const std::string& relative) const {
        return prefix().unixPath(installDir + "\\" + relative);
    }

    std::string recordedLevel() const {
        return readDecodedValue(windowsFile("Tolva.ini"), "LICENSE", "PTNO").value_or("<missing>");
    }

    // The run's own files below the installation folder and in the Windows directory.
    std::vector<std::string> runFilesLeft() const {
        std::vector<std::string> left;
        const auto look = [&left](const fs::path& item) {
            const std::string name = item.filename().string();
            if (name.rfind("~tlvpatch", 0) == 0 || name.find(".tlvjournal") != std::string::npos) left.push_back(name);
        };
        for (const auto& item : fs::recursive_directory_iterator(prefix().unixPath(installDir))) look(item.path());
        for (const auto& item : fs::directory_iterator(windowsFile("Tolva.ini").parent_path())) look(item.path());
        return left;
    }

    // What the killed run left that must hold at any moment: the record
    // whole at one of its two levels, every file that stands whole.
    void expectNothingTorn() const {
        const std::string level = recordedLevel();
        EXPECT_TRUE(level == "2" || level == "3") << "the record reads " << level;
        for (const Installed& file : files) {
            const std::optional<std::string> bytes = readBytes(installed(file.destination));
            if (bytes) {
                EXPECT_TRUE(*bytes == file.bytes || bytes == file.former) << file.destination << " is torn";
            }
        }
    }

    // The next run, under another process, leaves the patch applied and nothing else.
    void expectNextRunFinishes(std::int64_t expectedExit) {
        EXPECT_EQ(runWithoutBox(ENGLISH_US, "/Silent"), expectedExit);
        for (const Installed& file : files) {
            EXPECT_EQ(readBytes(installed(file.destination)), std::optional<std::string>(file.bytes))
                << file.destination;
        }
        EXPECT_EQ(registryString(COMMAND_KEY, "Command"), std::optional<std::string>(QUOTED));
        EXPECT_EQ(recordedLevel(), "3");
        EXPECT_EQ(runFilesLeft(), std::vector<std::string>{});
    }

    std::string installDir;
    std::vector<Installed> files;
};

void tally(const std::string& what, bool passed) {
    std::cout << "[ kill ] " << e2eSetup().binDir.filename().string() << " " << what << ": "
              << (passed ? "recovered" : "NOT RECOVERED") << std::endl;
}

struct StopPoint {
    const char* point;
    bool sealed;
    std::int64_t nextExit;  // 12 once the killed run had recorded its level
};

TEST_F(KilledRunTest, AtEachNamedPointTheNextRunUndoesOrFinishesIt) {
    const StopPoint points[] = {
        {"journal:1", false, 0},  // the first journal, on disk beside its name
        {"staging:2", true, 0},   // two files staged, the product not yet closed
        {"journal:2", false, 0},  // the journal before the first swap
        {"swap:1", true, 0},      // between the two renames of the first swap
        {"swap:2", false, 0},     // the first file in, the second half-swapped
        {"swap:3", false, 0},     // the new file about to take its name
        {"registry:1", false, 0}, // every file in, the value quoted
        {"record:1", true, 0},    // the record's new bytes beside it
        {"commit:1", false, 12},  // the level recorded, the backups still there
    };
    for (const StopPoint& stop : points) {
        SCOPED_TRACE(std::string(stop.point) + (stop.sealed ? ", sealed" : ", unsealed"));
        layOut(stop.sealed);
        setenv("TLVPATCH_STOP_AT", stop.point, 1);
        const std::int64_t killed = runWithoutBox(ENGLISH_US, "/Silent");
        unsetenv("TLVPATCH_STOP_AT");
        ASSERT_EQ(killed, TERMINATED_AT_STOP_POINT) << "the run did not stop there";
        expectNothingTorn();
        EXPECT_EQ(fs::exists(windowsFile("Tolva.ini.tlvjournal")), std::string(stop.point) != "journal:1");
        expectNextRunFinishes(stop.nextExit);
        tally(std::string(stop.point) + (stop.sealed ? " sealed" : " unsealed"), !HasFailure());
    }
}

// The shipped kind of kill: SIGKILL at a moment no one chose.
TEST_F(KilledRunTest, AtRandomMomentsTheNextRunUndoesOrFinishesIt) {
    const unsigned seed = std::random_device{}();
    std::cout << "[ kill ] random moments, seed " << seed << std::endl;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMs(100, 3500);  // a run takes about 4 s, 3 of them the wait for the product to close
    for (int kill = 0; kill < 4; ++kill) {
        const int delay = delayMs(random);
        SCOPED_TRACE("killed after " + std::to_string(delay) + " ms");
        layOut(kill % 2 == 0);
        WindowsProcess applier = startApplier(ENGLISH_US, "/Silent");
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        const bool ended = applier.hasExited();
        if (!ended) killProgramAbruptly(package.applier(), EXIT_TIMEOUT_MS);
        try {
            applier.waitForExit(EXIT_TIMEOUT_MS);
        } catch (const std::exception&) {
        }
        expectNothingTorn();
        const bool applied = recordedLevel() == "3";
        expectNextRunFinishes(applied ? 12 : 0);
        tally("random " + std::to_string(delay) + " ms" + (ended ? " (ended before the kill)" : ""), !HasFailure());
    }
}

}  // namespace
}  // namespace e2e

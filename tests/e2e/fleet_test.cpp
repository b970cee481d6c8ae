// Runs as deployment tools make them: sources on a share that others read at
// the same time, the product's files in use where its window cannot be seen,
// a shared name taken first by someone else, names Windows takes for
// devices, and the Application-log event that is the only record of a
// silent run.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <cstdint>
#include <string>

#include "tests/e2e/harness/applier_test.h"
#include "tests/e2e/harness/file_bytes.h"
#include "tests/e2e/harness/held_file.h"
#include "tests/e2e/harness/sample_patch.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr char PLATFORM[] = "x86";

class FleetTest : public ApplierTest {
protected:
    void SetUp() override {
        ApplierTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        installDir = makeInstallDir();
        writeInstallationRecord("Tolva.ini", with(sampleRecord(), "DIR", installDir));
    }

    fs::path installed(const std::string& relative) const { return prefix().unixPath(installDir + "\\" + relative); }
    std::string installedPath(const std::string& relative) const { return installDir + "\\" + relative; }
    std::string storedPath(const std::string& name) const {
        return package.windowsDir + "\\SET\\" + PLATFORM + "\\" + name;
    }

    // A description whose FILE lines copy each (mode, source, destination);
    // every source stored for its mode with `bytes` + its name.
    void describeFiles(const std::vector<std::array<std::string, 3>>& lines, IniValues description = samplePatch()) {
        description = with(description, "FILES", std::to_string(lines.size()));
        int n = 0;
        for (const auto& [mode, source, destination] : lines) {
            const std::string bytes = "new " + source;
            package.writeSource(PLATFORM, source, mode == "1" ? raisedByOne(bytes) : bytes);
            description = with(description, "FILE" + std::to_string(++n), mode + "," + source + "," + destination);
        }
        package.writeDescription(description);
    }

    std::string recordedLevel() const {
        return readDecodedValue(windowsFile("Tolva.ini"), "LICENSE", "PTNO").value_or("<missing>");
    }

    std::string installDir;
};

// CopyFileA, behind mode "0" in earlier builds, read its source sharing
// reads: machines applying from one share, or a scanner reading a file, must
// not make a run fail. Both modes now read that way.
TEST_F(FleetTest, ASourceOpenInAReaderThatSharesReadsIsCopiedInBothModes) {
    for (const std::string mode : {"0", "1"}) {
        SCOPED_TRACE("mode " + mode);
        writeBytes(installed("a.dll"), "old a.dll");
        describeFiles({{mode, "a.dll", "a.dll"}});
        HeldFile reader = HeldFile::hold(storedPath("a.dll"), HoldAccess::SharedRead);
        EXPECT_EQ(runWithoutBox(ENGLISH_US, "/Silent"), 0);
        EXPECT_TRUE(reader.release()) << "the reader did not hold the source for the whole run";
        EXPECT_EQ(readBytes(installed("a.dll")), std::optional<std::string>("new a.dll"));
        writeInstallationRecord("Tolva.ini", with(sampleRecord(), "DIR", installDir));
    }
}

// From session 0 a product running in a user's session is not found by its
// window, yet its files are open: the run ends as "the product is running"
// (retry) before it replaces anything, not with 2 part-way.
TEST_F(FleetTest, ASecondDestinationInUseEndsWith3AndTheFirstIsNotReplaced) {
    writeBytes(installed("a.dll"), "old a.dll");
    writeBytes(installed("b.dll"), "old b.dll");
    describeFiles({{"0", "a.dll", "a.dll"}, {"1", "b.dll", "b.dll"}});
    {
        HeldFile product = HeldFile::hold(installedPath("b.dll"), HoldAccess::ReadWrite);
        EXPECT_EQ(runWithoutBox(ENGLISH_US, "/Silent"), 3);
        EXPECT_TRUE(product.release()) << "the file was not held for the whole run";
    }
    EXPECT_EQ(readBytes(installed("a.dll")), std::optional<std::string>("old a.dll"));
    EXPECT_EQ(readBytes(installed("b.dll")), std::optional<std::string>("old b.dll"));
    EXPECT_EQ(recordedLevel(), "2");
    EXPECT_EQ(runWithoutBox(ENGLISH_US, "/Silent"), 0) << "once the file is free";
    EXPECT_EQ(readBytes(installed("b.dll")), std::optional<std::string>("new b.dll"));
}

// Anyone may create the shared names first, and shut everyone out with an
// empty DACL: the session's TOLVA_PATCH and the global one that earlier builds
// fell back to here. Neither decides an elevated run any more: only the
// machine-wide guard that no ordinary user can make first does.
TEST_F(FleetTest, TheSharedNamesSquattedWithAnEmptyDaclKeepNoRunOut) {
    package.writeDescription(samplePatch());
    HeldFile session = HeldFile::squatMutex("TOLVA_PATCH");
    HeldFile global = HeldFile::squatMutex("Global\\TOLVA_PATCH");
    EXPECT_EQ(runWithoutBox(ENGLISH_US, "/Silent"), 0);
    EXPECT_EQ(recordedLevel(), "3");
    EXPECT_TRUE(session.release());
    EXPECT_TRUE(global.release());
}

// An applier that got there first still keeps a second one out (9), whatever
// else holds the shared names meanwhile.
TEST_F(FleetTest, AnApplierThereFirstKeepsASecondOutWithSquattersAround) {
    package.writeDescription(samplePatch());
    WindowsProcess first = startApplier(ENGLISH_US);
    const BoxReport confirmation = waitForBox(ENGLISH_US, BoxButton::None);
    ASSERT_TRUE(confirmation.found);
    {
        // The first applier holds the session's name; the global one is free to squat.
        HeldFile global = HeldFile::squatMutex("Global\\TOLVA_PATCH");
        Package second = makePackage();
        second.writeDescription(samplePatch());
        EXPECT_EQ(runWithoutBox(ENGLISH_US, "/Silent", &second), 9);
        EXPECT_EQ(recordedLevel(), "2");
        EXPECT_TRUE(global.release());
    }
    pressBox(ENGLISH_US, confirmation.hwnd, BoxButton::Cancel);
    EXPECT_EQ(exitCodeOf(first), 0);
    EXPECT_EQ(runWithoutBox(ENGLISH_US, "/Silent"), 0) << "once the first has ended";
}

// Names that Windows opens as devices, a destination named like the
// applier's temporary file and a negative count: the load fails (5) before
// the first, sound file is touched.
TEST_F(FleetTest, RefusedNamesAndANegativeCountEndWith5WithNothingTouched) {
    const struct {
        const char* label;
        std::string destination;
        const char* files;
    } cases[] = {
        {"blank before the extension", "NUL .txt", "2"},
        {"console with a blank", "CON .log", "2"},
        {"COM0", "COM0", "2"},
        {"LPT0", "LPT0.txt", "2"},
        {"COM superscript one", "COM\xB9", "2"},
        {"LPT superscript three", "LPT\xB3.dat", "2"},
        {"console input", "CONIN$", "2"},
        {"console output", "CONOUT$.txt", "2"},
        {"the temporary file's name", "~tlvpatch.1.tmp", "2"},
        {"FILES -1", "b.dll", "-1"},
    };
    writeBytes(installed("a.dll"), "old a.dll");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        describeFiles({{"0", "a.dll", "a.dll"}, {"0", "b.dll", c.destination}});
        package.writeDescription(with(with(with(samplePatch(), "FILES", c.files), "FILE1", "0,a.dll,a.dll"),
                                      "FILE2", "0,b.dll," + c.destination));
        EXPECT_EQ(runWithoutBox(ENGLISH_US, "/Silent"), 5);
        EXPECT_EQ(readBytes(installed("a.dll")), std::optional<std::string>("old a.dll"));
        size_t entries = 0;
        for (const auto& entry : fs::directory_iterator(prefix().unixPath(installDir))) entries += entry.exists();
        EXPECT_EQ(entries, 1u) << "only a.dll stands in the installation";
        EXPECT_EQ(recordedLevel(), "2");
    }
}

// Wine prints every reported event: its string under err:, warn: or trace:
// of the eventlog channel by its level (cut when long, so the test reads the
// start), the id in advapi's fixme line of ReportEventW.
TEST_F(FleetTest, TheEventsOfASuccessA2AndA9CarryTheirTextsAndIds) {
    prefix().setDebugChannels("-all,+eventlog,fixme+advapi");
    struct Restore {
        WinePrefix& prefix;
        ~Restore() { prefix.setDebugChannels("-all"); }
    } restore{prefix()};
    const auto eventOfOneRun = [this](int exitCode) {
        const std::uintmax_t from = prefix().logSize();
        EXPECT_EQ(runWithoutBox(ENGLISH_US, "/Silent"), exitCode);
        return prefix().logSince(from);
    };
    // The string as Wine prints it: backslashes doubled, CR and LF escaped.
    const auto printed = [](const std::string& text) {
        std::string out;
        for (const char c : text) out += c == '\\' ? "\\\\" : c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
        return out;
    };
    const std::string details = "\r\nPackage: " + package.windowsDir + " (Test Patch 7)\r\nProduct: HARBORSTONE";
    const struct {
        const char* label;
        std::string level;
        const char* id;
        std::string text;
    } expected[] = {
        {"success", "trace", "0x00000064",
         "Exit code: 0\r\nOutcome: Test Patch 7 has been successfully applied. Please start \nHARBORSTONE." + details},
        {"a file not replaced", "err", "0x00000066",
         "Exit code: 2\r\nFile: " + installedPath("a.dll") + "\r\nOutcome: I failed to update the file (" +
             installedPath("a.dll") + ")."},
        {"another copy", "warn", "0x0000006d", "Exit code: 9\r\nOutcome: Test Patch 7 is already started ." + details},
    };
    std::string logs[3];
    package.writeDescription(samplePatch());
    logs[0] = eventOfOneRun(0);
    writeInstallationRecord("Tolva.ini", with(sampleRecord(), "DIR", installDir));
    package.writeDescription(with(with(samplePatch(), "FILES", "1"), "FILE1", "0,missing.dll,a.dll"));
    logs[1] = eventOfOneRun(2);
    package.writeDescription(samplePatch());
    {
        // Another applier where private namespaces are missing: it holds the lock file.
        if (!fs::exists(windowsFile("TolvaPatch.lock"))) writeBytes(windowsFile("TolvaPatch.lock"), "");
        HeldFile otherCopy = HeldFile::hold("C:\\windows\\TolvaPatch.lock", HoldAccess::Read);
        logs[2] = eventOfOneRun(9);
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].label);
        EXPECT_NE(logs[i].find(expected[i].level + ":eventlog:ReportEventW L\"" + printed(expected[i].text)),
                  std::string::npos)
            << logs[i];
        // ReportEventW (handle, type, category, id, ...)
        EXPECT_NE(logs[i].find(",0x0000," + std::string(expected[i].id) + ","), std::string::npos) << logs[i];
        EXPECT_NE(logs[i].find("RegisterEventSourceA ((null),\"TolvaPatch\")"), std::string::npos) << logs[i];
    }
}

}  // namespace
}  // namespace e2e

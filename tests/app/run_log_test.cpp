// The run log an administrator reads in %WINDIR%\Logs\TolvaPatch: what a run
// writes there, in which folder it may write at all, and how many stay.
// Wine keeps no access lists, so whether the folder is made for
// administrators only, or is refused when others may write it, is shown here
// through the double.
#include "trail/run_log.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/process_values.h"
#include "app/run.h"
#include "tests/support/fake_platform.h"
#include "tests/support/package_fixture.h"
#include "tests/support/seal_fixture.h"
#include "trail/log_folder.h"

namespace {

constexpr char LOG_FOLDER[] = "C:\\Windows\\Logs\\TolvaPatch";
// The sample patch (PTNO 3) at the double's local time and process id.
constexpr char SAMPLE_LOG[] = "Tolva-PT3-20261213-114502-4242.log";
constexpr char UNREAD_LOG[] = "Package-Unread-20261213-114502-4242.log";

std::string logPath(const std::string& name) { return std::string(LOG_FOLDER) + "\\" + name; }

// The names in the log folder, sorted.
std::set<std::string> logNames() {
    const std::vector<std::string> names = fake::listFolder(LOG_FOLDER);
    return std::set<std::string>(names.begin(), names.end());
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class RunLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::reset();
        silent = 0;
        writeInstallationRecord("Tolva.ini", sampleRecord());
        IniEntries patch = with(samplePatch(), "FILES", "2");
        patch = with(patch, "FILE1", "0,a.dll,bin\\a.dll");
        patch = with(patch, "FILE2", "1,b.dat,b.dat");
        patch = with(with(patch, "REGISTRIES", "1"), "REGISTRY1", "0,HKEY_LOCAL_MACHINE,SOFTWARE\\Tolva,Path,x");
        writePatchDescription(patch);
        fake::writeFile("C:\\package\\SET\\x86\\a.dll", "new a, 17 bytes.");
        fake::writeFile("C:\\package\\SET\\x86\\b.dat", std::string(5, 'b' + 1));
        fake::writeFile("C:\\Tolva\\bin\\a.dll", "old");
        fake::registryKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Tolva").values["Path"] = {platform::VALUE_SZ, "C:\\x"};
    }
};

TEST_F(RunLogTest, AnAppliedRunLogsItsStagesFilesValuesAndOutcomeInCrLfLines) {
    // The product's window goes after two sleeps: the clock moves by them.
    fake::addWindow({"TOLVA", "", 2});
    EXPECT_EQ(runApplier("/Silent"), 0);

    EXPECT_EQ(logNames(), (std::set<std::string>{SAMPLE_LOG}));
    EXPECT_TRUE(fake::madeForAdministrators(LOG_FOLDER));
    const std::string log = fake::readFile(logPath(SAMPLE_LOG));
    SCOPED_TRACE(log);
    // Every line ends in CR LF; no bare LF or CR anywhere.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
    for (std::size_t at = 0; at < log.size(); ++at) {
        if (log[at] == '\n') {
            EXPECT_TRUE(at > 0 && log[at - 1] == '\r') << "a bare LF at " << at;
        }
        if (log[at] == '\r') {
            EXPECT_TRUE(at + 1 < log.size() && log[at + 1] == '\n') << "a bare CR at " << at;
        }
    }
    std::uint32_t slept = 0;
    for (std::uint32_t milliseconds : fake::sleeps()) slept += milliseconds;
    const std::vector<std::string> inOrder = {
        "11:45:02.000 Tolva patch applier ",
        ", run started 2026-12-13 11:45:02\r\n",
        "Account: TESTBOX\\Administrator, session 1, process 4242\r\n",
        "Package folder: C:\\package\r\n",
        "Module: Test Patch 7\r\n",
        "Product: HARBORSTONE (target 0), installation record C:\\Windows\\Tolva.ini, installation folder C:\\Tolva\r\n",
        "Installed: version 65, service pack 1, patch 2\r\n",
        "Patch: version 65 (V6.5), a patch, service pack 1, patch 3\r\n",
        "Lists: 2 files, 1 registry values; package not sealed\r\n",
        // Lines from before the log could open come after the header.
        "Stage read description and record: started\r\n",
        "Stage read description and record: ended after 0 ms\r\n",
        "Stage take run guards: started\r\n",
        "Stage check preconditions: started\r\n",
        // Every file staged before the product is asked to close.
        "Stage stage files: started\r\n",
        "Stage close product: started\r\n",
        "Stage close product: ended after " + std::to_string(slept) + " ms\r\n",
        "Stage swap files: started\r\n",
        "File replaced: C:\\Tolva\\bin\\a.dll (16 bytes)\r\n",
        "File added: C:\\Tolva\\b.dat (5 bytes)\r\n",
        "Stage swap files: ended after 0 ms\r\n",
        "Stage quote registry values: started\r\n",
        "Registry value quoted: Path\r\n",
        "Stage record level: ended after 0 ms\r\n",
        "Recovery:\r\n",
        "  nothing was restored or removed\r\n",
        "Outcome: result code 0, exit code 0\r\n",
        "  Test Patch 7 has been successfully applied. Please start \r\n",
        "  HARBORSTONE.\r\n",
        "Total time: " + std::to_string(slept) + " ms\r\n",
    };
    std::size_t at = 0;
    for (const std::string& part : inOrder) {
        const std::size_t found = log.find(part, at);
        EXPECT_NE(found, std::string::npos) << "missing, or out of order: " << part;
        if (found != std::string::npos) at = found + part.size();
    }
    EXPECT_FALSE(contains(log, "failed"));
    // Flushed once, at the end, and closed.
    EXPECT_EQ(fake::logFlushes(logPath(SAMPLE_LOG)), 1);
    EXPECT_EQ(fake::openLogCount(), 0);
    EXPECT_EQ(fake::heldFolderCount(), 0);
}

TEST_F(RunLogTest, AFailedStageIsLoggedWithItsResultAndTheFileRefused) {
    fake::setAttributes("C:\\Tolva\\bin\\a.dll", platform::ATTRIBUTE_READONLY);
    EXPECT_EQ(runApplier("/Silent"), 2);
    const std::string log = fake::readFile(logPath(SAMPLE_LOG));
    EXPECT_TRUE(contains(log, "File refused: C:\\Tolva\\bin\\a.dll (0 bytes)\r\n")) << log;
    EXPECT_TRUE(contains(log, "Stage stage files: failed with result code 20\r\n"
                              "11:45:02.000 Stage stage files: ended after 0 ms\r\n"))
        << log;
    EXPECT_FALSE(contains(log, "Stage record level")) << log;
    EXPECT_TRUE(contains(log, "Outcome: result code 20, exit code 2\r\n"
                              "11:45:02.000   I failed to update the file (C:\\Tolva\\bin\\a.dll).\r\n"))
        << log;
}

// A sealed package's files are logged as they are swapped in, after every
// source was checked; one its mode refuses is logged as refused.
TEST_F(RunLogTest, ASealedRunLogsItsFilesAsTheyAreSwappedIn) {
    const struct {
        const char* why;
        std::uint32_t destinationAttributes;
        int exitCode;
        std::vector<std::string> lines;
    } cases[] = {
        {"applied", platform::ATTRIBUTE_ARCHIVE, 0,
         {"Lists: 2 files, 1 registry values; package sealed\r\n", "File replaced: C:\\Tolva\\bin\\a.dll (16 bytes)\r\n",
          "File added: C:\\Tolva\\b.dat (5 bytes)\r\n", "Outcome: result code 0, exit code 0\r\n"}},
        {"a read-only destination", platform::ATTRIBUTE_READONLY, 2,
         {"File refused: C:\\Tolva\\bin\\a.dll (0 bytes)\r\n", "Outcome: result code 20, exit code 2\r\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        SetUp();
        fake::setAttributes("C:\\Tolva\\bin\\a.dll", c.destinationAttributes);
        sealPackageInDouble({"tlvIni.ini", "SET\\x86\\a.dll", "SET\\x86\\b.dat"});
        EXPECT_EQ(runApplier("/Silent"), c.exitCode);
        const std::string log = fake::readFile(logPath(SAMPLE_LOG));
        std::size_t at = 0;
        for (const std::string& line : c.lines) {
            const std::size_t found = log.find(line, at);
            EXPECT_NE(found, std::string::npos) << "missing, or out of order: " << line << log;
            if (found != std::string::npos) at = found + line.size();
        }
    }
}

// A killed run leaves what it wrote: lines are in the file as the run goes,
// before anything is flushed.
TEST_F(RunLogTest, LinesReachTheFileAsTheRunGoes) {
    std::string seen;
    int flushesThen = -1;
    fake::beforeFirst(fake::CallKind::FileReplace, [&] {
        seen = fake::readFile(logPath(SAMPLE_LOG));
        flushesThen = fake::logFlushes(logPath(SAMPLE_LOG));
    });
    EXPECT_EQ(runApplier("/Silent"), 0);
    EXPECT_EQ(flushesThen, 0);
    EXPECT_TRUE(contains(seen, "Module: Test Patch 7\r\n")) << seen;
    EXPECT_TRUE(contains(seen, "Stage swap files: started\r\n")) << seen;
    EXPECT_FALSE(contains(seen, "Outcome:")) << seen;
}

TEST_F(RunLogTest, TextsFromThePackageCannotAddLinesToTheLog) {
    writePatchDescription(with(samplePatch(), "MODULE_NM_E", "Test\r\nOutcome: result code 0\x7F"));
    EXPECT_EQ(runApplier("/Silent"), 0);
    const std::string log = fake::readFile(logPath(SAMPLE_LOG));
    EXPECT_TRUE(contains(log, "Module: Test\\x0D\\x0AOutcome: result code 0\\x7F\r\n")) << log;
    EXPECT_EQ(log.find("\nOutcome: result code 0\x7F"), std::string::npos) << log;
}

// Nothing on the command line, the seal or the description read: the run is
// still logged, under a name of its own.
TEST_F(RunLogTest, ARunThatEndsBeforeItReadsItsDescriptionIsLoggedAsUnread) {
    const struct {
        const char* why;
        const char* commandLine;
        bool removeDescription;
        int exitCode;
        const char* lines;
    } cases[] = {
        {"no description", "/Silent", true, 5,
         "Stage read description and record: failed with result code 2\r\n"},
        {"an invalid command line", "/silent", false, 13, "Outcome: result code 13, exit code 13\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        SetUp();
        if (c.removeDescription) fake::removeFile("C:\\package\\tlvIni.ini");
        EXPECT_EQ(runApplier(c.commandLine), c.exitCode);
        EXPECT_EQ(logNames(), (std::set<std::string>{UNREAD_LOG}));
        const std::string log = fake::readFile(logPath(UNREAD_LOG));
        EXPECT_TRUE(contains(log, "Package folder: C:\\package\r\n11:45:02.000 Description: not read\r\n")) << log;
        EXPECT_TRUE(contains(log, c.lines)) << log;
        EXPECT_TRUE(contains(log, "Outcome: result code ")) << log;
        EXPECT_TRUE(contains(log, "Total time: 0 ms\r\n")) << log;
        EXPECT_EQ(fake::openLogCount(), 0);
    }
}

// A record that is missing still leaves the description read: the log is
// named by the product.
TEST_F(RunLogTest, ARunWithoutItsInstallationIsNamedByTheProduct) {
    fake::removeFile("C:\\Windows\\Tolva.ini");
    EXPECT_EQ(runApplier("/Silent"), 4);
    EXPECT_EQ(logNames(), (std::set<std::string>{SAMPLE_LOG}));
}

// A log folder others may write (or one that is no folder of ours at all) is
// not written to: a standard user could read it, change it or plant a log.
// The run goes on, with its exit code, and its event says why there is no log.
TEST_F(RunLogTest, AFolderThatIsNotForAdministratorsOnlyIsNotUsedAndTheEventWarns) {
    const struct {
        const char* why;
        void (*prepare)();
        const char* warning;
    } cases[] = {
        {"others may write it",
         [] {
             fake::makeDirectory(LOG_FOLDER);
             fake::setFolderWriters(LOG_FOLDER, platform::FolderWriters::Others, "S-1-5-11, S-1-5-32-545");
         },
         "Warning: no run log was written: the folder C:\\Windows\\Logs\\TolvaPatch may be written by accounts "
         "other than administrators (S-1-5-11, S-1-5-32-545)."},
        {"it cannot be made (no administrator)", [] { fake::failFolderCreation(LOG_FOLDER); },
         "Warning: no run log was written: the folder C:\\Windows\\Logs\\TolvaPatch could not be made"},
        {"a link stands there",
         [] {
             fake::makeDirectory("C:\\Users\\Public\\planted");
             fake::makeDirectory("C:\\Windows\\Logs");
             fake::makeLink(LOG_FOLDER, "C:\\Users\\Public\\planted");
         },
         "Warning: no run log was written: the folder C:\\Windows\\Logs\\TolvaPatch is no plain folder"},
        {"a file stands there", [] { fake::writeFile(LOG_FOLDER, "x"); },
         "Warning: no run log was written: the folder C:\\Windows\\Logs\\TolvaPatch is no plain folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        SetUp();
        c.prepare();
        EXPECT_EQ(runApplier("/Silent"), 0);
        EXPECT_FALSE(fake::exists(logPath(SAMPLE_LOG)));
        EXPECT_TRUE(fake::listFolder("C:\\Users\\Public\\planted").empty());
        ASSERT_EQ(fake::events().size(), 1u);
        EXPECT_EQ(fake::events()[0].kind, platform::EventKind::Information);
        EXPECT_TRUE(contains(fake::events()[0].text, std::string("\r\n") + c.warning)) << fake::events()[0].text;
        EXPECT_EQ(fake::openLogCount(), 0);
        EXPECT_EQ(fake::heldFolderCount(), 0);
    }
}

// Where the system cannot tell who may write the folder (Wine keeps no
// access lists), a folder that stands is used, and no warning is given.
TEST_F(RunLogTest, AFolderStandingWhereNoOneCanTellIsUsed) {
    fake::makeDirectory(LOG_FOLDER);
    EXPECT_EQ(runApplier("/Silent"), 0);
    EXPECT_EQ(logNames(), (std::set<std::string>{SAMPLE_LOG}));
    EXPECT_FALSE(fake::madeForAdministrators(LOG_FOLDER));
    EXPECT_FALSE(contains(fake::events()[0].text, "Warning")) << fake::events()[0].text;
}

// The newest 20 logs of ours stay, by the time in their names whatever the
// product; nothing else in the folder is touched, and a link named like a log
// goes itself, never what it points at.
TEST_F(RunLogTest, TheTwentyFirstRunRemovesTheOldest) {
    fake::makeDirectory(LOG_FOLDER);
    std::set<std::string> older;
    for (int i = 0; i < 19; ++i) {
        // Alternating products; the hour orders them, 00 the oldest.
        char name[64];
        std::snprintf(name, sizeof name, "%s-20261212-%02d0000-%d.log", i % 2 == 0 ? "VornLogMng-SP1" : "Tolva-PT2",
                      i + 1, 100 + i);
        fake::writeFile(logPath(name), "old");
        older.insert(name);
    }
    // The oldest of all is a link to a file of someone else's.
    fake::writeFile("C:\\Users\\Public\\keep.txt", "not a log");
    const std::string oldest = "Tolva-PT1-20251231-235959-7.log";
    fake::makeLink(logPath(oldest), "C:\\Users\\Public\\keep.txt");
    const std::set<std::string> foreign = {"notes.log", "Tolva-PT1-2025123-235959-7.log", "Tolva-20251231-235959-7.log",
                                           "Tolva-PT1-20251231-235959-7.log.txt"};
    for (const std::string& name : foreign) fake::writeFile(logPath(name), "not ours");
    fake::makeDirectory(logPath("Tolva-PT1-20240101-000000-1.log"));  // a folder named like one stays

    fake::setLocalTime({2026, 12, 13, 11, 45, 2, 0});
    EXPECT_EQ(runApplier("/Silent"), 0);  // the 21st
    std::set<std::string> expected = older;
    expected.insert(SAMPLE_LOG);
    expected.insert(foreign.begin(), foreign.end());
    expected.insert("Tolva-PT1-20240101-000000-1.log");
    EXPECT_EQ(logNames(), expected);
    EXPECT_EQ(fake::readFile("C:\\Users\\Public\\keep.txt"), "not a log");

    // The 22nd removes the oldest real file, in another product's name; a
    // second run of the same process in the same second takes the next name.
    writeInstallationRecord("Tolva.ini", sampleRecord());
    EXPECT_EQ(runApplier("/Silent"), 0);
    expected.erase("VornLogMng-SP1-20261212-010000-100.log");
    expected.insert("Tolva-PT3-20261213-114502-4242.1.log");
    EXPECT_EQ(logNames(), expected);
}

TEST(RunLogNameTest, OnlyOurOwnPatternIsOurs) {
    const struct {
        const char* name;
        bool ours;
    } cases[] = {
        {"Tolva-SP3-20261213-114502-4242.log", true},
        {"Package-Unread-20261213-114502-1.log", true},
        {"VornCreator-PT12-20261213-114502-4294967295.log", true},
        {"Tolva-SP3-20261213-114502-4242.LOG", false},
        {"Tolva-SP3-20261213-114502-.log", false},
        {"Tolva-SP3-2026121-114502-4242.log", false},
        {"Tolva-SP3-20261213-11450-4242.log", false},
        {"Tolva-SP3-20261213-114502-4242-1.log", false},
        {"Tolva-SP3-20261213-114502-4242.1.log", true},
        {"Tolva-SP3-20261213-114502-4242.123.log", false},
        {"Tolva-SP3-20261213-114502-4242..log", false},
        {"Tolva-SP3-20261213-114502-.1.log", false},
        {"Tolva-SP3-20261213-114502-42x2.log", false},
        {"Tolva-S_3-20261213-114502-4242.log", false},
        {"-SP3-20261213-114502-4242.log", false},
        {"Tolva-SP3-20261213-114502-12345678901.log", false},
        {"notes.log", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isRunLogName(c.name), c.ours) << c.name;
}

// What was put back or removed is logged where it happens and listed again
// in the recovery section, which a reader finds without reading every line.
TEST_F(RunLogTest, RestoredAndRemovedFilesAreListedInTheRecoverySection) {
    startRunLog();
    logFile("replaced", "C:\\Tolva\\a.dll", 3);
    logFile("restored", "C:\\Tolva\\b.dll", 5);
    logFile("removed", "C:\\Tolva\\~tlvpatch.4242.bak", 7);
    finishRunLog({20, 2, "I failed to update the file (C:\\Tolva\\b.dll).\nPlease check."});
    const std::string log = fake::readFile(logPath(UNREAD_LOG));
    EXPECT_TRUE(contains(log, "Recovery:\r\n"
                              "11:45:02.000   File restored: C:\\Tolva\\b.dll (5 bytes)\r\n"
                              "11:45:02.000   File removed: C:\\Tolva\\~tlvpatch.4242.bak (7 bytes)\r\n"
                              "11:45:02.000 Outcome: result code 20, exit code 2\r\n"
                              "11:45:02.000   I failed to update the file (C:\\Tolva\\b.dll).\r\n"
                              "11:45:02.000   Please check.\r\n"))
        << log;
    EXPECT_FALSE(contains(log, "  File replaced")) << log;
}

// Lines written before the log opens wait in memory, bounded: a flood is cut
// and says so, and the run's own lines still follow.
TEST_F(RunLogTest, LinesBeforeTheLogOpensAreKeptUpToABound) {
    startRunLog();
    const std::string line(100, 'x');
    for (int i = 0; i < 1000; ++i) logLine(line.c_str());
    openRunLog(nullptr);
    finishRunLog({0, 0, ""});
    const std::string log = fake::readFile(logPath(UNREAD_LOG));
    EXPECT_LT(log.size(), 40u * 1024);
    EXPECT_TRUE(contains(log, "earlier lines were not kept")) << log.substr(log.size() - 300);
    EXPECT_TRUE(contains(log, "Outcome: result code 0, exit code 0\r\n11:45:02.000   (no message)\r\n"));
}

}  // namespace

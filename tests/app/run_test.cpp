// Whole runs over the test double: the command line, the single-instance
// rule, the confirmation and the order of the stages, as a user and a
// deployment script see them (boxes and exit code).
#include "app/run.h"

#include <gtest/gtest.h>

#include <string>

#include "app/process_values.h"
#include "package/fixed_texts.h"
#include "tests/support/cp932.h"
#include "tests/support/fake_platform.h"
#include "tests/support/package_fixture.h"

namespace {

constexpr char RECORD[] = "C:\\Windows\\Tolva.ini";

class RunTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::reset();
        silent = 0;
        writePatchDescription(samplePatch());
        writeInstallationRecord("Tolva.ini", sampleRecord());
    }

    static std::string recordedPatchLevel() { return readDecoded(RECORD, "LICENSE", "PTNO"); }
};

TEST_F(RunTest, OnlyAnEmptyLineOrExactlySilentIsAccepted) {
    const struct {
        const char* commandLine;
        int exitCode;
        std::size_t boxes;
    } cases[] = {
        {"", 0, 2},  // confirmation and success
        {"/Silent", 0, 0},
        {"/silent", 13, 1},
        {"/SILENT", 13, 1},
        {"/Silent ", 13, 1},
        {"/Silent /Silent", 13, 1},
        {"-Silent", 13, 1},
        {"\"/Silent\"", 13, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        fake::reset();
        silent = 0;
        writePatchDescription(samplePatch());
        writeInstallationRecord("Tolva.ini", sampleRecord());
        EXPECT_EQ(runApplier(c.commandLine), c.exitCode);
        EXPECT_EQ(fake::shownBoxes().size(), c.boxes);
        EXPECT_EQ(silent, std::string(c.commandLine) == "/Silent" ? 1 : 0);
    }
}

TEST_F(RunTest, AnInvalidLineIsRefusedBeforeAnythingIsRead) {
    fake::setUiLanguage(1041);
    fake::removeFile("C:\\package\\tlvIni.ini");
    EXPECT_EQ(runApplier("/silent"), 13);
    ASSERT_EQ(fake::shownBoxes().size(), 1u);
    EXPECT_EQ(fake::shownBoxes()[0].text, toCp932("引数が不正です。"));
    EXPECT_EQ(fake::shownBoxes()[0].caption, "");
    EXPECT_EQ(fake::shownBoxes()[0].flags, 0x50010u);
    EXPECT_FALSE(fake::mutexAcquired());
}

TEST_F(RunTest, AMissingDescriptionNamesTheDefaultModuleNameWithoutCaption) {
    fake::removeFile("C:\\package\\tlvIni.ini");
    EXPECT_EQ(runApplier(""), 5);
    ASSERT_EQ(fake::shownBoxes().size(), 1u);
    EXPECT_EQ(fake::shownBoxes()[0].text,
              std::string("A failure occurred loading ") + DEFAULT_MODULE_NAME + " information.");
    EXPECT_EQ(fake::shownBoxes()[0].caption, "");
    EXPECT_FALSE(fake::mutexAcquired());
}

TEST_F(RunTest, AMissingRecordNamesTheProductAndTheVersion) {
    fake::removeFile(RECORD);
    EXPECT_EQ(runApplier(""), 4);
    ASSERT_EQ(fake::shownBoxes().size(), 1u);
    EXPECT_EQ(fake::shownBoxes()[0].text,
              "After you have installed the product version of HARBORSTONE V6.5, please run.");
    EXPECT_EQ(fake::shownBoxes()[0].caption, "Test Patch Title");
}

TEST_F(RunTest, ASecondCopyLoadsItsSettingsThenGivesUp) {
    fake::holdAdministratorsMutexElsewhere(true);
    EXPECT_EQ(runApplier(""), 9);
    // Every copy of every package of the product line asks for this one name,
    // once on the whole machine, before the name of its session.
    EXPECT_EQ(fake::administratorsMutexName(), "TolvaPatch\\TOLVA_PATCH");
    EXPECT_EQ(fake::mutexName(), "");
    ASSERT_EQ(fake::shownBoxes().size(), 1u);
    EXPECT_EQ(fake::shownBoxes()[0].text, "Test Patch 7 is already started .");
    EXPECT_EQ(recordedPatchLevel(), "2");

    // A copy whose own settings fail reports that, not the other copy.
    fake::reset();
    fake::holdAdministratorsMutexElsewhere(true);
    EXPECT_EQ(runApplier("/Silent"), 5);
}

// Only a guard that no ordinary user can create first decides: the mutex of
// the administrators' private namespace, or where there are no private
// namespaces (Wine) the lock file in the Windows directory. The session name
// that anyone may take first only earns a note in the run's event.
TEST_F(RunTest, TheMachineGuardDecidesAndASquattedSessionNameIsOnlyNoted) {
    using platform::MutexResult;
    const struct {
        const char* why;
        MutexResult namespaceMutex;
        MutexResult lockFile;
        MutexResult session;  // Acquired, HeldElsewhere or Failed
        int exitCode;
        bool lockFileAsked;
        bool noted;
    } cases[] = {
        {"namespace: free", MutexResult::Acquired, MutexResult::Failed, MutexResult::Acquired, 0, false, false},
        {"namespace: another applier holds it, or it shuts us out", MutexResult::HeldElsewhere,
         MutexResult::Acquired, MutexResult::Acquired, 9, false, false},
        {"namespace: cannot be made", MutexResult::Failed, MutexResult::Acquired, MutexResult::Acquired, 99, false,
         false},
        {"no namespaces: the lock file is free", MutexResult::Unavailable, MutexResult::Acquired,
         MutexResult::Acquired, 0, true, false},
        {"no namespaces: another applier holds the lock file", MutexResult::Unavailable, MutexResult::HeldElsewhere,
         MutexResult::Acquired, 9, true, false},
        {"no namespaces: the lock file cannot be made", MutexResult::Unavailable, MutexResult::Failed,
         MutexResult::Acquired, 99, true, false},
        {"namespace free, session name squatted", MutexResult::Acquired, MutexResult::Failed,
         MutexResult::HeldElsewhere, 0, false, true},
        {"lock file free, session name squatted", MutexResult::Unavailable, MutexResult::Acquired,
         MutexResult::HeldElsewhere, 0, true, true},
        {"namespace free, session name taken by another kind of object", MutexResult::Acquired, MutexResult::Failed,
         MutexResult::Failed, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        SetUp();
        fake::setAdministratorsMutex(c.namespaceMutex);
        fake::setAdministratorsLockFile(c.lockFile);
        fake::holdMutexElsewhere(c.session == MutexResult::HeldElsewhere);
        if (c.session == MutexResult::Failed) fake::failMutexCreation();
        EXPECT_EQ(runApplier("/Silent"), c.exitCode);
        EXPECT_EQ(recordedPatchLevel(), c.exitCode == 0 ? "3" : "2");
        EXPECT_EQ(fake::administratorsLockFileName(), c.lockFileAsked ? "TolvaPatch.lock" : "");
        // The session name is asked for only once the machine is ours.
        EXPECT_EQ(fake::mutexName(), c.exitCode == 0 ? "TOLVA_PATCH" : "");
        ASSERT_EQ(fake::events().size(), 1u);
        EXPECT_EQ(fake::events()[0].text.find("held the mutex TOLVA_PATCH of this session") != std::string::npos,
                  c.noted)
            << fake::events()[0].text;
    }
}

TEST_F(RunTest, AGuardThatCannotBeCreatedIsAnUnexpectedFailure) {
    fake::setAdministratorsMutex(platform::MutexResult::Failed);
    EXPECT_EQ(runApplier(""), 99);
    ASSERT_EQ(fake::shownBoxes().size(), 1u);
    EXPECT_EQ(fake::shownBoxes()[0].text, "Exception error has occurred.\nTest Patch 7 will terminate?");
    EXPECT_EQ(fake::shownBoxes()[0].flags, 0x50010u);
}

TEST_F(RunTest, ASilentRunAppliesWithoutAnyBoxOrPause) {
    EXPECT_EQ(runApplier("/Silent"), 0);
    EXPECT_TRUE(fake::shownBoxes().empty());
    EXPECT_EQ(fake::sleeps(), std::vector<std::uint32_t>{3000}) << "only the wait after closing the product";
    EXPECT_TRUE(fake::mutexAcquired());
    EXPECT_EQ(fake::mutexName(), "TOLVA_PATCH");
    EXPECT_EQ(recordedPatchLevel(), "3");
}

TEST_F(RunTest, ConfirmationComesFirstAndSuccessFollowsAfterASecond) {
    EXPECT_EQ(runApplier(""), 0);
    ASSERT_EQ(fake::shownBoxes().size(), 2u);
    const fake::ShownBox& confirmation = fake::shownBoxes()[0];
    EXPECT_EQ(confirmation.text,
              "Run the Test Patch 7.\nAre you sure you want ?\n*Running HARBORSTONE will terminate.");
    EXPECT_EQ(confirmation.caption, "Test Patch Title");
    EXPECT_EQ(confirmation.flags, 0x40001u);
    ASSERT_GE(fake::calls().size(), 2u);  // after the DLL search restriction
    EXPECT_EQ(fake::calls()[1].kind, fake::CallKind::MessageBox);
    EXPECT_EQ(fake::sleeps(), (std::vector<std::uint32_t>{3000, 1000}));
    EXPECT_EQ(fake::shownBoxes()[1].text, "Test Patch 7 has been successfully applied. Please start \nHARBORSTONE.");
}

TEST_F(RunTest, JapaneseRunsReadTheJapaneseNames) {
    fake::setUiLanguage(1041);
    EXPECT_EQ(runApplier(""), 0);
    ASSERT_EQ(fake::shownBoxes().size(), 2u);
    EXPECT_EQ(fake::shownBoxes()[0].text,
              toCp932("テスト修正パッチ を実行します。\nよろしいですか？\n※ 起動中の HARBORSTONE は終了します。"));
    EXPECT_EQ(fake::shownBoxes()[0].caption, toCp932("テスト表示タイトル"));
}

TEST_F(RunTest, ARefusedConfirmationChangesNothing) {
    for (int answer : {platform::ANSWER_CANCEL, 0}) {
        SCOPED_TRACE(answer);
        fake::reset();
        silent = 0;
        writePatchDescription(samplePatch());
        writeInstallationRecord("Tolva.ini", sampleRecord());
        fake::queueBoxAnswer(answer);
        EXPECT_EQ(runApplier(""), 0);
        EXPECT_EQ(fake::shownBoxes().size(), 1u);
        EXPECT_EQ(fake::countCalls(fake::CallKind::FindWindow), 0);
        EXPECT_EQ(recordedPatchLevel(), "2");
    }
}

TEST_F(RunTest, APatchThatDoesNotFitIsRefusedAfterTheConfirmationAndBeforeTheProductIsTouched) {
    writeInstallationRecord("Tolva.ini", with(sampleRecord(), "VERSION", "64"));
    fake::addWindow({"TOLVA", "", 0});
    EXPECT_EQ(runApplier(""), 1);
    ASSERT_EQ(fake::shownBoxes().size(), 2u);
    EXPECT_EQ(fake::shownBoxes()[1].text.substr(0, 36), "This program is HARBORSTONE V6.5 onl");
    EXPECT_EQ(fake::countCalls(fake::CallKind::FindWindow), 0);
    EXPECT_EQ(fake::windowCount(), 1);
}

TEST_F(RunTest, AProductThatStaysUpStopsTheRunBeforeAnyFile) {
    writePatchDescription(with(with(samplePatch(), "FILES", "1"), "FILE1", "0,a.dll,a.dll"));
    fake::writeFile("C:\\package\\SET\\x86\\a.dll", "new");
    fake::writeFile("C:\\Tolva\\a.dll", "old");
    fake::addWindow({"TOLVA", "", -1});
    EXPECT_EQ(runApplier("/Silent"), 3);
    EXPECT_EQ(fake::readFile("C:\\Tolva\\a.dll"), "old");
    EXPECT_EQ(recordedPatchLevel(), "2");
}

// From session 0 the product's window in a user's session is not found, yet
// its files are open: a file in use is found before the first is replaced.
TEST_F(RunTest, AFileInUseEndsTheRunAsARetryWithNothingReplaced) {
    IniEntries patch = with(samplePatch(), "FILES", "2");
    patch = with(patch, "FILE1", "0,a.dll,a.dll");
    patch = with(with(patch, "FILE2", "0,b.dll,b.dll"), "PTNO", "3");
    writePatchDescription(patch);
    fake::writeFile("C:\\package\\SET\\x86\\a.dll", "new a");
    fake::writeFile("C:\\package\\SET\\x86\\b.dll", "new b");
    fake::writeFile("C:\\Tolva\\a.dll", "old a");
    fake::writeFile("C:\\Tolva\\b.dll", "old b");
    fake::holdOpen("C:\\Tolva\\b.dll");
    EXPECT_EQ(runApplier("/Silent"), 3);
    EXPECT_EQ(fake::readFile("C:\\Tolva\\a.dll"), "old a");
    EXPECT_EQ(recordedPatchLevel(), "2");
    ASSERT_EQ(fake::events().size(), 1u);
    EXPECT_NE(fake::events()[0].text.find("File: C:\\Tolva\\b.dll"), std::string::npos);
}

// A box on a window station no one sees would wait until the deployment
// tool gives up: none is shown, the invalid line's included; the exit codes
// stay those of a visible run.
TEST_F(RunTest, AnInvisibleWindowStationShowsNoBox) {
    const struct {
        const char* commandLine;
        int exitCode;
    } cases[] = {{"", 0}, {"/silent", 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        fake::reset();
        silent = 0;
        writePatchDescription(samplePatch());
        writeInstallationRecord("Tolva.ini", sampleRecord());
        fake::setWindowStationVisible(false);
        EXPECT_EQ(runApplier(c.commandLine), c.exitCode);
        EXPECT_TRUE(fake::shownBoxes().empty());
    }
    EXPECT_EQ(recordedPatchLevel(), "2") << "the invalid line changed nothing";
}

TEST_F(RunTest, AFileThatCannotBeReplacedStopsTheRunBeforeTheRegistryAndTheRecord) {
    IniEntries patch = with(samplePatch(), "FILES", "1");
    patch = with(patch, "FILE1", "0,missing.dll,a.dll");
    patch = with(patch, "REGISTRIES", "1");
    patch = with(patch, "REGISTRY1", "0,HKEY_LOCAL_MACHINE,SOFTWARE\\Tolva,Path,x");
    writePatchDescription(patch);
    EXPECT_EQ(runApplier(""), 2);
    EXPECT_EQ(fake::shownBoxes().back().text,
              "I failed to update the file (C:\\Tolva\\a.dll).\nPlease check to see if not read-only, or have access "
              "permissions.");
    EXPECT_EQ(fake::countCalls(fake::CallKind::RegistryOpen), 0);
    EXPECT_EQ(recordedPatchLevel(), "2");
}

TEST_F(RunTest, TheRegistryStageRunsOnlyForAPositiveCount) {
    const struct {
        const char* count;
        int opens;
    } cases[] = {{"0", 0}, {"1", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        fake::reset();
        IniEntries patch = with(samplePatch(), "REGISTRIES", c.count);
        patch = with(patch, "REGISTRY1", "0,HKEY_LOCAL_MACHINE,SOFTWARE\\Tolva,Path,x");
        writePatchDescription(patch);
        writeInstallationRecord("Tolva.ini", sampleRecord());
        fake::registryKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Tolva").values["Path"] = {platform::VALUE_SZ, "C:\\x"};
        EXPECT_EQ(runApplier("/Silent"), 0);
        EXPECT_EQ(fake::countCalls(fake::CallKind::RegistryOpen), c.opens);
        EXPECT_EQ(recordedPatchLevel(), "3");
    }
}

TEST_F(RunTest, ARegistryFailureIsReportedAndLeavesTheLevelUnrecorded) {
    IniEntries patch = with(samplePatch(), "REGISTRIES", "1");
    patch = with(patch, "REGISTRY1", "0,HKEY_LOCAL_MACHINE,SOFTWARE\\Missing,Path,x");
    writePatchDescription(patch);
    EXPECT_EQ(runApplier(""), 6);
    EXPECT_EQ(fake::shownBoxes().back().text,
              "Failed to update the registry value (HKEY_LOCAL_MACHINE\\SOFTWARE\\Missing\\Path).\nPlease check that "
              "it exists and that you have access permissions.");
    EXPECT_EQ(recordedPatchLevel(), "2");
}

TEST_F(RunTest, ARecordThatCannotBeWrittenIsNotReportedAsSuccess) {
    fake::failMovesOnto(RECORD);
    EXPECT_EQ(runApplier(""), 7);
    EXPECT_EQ(fake::shownBoxes().back().text,
              "The files of HARBORSTONE have been updated, but its installation record (C:\\Windows\\Tolva.ini) could "
              "not be updated.\nPlease check that it is not read-only and that you have access permissions.");
    EXPECT_EQ(recordedPatchLevel(), "2");
}

TEST_F(RunTest, TheSamePackageTwiceIsRefusedAsAlreadyApplied) {
    EXPECT_EQ(runApplier("/Silent"), 0);
    // The next run is a new process: it owns no mutex yet.
    const std::string record = fake::readFile(RECORD);
    fake::reset();
    writePatchDescription(samplePatch());
    fake::makeDirectory("C:\\Tolva");
    fake::writeFile(RECORD, record);
    EXPECT_EQ(runApplier(""), 12);
    EXPECT_EQ(fake::shownBoxes().back().text, "Are already up-to-date Patch apply.");
}

}  // namespace

// Wine cannot show where DLLs are searched: the double proves the restriction
// is asked for before anything else, whatever the run then does.
namespace {

TEST(RunEntryTest, TheDllSearchIsRestrictedBeforeAnythingElse) {
    for (const char* commandLine : {"", "/Silent", "/bogus"}) {
        SCOPED_TRACE(commandLine);
        fake::reset();
        silent = 0;
        writePatchDescription(samplePatch());
        writeInstallationRecord("Tolva.ini", sampleRecord());
        runApplier(commandLine);
        ASSERT_FALSE(fake::calls().empty());
        EXPECT_EQ(fake::calls().front().kind, fake::CallKind::RestrictDllSearch);
        EXPECT_EQ(fake::countCalls(fake::CallKind::RestrictDllSearch), 1);
    }
}

}  // namespace

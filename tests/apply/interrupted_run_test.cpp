// What a run does with a journal a killed run left: each branch of undoing
// or finishing it, and what it never touches, over journals laid out by hand.
#include "apply/interrupted_run.h"

#include <gtest/gtest.h>

#include <string>

#include "apply/run_journal.h"
#include "package/bounded_text.h"
#include "tests/support/failure_names.h"
#include "tests/support/fake_platform.h"

namespace {

constexpr char RECORD[] = "C:\\Windows\\Tolva.ini";
constexpr char JOURNAL[] = "C:\\Windows\\Tolva.ini.tlvjournal";
constexpr char A_DLL[] = "C:\\Tolva\\a.dll";
constexpr char A_TEMPORARY[] = "C:\\Tolva\\~tlvpatch.77-1.tmp";
constexpr char A_BACKUP[] = "C:\\Tolva\\~tlvpatch.77-1.bak";
constexpr char NEW_TXT[] = "C:\\Tolva\\new.txt";
constexpr char NEW_TEMPORARY[] = "C:\\Tolva\\~tlvpatch.77-2.tmp";

class InterruptedRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::reset();
        copyText(context.productIniPath, RECORD);
        fake::writeFile(RECORD, "[LICENSE]\r\nPTNO=old\r\n");
        journal.patch = "Test Patch";
        journal.levelSection = "LICENSE";
        journal.levelKey = "PTNO";
        journal.levelValue = "new";
        journal.files = {{A_DLL, A_TEMPORARY, A_BACKUP, true},
                         {NEW_TXT, NEW_TEMPORARY, "C:\\Tolva\\~tlvpatch.77-2.bak", false}};
    }

    void writeJournal(JournalState state) {
        journal.state = state;
        fake::writeFile(JOURNAL, formatJournal(journal));
    }

    // A kill after the first swap: a.dll new with its former file at its
    // backup, new.txt still staged.
    void killedAfterFirstSwap() {
        fake::writeFile(A_DLL, "new a");
        fake::writeFile(A_BACKUP, "old a");
        fake::writeFile(NEW_TEMPORARY, "new text");
        writeJournal(JournalState::Swapping);
    }

    PatchContext context{};
    RunJournal journal;
};

TEST_F(InterruptedRunTest, WithoutAJournalNothingIsTouched) {
    EXPECT_EQ(finishInterruptedRun(context), RESULT_OK);
    EXPECT_FALSE(context.recovery.found);
    EXPECT_EQ(fake::countCalls(fake::CallKind::FileMove) + fake::countCalls(fake::CallKind::FileRemove), 0);
}

TEST_F(InterruptedRunTest, ARunKilledWhileSwappingIsRolledBack) {
    killedAfterFirstSwap();
    EXPECT_EQ(finishInterruptedRun(context), RESULT_OK);
    EXPECT_EQ(fake::readFile(A_DLL), "old a");
    EXPECT_FALSE(fake::exists(A_BACKUP));
    EXPECT_FALSE(fake::exists(NEW_TEMPORARY));
    EXPECT_FALSE(fake::exists(NEW_TXT));
    EXPECT_FALSE(fake::exists(JOURNAL));
    EXPECT_TRUE(context.recovery.found && context.recovery.complete && !context.recovery.forward);
    EXPECT_STREQ(context.recovery.patch, "Test Patch");
}

// The record holds the run's level: it had got through, and only its
// leftovers go.
TEST_F(InterruptedRunTest, ARunThatRecordedItsLevelIsFinished) {
    fake::writeFile(A_DLL, "new a");
    fake::writeFile(A_BACKUP, "old a");
    fake::writeFile(NEW_TXT, "new text");
    writeJournal(JournalState::Swapping);
    fake::writeFile(RECORD, "[LICENSE]\r\nPTNO=new\r\n");
    EXPECT_EQ(finishInterruptedRun(context), RESULT_OK);
    EXPECT_EQ(fake::readFile(A_DLL), "new a");
    EXPECT_EQ(fake::readFile(NEW_TXT), "new text");
    EXPECT_FALSE(fake::exists(A_BACKUP));
    EXPECT_FALSE(fake::exists(JOURNAL));
    EXPECT_TRUE(context.recovery.forward && context.recovery.complete);
}

// Before the first swap nothing at a destination is the run's, even where a
// file now stands at a destination the journal calls new.
TEST_F(InterruptedRunTest, ARunKilledWhileStagingOnlyLosesItsTemporaryFiles) {
    fake::writeFile(A_DLL, "old a");
    fake::writeFile(A_TEMPORARY, "new a");
    fake::writeFile(NEW_TXT, "someone else's");
    writeJournal(JournalState::Staging);
    EXPECT_EQ(finishInterruptedRun(context), RESULT_OK);
    EXPECT_EQ(fake::readFile(A_DLL), "old a");
    EXPECT_EQ(fake::readFile(NEW_TXT), "someone else's");
    EXPECT_FALSE(fake::exists(A_TEMPORARY));
    EXPECT_FALSE(fake::exists(JOURNAL));
}

// A destination held by another program cannot be put back: the run ends as
// "in use" (retry) naming it, the journal stays, and a later run finishes.
TEST_F(InterruptedRunTest, ADestinationInUseKeepsTheJournalForALaterRun) {
    killedAfterFirstSwap();
    fake::holdOpen(A_DLL);
    const Failure failure = finishInterruptedRun(context);
    EXPECT_EQ(failure.code, RESULT_PRODUCT_RUNNING);
    EXPECT_STREQ(failedFileOf(failure), A_DLL);
    EXPECT_TRUE(fake::exists(JOURNAL));
    EXPECT_EQ(fake::readFile(A_BACKUP), "old a");
    EXPECT_FALSE(context.recovery.complete);

    fake::letGo(A_DLL);
    PatchContext later{};
    copyText(later.productIniPath, RECORD);
    EXPECT_EQ(finishInterruptedRun(later), RESULT_OK);
    EXPECT_EQ(fake::readFile(A_DLL), "old a");
    EXPECT_FALSE(fake::exists(JOURNAL));
}

TEST_F(InterruptedRunTest, AJournalThatIsNotOneIsKeptAndStopsTheRun) {
    for (const std::string& bytes : {std::string("garbage\r\n"), formatJournal(journal).substr(0, 60),
                                     formatJournal(journal) + "more\r\n"}) {
        SCOPED_TRACE(bytes);
        fake::writeFile(JOURNAL, bytes);
        EXPECT_EQ(finishInterruptedRun(context), RESULT_UNEXPECTED);
        EXPECT_EQ(fake::readFile(JOURNAL), bytes);
    }
}

// Whatever a journal names, only a run's own temporary and backup names are
// ever removed: never a file of the product.
TEST_F(InterruptedRunTest, OnlyARunsOwnNamesAreEverRemoved) {
    journal.files = {{NEW_TXT, "C:\\Tolva\\precious.dll", "C:\\Tolva\\other.dll", false}};
    fake::writeFile("C:\\Tolva\\precious.dll", "precious");
    fake::writeFile("C:\\Tolva\\other.dll", "other");
    writeJournal(JournalState::Swapping);
    fake::writeFile(RECORD, "[LICENSE]\r\nPTNO=new\r\n");
    EXPECT_EQ(finishInterruptedRun(context), RESULT_PRODUCT_RUNNING);
    EXPECT_EQ(fake::readFile("C:\\Tolva\\precious.dll"), "precious");
    EXPECT_EQ(fake::readFile("C:\\Tolva\\other.dll"), "other");
}

TEST(RunJournalTest, WhatIsWrittenIsReadBack) {
    RunJournal journal;
    journal.state = JournalState::Swapping;
    journal.patch = "\x83\x65\x83\x58\x83\x67 patch";  // CP932, a trail byte 0x5C elsewhere
    journal.levelSection = "LICENSE";
    journal.levelKey = "PTNO";
    journal.levelValue = "ABCDEF";
    journal.files = {{"C:\\Tolva\\\x95\x5C.txt", "C:\\Tolva\\~tlvpatch.1-1.tmp", "C:\\Tolva\\~tlvpatch.1-1.bak", true},
                     {"C:\\Tolva\\b.dll", "", "C:\\Windows\\~tlvpatch.1-2.bak", false}};
    journal.values = {{platform::RegistryRoot::CurrentUser, "Soft\tware\\\x95\x5C", "Va\r\nlue", platform::VALUE_SZ,
                       std::string("C:\\x\0", 5)}};
    RunJournal read;
    ASSERT_TRUE(parseJournal(formatJournal(journal), &read));
    EXPECT_EQ(formatJournal(read), formatJournal(journal));
    EXPECT_EQ(read.values[0].subKey, journal.values[0].subKey);
    EXPECT_EQ(read.values[0].former, journal.values[0].former);
    EXPECT_EQ(read.files[1].temporary, "");
    EXPECT_TRUE(read.files[0].existed);
    EXPECT_FALSE(read.files[1].existed);
}

}  // namespace

// File replacement from a sealed package: every source is copied aside and
// checked before any destination changes, and one that differs changes nothing.
#include <gtest/gtest.h>


#include "apply/apply_transaction.h"
#include "apply/stages.h"
#include "package/bounded_text.h"
#include "tests/support/copy_fixture.h"
#include "tests/support/failure_names.h"
#include "tests/support/fake_platform.h"
#include "tests/support/seal_fixture.h"


namespace {

struct PackageFile {
    std::string mode;
    std::string sourceName;
    std::string destination;
    std::string content;  // as installed
};

class SealedReplacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        startReplacementRun(context);
        fake::makeDirectory("C:\\Tolva\\bin");
    }

    void TearDown() override {
        EXPECT_EQ(fake::openFileCount(), 0);
        EXPECT_EQ(fake::openHashCount(), 0);
    }

    // Three entries, two of them into one folder; the installation holds
    // former versions of each.
    void addPackage() {
        files = {{"0", "a.dll", "C:\\Tolva\\bin\\a.dll", "new a"},
                 {"1", "b.exe", "C:\\Tolva\\bin\\b.exe", std::string("new b \x00\xff", 8)},
                 {"0", "doc\\c.txt", "C:\\Tolva\\c.txt", "new c"}};
        std::vector<std::string> names;
        for (const PackageFile& file : files) {
            fake::writeFile("C:\\package\\SET\\x86\\" + file.sourceName, file.mode == "1" ? raisedByOne(file.content) : file.content);
            fake::writeFile(file.destination, "former " + file.sourceName);
            FileEntry entry{};
            copyText(entry.mode, file.mode.c_str());
            copyText(entry.sourceName, file.sourceName.c_str());
            copyText(entry.destPath, file.destination.c_str());
            appendFile(context, entry);
            names.push_back("SET\\x86\\" + file.sourceName);
        }
        seal.sealed = true;
        seal.entries = sealPackageInDouble(names);
    }

    // One entry, mode "0": big.bin sealed as `bytes`, over a former C:\Tolva\big.bin.
    void addOneLargeFile(const std::string& bytes) {
        fake::writeFile("C:\\package\\SET\\x86\\big.bin", bytes);
        fake::writeFile("C:\\Tolva\\big.bin", "former big.bin");
        FileEntry entry{};
        copyText(entry.mode, "0");
        copyText(entry.sourceName, "big.bin");
        copyText(entry.destPath, "C:\\Tolva\\big.bin");
        appendFile(context, entry);
        seal.sealed = true;
        seal.entries = sealPackageInDouble({"SET\\x86\\big.bin"});
    }

    void expectNothingChanged() {
        for (const PackageFile& file : files) EXPECT_EQ(fake::readFile(file.destination), "former " + file.sourceName);
        EXPECT_EQ(fake::countCallsUnder(fake::CallKind::FileMove, "C:\\Tolva"), 0);
        EXPECT_EQ(fake::countCallsUnder(fake::CallKind::FileReplace, "C:\\Tolva"), 0);
        expectNoTemporaryFiles();
    }

    void expectNoTemporaryFiles() {
        for (const std::string& name : fake::namesBelow("C:\\Tolva")) {
            EXPECT_EQ(name.rfind("~tlvpatch", 0), std::string::npos) << name;
        }
    }

    PatchContext context{};
    PackageSeal seal;
    std::vector<PackageFile> files;
};

TEST_F(SealedReplacementTest, ASealedPackageIsCopiedAsideCheckedThenSwappedIn) {
    addPackage();
    ASSERT_EQ(replaceFiles(context, seal), 0);
    for (const PackageFile& file : files) EXPECT_EQ(fake::readFile(file.destination), file.content);
    expectNoTemporaryFiles();
    // Every copy is written and flushed before the first destination changes.
    const auto& calls = fake::calls();
    const std::string installation = "C:\\Tolva\\";
    std::size_t lastWrite = 0, firstSwap = calls.size();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].argument.compare(0, installation.size(), installation) != 0) continue;
        if (calls[i].kind == fake::CallKind::FileWrite || calls[i].kind == fake::CallKind::FileFlush) lastWrite = i;
        if ((calls[i].kind == fake::CallKind::FileReplace || calls[i].kind == fake::CallKind::FileMove) && i < firstSwap) {
            firstSwap = i;
        }
    }
    EXPECT_LT(lastWrite, firstSwap);
    EXPECT_EQ(fake::countCallsUnder(fake::CallKind::FileReplace, "C:\\Tolva"), 3);
}

TEST_F(SealedReplacementTest, ASourceThatDiffersAtTheLastOfSeveralChangesNothing) {
    const struct {
        const char* why;
        std::string stored;  // the last source's new bytes in the package
    } cases[] = {
        {"one byte changed", "new C"},
        {"one byte more", "new c!"},
        {"emptied", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        SetUp();
        addPackage();
        fake::writeFile("C:\\package\\SET\\x86\\doc\\c.txt", c.stored);
        const Failure failure = replaceFiles(context, seal);
        EXPECT_EQ(failure.code, RESULT_PACKAGE_ALTERED);
        EXPECT_STREQ(alteredFileOf(failure), "SET\\x86\\doc\\c.txt");
        EXPECT_STREQ(failedFileOf(failure), "");
        expectNothingChanged();
        // Its copy was compared while still open unshared, never finished and
        // closed for another process to open in the installation folder.
        for (const fake::Call& call : fake::calls()) {
            if (call.kind == fake::CallKind::FileFlush) {
                EXPECT_EQ(call.argument.find("-3.tmp"), std::string::npos) << call.argument;
            }
        }
        TearDown();
    }
}

// Every block of a source counts, not only the first ones read: a source of
// several MiB applies as sealed, and changed in any one block, the last
// included, changes nothing.
TEST_F(SealedReplacementTest, EveryBlockOfALargeSourceIsChecked) {
    constexpr std::size_t SIZE = (3u << 20) + 123;  // 3 MiB and part of a block
    std::string sealedBytes(SIZE, '\0');
    for (std::size_t i = 0; i < SIZE; ++i) sealedBytes[i] = static_cast<char>((i * 31) >> 3);
    const struct {
        const char* why;
        std::size_t changedAt;  // SIZE: unchanged
    } cases[] = {
        {"as sealed", SIZE}, {"its last byte", SIZE - 1}, {"a byte of its first block", 5}, {"a byte in the middle", SIZE / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        SetUp();
        addOneLargeFile(sealedBytes);
        std::string stored = sealedBytes;
        if (c.changedAt < SIZE) stored[c.changedAt] = static_cast<char>(stored[c.changedAt] ^ 0x01);
        fake::writeFile("C:\\package\\SET\\x86\\big.bin", stored);

        if (c.changedAt == SIZE) {
            EXPECT_EQ(replaceFiles(context, seal), 0);
            EXPECT_TRUE(fake::readFile("C:\\Tolva\\big.bin") == sealedBytes);
        } else {
            const Failure failure = replaceFiles(context, seal);
            EXPECT_EQ(failure.code, RESULT_PACKAGE_ALTERED);
            EXPECT_STREQ(alteredFileOf(failure), "SET\\x86\\big.bin");
            EXPECT_EQ(fake::readFile("C:\\Tolva\\big.bin"), "former big.bin");
        }
        expectNoTemporaryFiles();
        TearDown();
    }
}

// A source that another process holds is in use, not altered: nothing was
// changed in the package, and a later run may go through.
TEST_F(SealedReplacementTest, ASourceHeldByAnotherProcessIsInUseAndChangesNothing) {
    addPackage();
    fake::holdOpen("C:\\package\\SET\\x86\\doc\\c.txt");
    const Failure failure = replaceFiles(context, seal);
    EXPECT_EQ(failure.code, RESULT_PACKAGE_IN_USE);
    EXPECT_STREQ(busyFileOf(failure), "SET\\x86\\doc\\c.txt");
    EXPECT_STREQ(alteredFileOf(failure), "");
    EXPECT_STREQ(failedFileOf(failure), "");
    expectNothingChanged();
}

TEST_F(SealedReplacementTest, ASourceTheRecordDoesNotNameChangesNothing) {
    addPackage();
    seal.entries.erase(seal.entries.begin());  // SET\x86\a.dll
    const Failure failure = replaceFiles(context, seal);
    EXPECT_EQ(failure.code, RESULT_PACKAGE_ALTERED);
    EXPECT_STREQ(alteredFileOf(failure), "SET\\x86\\a.dll");
    expectNothingChanged();
}

TEST_F(SealedReplacementTest, ACopyThatFailsAtTheLastChangesNothing) {
    addPackage();
    fake::failWritesAfter("C:\\Tolva\\~tlvpatch.4242-3.tmp", 0);
    const Failure failure = replaceFiles(context, seal);
    EXPECT_EQ(failure.code, RESULT_FILE_NOT_REPLACED);
    EXPECT_STREQ(failedFileOf(failure), "C:\\Tolva\\c.txt");
    expectNothingChanged();
}

TEST_F(SealedReplacementTest, AReadThatFailsAtTheLastChangesNothing) {
    addPackage();
    fake::failReadsAfter("C:\\package\\SET\\x86\\doc\\c.txt", 0);
    EXPECT_EQ(replaceFiles(context, seal), RESULT_FILE_NOT_REPLACED);
    expectNothingChanged();
}

TEST_F(SealedReplacementTest, LeftoversOfEndedRunsGoButOurOwnCopiesStay) {
    addPackage();
    fake::writeFile("C:\\Tolva\\bin\\~tlvpatch.4242-2.tmp", "left by an ended run with our id");
    fake::writeFile("C:\\Tolva\\bin\\~tlvpatch.77-1.tmp", "left by ended run 77");
    ASSERT_EQ(replaceFiles(context, seal), 0);
    EXPECT_EQ(fake::readFile("C:\\Tolva\\bin\\b.exe"), files[1].content);
    expectNoTemporaryFiles();
}

// Entries are judged in list order before any is copied: a destination its
// mode refuses comes before a later source that differs from the seal, as
// tlvkit check foresees it.
TEST_F(SealedReplacementTest, ARefusedDestinationIsReportedBeforeALaterAlteredSource) {
    addPackage();
    fake::setAttributes(files[0].destination, platform::ATTRIBUTE_SYSTEM);
    fake::writeFile("C:\\package\\SET\\x86\\doc\\c.txt", "altered");
    const Failure failure = replaceFiles(context, seal);
    EXPECT_EQ(failure.code, RESULT_FILE_NOT_REPLACED);
    EXPECT_EQ(std::string(failedFileOf(failure)), files[0].destination);
    expectNothingChanged();
}

// As unsealed: each destination probed once before and once after the
// product closes, each folder listed once, and
// a file swapped in not examined again.
TEST_F(SealedReplacementTest, EachDestinationAndFolderIsLookedAtOnce) {
    addPackage();
    ASSERT_EQ(replaceFiles(context, seal), 0);
    EXPECT_EQ(fake::folderListings("C:\\Tolva\\bin"), 1);
    EXPECT_EQ(fake::folderListings("C:\\Tolva"), 1);
    for (const PackageFile& file : files) {
        SCOPED_TRACE(file.destination);
        EXPECT_EQ(fake::writeProbes(file.destination), 2);  // before and after the product closes
        EXPECT_EQ(fake::attributeReads(file.destination), 0);
    }
}

}  // namespace


// Staged side by side, a large first file that differs from its seal may
// end after a later entry has failed: the first failing entry in list order
// is still the one reported, as one worker reports it, and every copy made
// for either goes.
TEST_F(SealedReplacementTest, TheFirstFailingEntryInListOrderIsReportedWhicheverEndsFirst) {
    for (const std::uint32_t workers : {1u, 4u}) {
        for (const bool firstAltered : {true, false}) {
            SCOPED_TRACE(std::to_string(workers) + (firstAltered ? " workers, the first altered" : " workers, the first missing"));
            SetUp();
            context = PatchContext{};
            startReplacementRun(context);
            fake::makeDirectory("C:\\Tolva\\bin");
            addPackage();
            const std::string big(5u << 20, 'b');
            fake::writeFile("C:\\package\\SET\\x86\\a.dll", big);
            seal.entries = sealPackageInDouble({"SET\\x86\\a.dll", "SET\\x86\\b.exe", "SET\\x86\\doc\\c.txt"});
            std::string altered = big;
            altered.back() = 'c';
            if (firstAltered) {
                fake::writeFile("C:\\package\\SET\\x86\\a.dll", altered);
                fake::removeFile("C:\\package\\SET\\x86\\doc\\c.txt");
            } else {
                fake::removeFile("C:\\package\\SET\\x86\\a.dll");
                fake::writeFile("C:\\package\\SET\\x86\\doc\\c.txt", "altered");
            }
            const Failure failure = replaceFiles(context, seal, workers);
            if (firstAltered) {
                EXPECT_EQ(failure.code, RESULT_PACKAGE_ALTERED);
                EXPECT_STREQ(alteredFileOf(failure), "SET\\x86\\a.dll");
            } else {
                EXPECT_EQ(failure.code, RESULT_FILE_NOT_REPLACED);
                EXPECT_STREQ(failedFileOf(failure), "C:\\Tolva\\bin\\a.dll");
            }
            expectNothingChanged();
            TearDown();
        }
    }
}

// A large file is flushed early while it is still written, to hasten the
// writing back; whatever those flushes did, the last write is followed by a
// flush before the file takes its name.
TEST_F(SealedReplacementTest, ALargeFileIsFlushedAfterItsLastWriteBeforeItsSwap) {
    const std::string big(21u << 20, 'q');
    // Without threads the last flush can only be the one before the swap.
    for (const bool threads : {true, false}) {
        SCOPED_TRACE(threads ? "written and flushed beside its reading" : "no thread to be had");
        context = PatchContext{};
        SetUp();
        fake::refuseThreads(!threads);
        addOneLargeFile(big);
        ASSERT_EQ(replaceFiles(context, seal), 0);
        EXPECT_TRUE(fake::readFile("C:\\Tolva\\big.bin") == big);
        const std::string temporary = "C:\\Tolva\\~tlvpatch.4242-1.tmp";
        std::ptrdiff_t lastWrite = -1, lastFlush = -1, swap = -1;
        const auto& calls = fake::calls();
        for (std::size_t i = 0; i < calls.size(); ++i) {
            const fake::Call& call = calls[i];
            if (call.kind == fake::CallKind::FileWrite && call.argument == temporary) lastWrite = i;
            if (call.kind == fake::CallKind::FileFlush && call.argument == temporary) lastFlush = i;
            if (call.kind == fake::CallKind::FileReplace && call.argument == "C:\\Tolva\\big.bin" && swap < 0) swap = i;
        }
        ASSERT_GE(lastWrite, 0);
        EXPECT_GT(lastFlush, lastWrite);
        EXPECT_GT(swap, lastFlush);
        TearDown();
    }
}

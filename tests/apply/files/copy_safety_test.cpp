// What file replacement does where an elevated run could be misled or could
// lose what a file had: each mode's refusals, the run's own temporary file,
// leftovers and links at temporary names, the order of write, flush and swap,
// and the identity an existing destination keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apply/apply_transaction.h"
#include "apply/files/file_plan.h"
#include "apply/stages.h"
#include "apply/files/block_stream.h"
#include "platform/platform.h"
#include "package/bounded_text.h"
#include "tests/support/copy_fixture.h"
#include "tests/support/failure_names.h"
#include "tests/support/fake_platform.h"
#include "tests/support/long_paths.h"

namespace {

constexpr char SOURCE_NAME[] = "a.dll";
constexpr char SOURCE[] = "C:\\package\\SET\\x86\\a.dll";
constexpr char DESTINATION[] = "C:\\Tolva\\a.dll";
constexpr char TEMPORARY[] = "C:\\Tolva\\~tlvpatch.4242.tmp";  // the double's process id
constexpr char OLD_TEMPORARY[] = "C:\\Tolva\\~tlvpatch.tmp";    // the fixed name of earlier builds
constexpr char NUMBERED_TEMPORARY[] = "C:\\Tolva\\~tlvpatch.4242-1.tmp";  // the first entry's in a run

class CopySafetyTest : public PackageFilesTest {
protected:
    // One entry of `mode` from SOURCE to `destination`, the package file stored for its mode.
    Failure replaceOne(const std::string& mode, const std::string& content,
                          const std::string& destination = DESTINATION) {
        packageFile(SOURCE_NAME, mode, content);
        clearEntries();
        add(mode, SOURCE_NAME, destination);
        return replaceFiles(context);
    }
};

// Where no temporary name fits beside a destination whose own path fits (259
// characters), the entry is written in place, as the mode's own call does.
std::string inPlaceDestination() {
    return folderOfLength("C:\\Tolva", 250) + "\\" + std::string(8, 'd');
}

// CreateFileA(CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL) behind mode "1" refuses
// read-only, hidden and system files; CopyFileA behind mode "0" refuses
// read-only and hidden ones, and system ones through the same overwrite.
// Wine replaces hidden and system files in both: the applier refuses them
// itself, through a temporary file and in place alike. A destination another
// process holds open is refused by both. This is the one table of the
// destinations a copy refuses, for the copies and file replacement alike.
TEST_F(CopySafetyTest, EachModeRefusesWhatItsOwnCallRefuses) {
    const struct {
        const char* mode;
        std::uint32_t attributes;
        bool refused;
        bool heldOpen = false;  // by another process
    } cases[] = {
        {"0", platform::ATTRIBUTE_READONLY, true},
        {"0", platform::ATTRIBUTE_HIDDEN, true},
        {"0", platform::ATTRIBUTE_SYSTEM, true},
        {"0", platform::ATTRIBUTE_READONLY | platform::ATTRIBUTE_HIDDEN, true},
        {"0", platform::ATTRIBUTE_ARCHIVE, true, true},
        {"0", platform::ATTRIBUTE_ARCHIVE, false},
        {"1", platform::ATTRIBUTE_READONLY, true},
        {"1", platform::ATTRIBUTE_HIDDEN, true},
        {"1", platform::ATTRIBUTE_SYSTEM, true},
        {"1", platform::ATTRIBUTE_HIDDEN | platform::ATTRIBUTE_SYSTEM, true},
        {"1", platform::ATTRIBUTE_READONLY | platform::ATTRIBUTE_HIDDEN, true},
        {"1", platform::ATTRIBUTE_ARCHIVE, true, true},
        {"1", platform::ATTRIBUTE_ARCHIVE, false},
    };
    for (const std::string& destination : {std::string(DESTINATION), inPlaceDestination()}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string("mode ") + c.mode + ", attributes " + std::to_string(c.attributes) +
                         (c.heldOpen ? ", held open" : "") + (destination == DESTINATION ? "" : ", in place"));
            SetUp();
            fake::makeDirectory(destination.substr(0, destination.rfind('\\')));
            fake::writeFile(destination, "former");
            fake::setAttributes(destination, c.attributes);
            if (c.heldOpen) fake::holdOpen(destination);
            const platform::FileTimes formerTimes = fake::times(destination);

            // Held by another process, it is found before any file is
            // replaced: the run is told to retry, as with the product running.
            const Failure failure = replaceOne(c.mode, "new", destination);
            EXPECT_EQ(failure.code,
                      c.heldOpen ? RESULT_PRODUCT_RUNNING : c.refused ? RESULT_FILE_NOT_REPLACED : RESULT_OK);
            EXPECT_EQ(fake::readFile(destination), c.refused ? "former" : "new");
            if (c.refused) {
                EXPECT_EQ(std::string(failedFileOf(failure)), destination);
                EXPECT_EQ(fake::attributes(destination), c.attributes);
                EXPECT_TRUE(sameTimes(fake::times(destination), formerTimes));
            }
            EXPECT_FALSE(fake::exists(TEMPORARY));
        }
    }
}

// The recorded file calls on the temporary file and the destination, in order.
std::vector<std::string> writeFlushSwap() {
    const std::string temporary = NUMBERED_TEMPORARY;
    const std::string destination = DESTINATION;
    const std::string installation = "C:\\Tolva\\";
    std::vector<std::string> order;
    for (const fake::Call& call : fake::calls()) {
        // The run's journal, beside the record, is its own bookkeeping.
        if (call.argument.compare(0, installation.size(), installation) != 0) continue;
        const char* step = nullptr;
        switch (call.kind) {
            case fake::CallKind::FileWrite: step = call.argument == temporary ? "write" : "write elsewhere"; break;
            case fake::CallKind::FileFlush: step = call.argument == temporary ? "flush" : "flush elsewhere"; break;
            case fake::CallKind::FileReplace: step = call.argument == destination ? "replace" : "replace elsewhere"; break;
            case fake::CallKind::FileMove: step = call.argument == destination ? "move" : "move elsewhere"; break;
            default: break;
        }
        if (step != nullptr && (order.empty() || order.back() != step)) order.push_back(step);
    }
    return order;
}

// A swap before the flush could leave an empty or torn file in place after a
// power cut; an existing destination is replaced (it keeps its security
// descriptor, owner and streams, which Wine cannot show), a new one moved in.
TEST_F(CopySafetyTest, BothModesWriteThenFlushThenSwap) {
    const struct {
        const char* mode;
        bool destinationExists;
        std::vector<std::string> order;
    } cases[] = {
        {"0", true, {"write", "flush", "replace"}},
        {"0", false, {"write", "flush", "move"}},
        {"1", true, {"write", "flush", "replace"}},
        {"1", false, {"write", "flush", "move"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("mode ") + c.mode + (c.destinationExists ? ", existing" : ", new"));
        SetUp();
        if (c.destinationExists) fake::writeFile(DESTINATION, "former, longer than the new");
        EXPECT_EQ(replaceOne(c.mode, std::string(3000, 'n')), 0);
        EXPECT_EQ(writeFlushSwap(), c.order);
        EXPECT_EQ(fake::readFile(DESTINATION), std::string(3000, 'n'));
    }
}

// The times are set through the temporary file's own handle before the swap,
// so the destination is never opened again; in place, through the
// destination's own handle. The attributes follow the source in every case.
TEST_F(CopySafetyTest, AReplacedDestinationTakesTheSourcesTimesAndAttributes) {
    const platform::FileTimes sourceTimes{1111, 2222, 3333};
    const platform::FileTimes formerTimes{7, 8, 9};
    const struct {
        const char* label;
        std::string destination;
        bool exists;
        bool allThreeTimes;
    } cases[] = {
        {"new", DESTINATION, false, true},
        {"replaced", DESTINATION, true, false},
        {"in place", inPlaceDestination(), true, true},
    };
    for (const auto& c : cases) {
        for (const char* mode : {"0", "1"}) {
            SCOPED_TRACE(std::string("mode ") + mode + ", " + c.label);
            SetUp();
            fake::makeDirectory(c.destination.substr(0, c.destination.rfind('\\')));
            if (c.exists) {
                fake::writeFile(c.destination, "former");
                fake::setAttributes(c.destination, platform::ATTRIBUTE_ARCHIVE);
                fake::setTimes(c.destination, formerTimes);
            }
            fake::writeFile(SOURCE, std::string(mode) == "1" ? raisedByOne("new") : "new");
            fake::setTimes(SOURCE, sourceTimes);
            fake::setAttributes(SOURCE, platform::ATTRIBUTE_READONLY);
            add(mode, SOURCE_NAME, c.destination);

            EXPECT_EQ(replaceFiles(context), 0);
            EXPECT_EQ(fake::readFile(c.destination), "new");
            expectSourceTimes(fake::times(c.destination), sourceTimes, !c.allThreeTimes);
            if (!c.allThreeTimes) {
                EXPECT_EQ(fake::times(c.destination).creation, formerTimes.creation);
            }
            EXPECT_EQ(fake::attributes(c.destination), platform::ATTRIBUTE_READONLY);
        }
    }
}

TEST_F(CopySafetyTest, WhatStandsAtTheOldTemporaryNameNeitherStopsNorMisleadsARun) {
    for (const char* mode : {"0", "1"}) {
        SCOPED_TRACE(mode);
        // A folder there stays and is not in the way.
        SetUp();
        fake::makeDirectory(OLD_TEMPORARY);
        fake::writeFile(DESTINATION, "former");
        EXPECT_EQ(replaceOne(mode, "new"), 0);
        EXPECT_EQ(fake::readFile(DESTINATION), "new");
        EXPECT_TRUE(fake::isFolder(OLD_TEMPORARY));

        // A link there is removed itself; what it points at is neither reset nor deleted.
        SetUp();
        fake::writeFile("C:\\Windows\\precious.dll", "precious");
        fake::setAttributes("C:\\Windows\\precious.dll", platform::ATTRIBUTE_READONLY);
        fake::makeLink(OLD_TEMPORARY, "C:\\Windows\\precious.dll");
        EXPECT_EQ(replaceOne(mode, "new"), 0);
        EXPECT_EQ(fake::readFile("C:\\Windows\\precious.dll"), "precious");
        EXPECT_EQ(fake::attributes("C:\\Windows\\precious.dll"), platform::ATTRIBUTE_READONLY);
        EXPECT_FALSE(fake::isLink(OLD_TEMPORARY));
    }
}

TEST_F(CopySafetyTest, ALinkPlantedAtThisRunsNameIsRemovedNotFollowed) {
    for (const char* mode : {"0", "1"}) {
        SCOPED_TRACE(mode);
        SetUp();
        fake::writeFile("C:\\Windows\\precious.dll", "precious");
        fake::makeLink(TEMPORARY, "C:\\Windows\\precious.dll");
        fake::writeFile(DESTINATION, "former");
        EXPECT_EQ(replaceOne(mode, "new"), 0);
        EXPECT_EQ(fake::readFile(DESTINATION), "new");
        EXPECT_EQ(fake::readFile("C:\\Windows\\precious.dll"), "precious");
        EXPECT_FALSE(fake::exists(TEMPORARY) || fake::isLink(TEMPORARY));
    }
}

// A killed run's file bears its process id: once that process is gone, a
// later run removes it; another run's file is left while that run lives.
TEST_F(CopySafetyTest, LeftoversOfEndedRunsGoAndFilesOfRunningOnesStay) {
    for (const char* mode : {"0", "1"}) {
        SCOPED_TRACE(mode);
        SetUp();
        fake::setProcessRunning(17, true);
        fake::writeFile("C:\\Tolva\\~tlvpatch.17.tmp", "another run's copy under way");
        // Process ids take up to ten digits.
        fake::setProcessRunning(4294967291u, true);
        fake::writeFile("C:\\Tolva\\~tlvpatch.4294967291.tmp", "another run's copy under way");
        fake::writeFile("C:\\Tolva\\~tlvpatch.4294967292.tmp", "left by a killed run");
        fake::writeFile("C:\\Tolva\\~tlvpatch.99.tmp", "left by a killed run");
        fake::setAttributes("C:\\Tolva\\~tlvpatch.99.tmp", platform::ATTRIBUTE_READONLY);
        fake::writeFile("C:\\Tolva\\~TLVPATCH.123.TMP", "left by a killed run");
        fake::makeDirectory("C:\\Tolva\\~tlvpatch.55.tmp");
        fake::writeFile("C:\\Tolva\\~tlvpatch.note.tmp", "no temporary name");
        fake::writeFile("C:\\Tolva\\bin\\~tlvpatch.98.tmp", "beside another destination");
        fake::writeFile(DESTINATION, "former");

        EXPECT_EQ(replaceOne(mode, "new"), 0);
        EXPECT_EQ(fake::readFile(DESTINATION), "new");
        EXPECT_TRUE(fake::exists("C:\\Tolva\\~tlvpatch.17.tmp"));
        EXPECT_TRUE(fake::exists("C:\\Tolva\\~tlvpatch.4294967291.tmp"));
        EXPECT_FALSE(fake::exists("C:\\Tolva\\~tlvpatch.4294967292.tmp"));
        EXPECT_FALSE(fake::exists("C:\\Tolva\\~tlvpatch.99.tmp"));
        EXPECT_FALSE(fake::exists("C:\\Tolva\\~TLVPATCH.123.TMP"));
        EXPECT_TRUE(fake::exists("C:\\Tolva\\~tlvpatch.55.tmp"));
        EXPECT_TRUE(fake::exists("C:\\Tolva\\~tlvpatch.note.tmp"));
        EXPECT_TRUE(fake::exists("C:\\Tolva\\bin\\~tlvpatch.98.tmp"));
    }
}

TEST_F(CopySafetyTest, AFolderAtThisRunsNameFailsTheEntryAndStays) {
    for (const char* mode : {"0", "1"}) {
        SCOPED_TRACE(mode);
        SetUp();
        fake::makeDirectory(NUMBERED_TEMPORARY);
        fake::writeFile(DESTINATION, "former");
        EXPECT_EQ(replaceOne(mode, "new"), 20);
        EXPECT_EQ(fake::readFile(DESTINATION), "former");
        EXPECT_TRUE(fake::isFolder(NUMBERED_TEMPORARY));
    }
}

// Where no temporary name fits beside a destination whose own path fits, the
// entry is written in place, as the mode's own call does.
TEST_F(CopySafetyTest, ADestinationOf259CharactersIsReplacedInPlace) {
    for (const char* mode : {"0", "1"}) {
        SCOPED_TRACE(mode);
        SetUp();
        const std::string folder = folderOfLength("C:\\Tolva", 250);
        fake::makeDirectory(folder);
        const std::string destination = folder + "\\" + std::string(8, 'd');
        ASSERT_EQ(destination.size(), 259u);
        fake::writeFile(destination, "former");
        EXPECT_EQ(replaceOne(mode, "new", destination), 0);
        EXPECT_EQ(fake::readFile(destination), "new");
        EXPECT_EQ(fake::countCallsUnder(fake::CallKind::FileReplace, "C:\\Tolva") +
                      fake::countCallsUnder(fake::CallKind::FileMove, "C:\\Tolva"),
                  0);
        // Refusals hold in place too.
        fake::setAttributes(destination, platform::ATTRIBUTE_HIDDEN);
        EXPECT_EQ(replaceOne(mode, "newer", destination), 20);
        EXPECT_EQ(fake::readFile(destination), "new");
    }
}

// A copy written in place that fails part-way has torn its destination: the
// run reports the file not replaced and puts the former file back, as it
// was, from its backup beside the journal, which goes with the journal.
TEST_F(CopySafetyTest, AnInPlaceCopyThatFailsIsReportedAndItsDestinationPutBack) {
    const std::string destination = inPlaceDestination();
    const platform::FileTimes formerTimes{7, 8, 9};
    // Written in several blocks by either mode, so that the first passes.
    const std::string content(3 * COPY_BLOCK_SIZE, 'n');
    for (const char* mode : {"0", "1"}) {
        SCOPED_TRACE(mode);
        SetUp();
        fake::makeDirectory(destination.substr(0, destination.rfind('\\')));
        fake::writeFile(destination, "former");
        fake::setTimes(destination, formerTimes);
        fake::setAttributes(destination, platform::ATTRIBUTE_NORMAL);
        // The volume fills part-way through the copy, and has room again for the former file.
        fake::failOneWriteAfter(destination, 1);

        const Failure failure = replaceOne(mode, content, destination);
        EXPECT_EQ(failure.code, RESULT_FILE_NOT_REPLACED);
        EXPECT_EQ(std::string(failedFileOf(failure)), destination);
        EXPECT_EQ(fake::readFile(destination), "former");
        EXPECT_EQ(fake::attributes(destination), platform::ATTRIBUTE_NORMAL);
        EXPECT_TRUE(sameTimes(fake::times(destination), formerTimes));
        EXPECT_TRUE(fake::listFolder("C:\\Windows").empty()) << "backup and journal gone";
    }
}

TEST(FilePlanTest, EachEntryIsPlannedWithoutTouchingTheMachine) {
    fake::reset();
    PatchContext context{};
    copyText(context.moduleDir, "C:\\package");
    copyText(context.platform, "x86");
    const std::string deepFolder = "C:\\" + std::string(240, 'f');
    const struct {
        const char* label;
        std::string mode;
        std::string sourceName;
        std::string destination;
        FilePlanFault fault;
        std::string temporary;
    } cases[] = {
        {"mode 0", "0", "a.dll", "C:\\Tolva\\bin\\a.dll", FilePlanFault::None, "C:\\Tolva\\bin\\~tlvpatch.77.tmp"},
        {"mode 1", "1", "a.dll", "C:\\Tolva\\a.dll", FilePlanFault::None, "C:\\Tolva\\~tlvpatch.77.tmp"},
        {"unknown mode", "2", "a.dll", "C:\\Tolva\\a.dll", FilePlanFault::UnknownMode, ""},
        {"mode with a blank", "1 ", "a.dll", "C:\\Tolva\\a.dll", FilePlanFault::UnknownMode, ""},
        {"source too long", "0", std::string(241, 's'), "C:\\Tolva\\a.dll", FilePlanFault::SourcePathTooLong, ""},
        {"named like the old temporary", "0", "a.dll", "C:\\Tolva\\~TLVPATCH.TMP", FilePlanFault::NamedLikeTemporary, ""},
        {"named like another run's temporary", "1", "a.dll", "C:\\Tolva\\~tlvpatch.9.tmp",
         FilePlanFault::NamedLikeTemporary, ""},
        {"named like the temporary of a ten-digit process id", "0", "a.dll",
         "C:\\Tolva\\~tlvpatch.4294967292.tmp", FilePlanFault::NamedLikeTemporary, ""},
        {"eleven digits: no temporary name", "0", "a.dll", "C:\\Tolva\\~tlvpatch.42949672920.tmp",
         FilePlanFault::None, "C:\\Tolva\\~tlvpatch.77.tmp"},
        {"no temporary fits: in place", "1", "a.dll", deepFolder + "\\a.dll", FilePlanFault::None, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FileEntry entry{};
        copyText(entry.mode, c.mode.c_str());
        copyText(entry.sourceName, c.sourceName.c_str());
        copyText(entry.destPath, c.destination.c_str());
        const FilePlan plan = planFileEntry(context, entry, 77);
        EXPECT_EQ(plan.fault, c.fault) << describeFilePlanFault(plan.fault);
        EXPECT_STREQ(plan.destinationPath, c.destination.c_str());
        if (c.fault == FilePlanFault::None) {
            ASSERT_NE(plan.mode, nullptr);
            EXPECT_STREQ(plan.mode->text, c.mode.c_str());
            EXPECT_EQ(std::string(plan.sourcePath), "C:\\package\\SET\\x86\\" + c.sourceName);
            EXPECT_EQ(std::string(plan.temporaryPath), c.temporary);
        }
    }
    EXPECT_TRUE(fake::calls().empty());
}

}  // namespace

// The destinations are looked at side by side once the product is closed;
// of many held open, the first in list order is the one named, and nothing
// is replaced.
TEST_F(CopySafetyTest, OfManyDestinationsInUseTheFirstInListOrderIsNamed) {
    constexpr int FILES = 40;
    constexpr int FIRST_HELD = 10;
    for (int i = 0; i < FILES; ++i) {
        const std::string name = "f" + std::to_string(i) + ".dll";
        packageFile(name, "0", "new");
        fake::writeFile("C:\\Tolva\\" + name, "former");
        if (i >= FIRST_HELD) fake::holdOpen("C:\\Tolva\\" + name);
        add("0", name, "C:\\Tolva\\" + name);
    }
    const Failure failure = replaceFiles(context);
    EXPECT_EQ(failure.code, RESULT_PRODUCT_RUNNING);
    EXPECT_EQ(std::string(failedFileOf(failure)), "C:\\Tolva\\f10.dll");
    for (int i = 0; i < FILES; ++i) EXPECT_EQ(fake::readFile("C:\\Tolva\\f" + std::to_string(i) + ".dll"), "former");
}

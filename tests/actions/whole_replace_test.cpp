// ReplaceFileA failing half-way (a scanner or indexer holding a name): every
// documented error, through the double's fault layer, leaves a whole file at
// the destination, or both whole copies where none can take its name.
#include <gtest/gtest.h>

#include <string>

#include "actions/failure_details.h"
#include "actions/stages.h"
#include "settings/bounded_text.h"
#include "tests/support/copy_fixture.h"
#include "tests/support/fake_platform.h"

namespace {

constexpr char SOURCE[] = "C:\\package\\SET\\x86\\a.dll";
constexpr char DESTINATION[] = "C:\\Tolva\\a.dll";
constexpr char TEMPORARY[] = "C:\\Tolva\\~tlvpatch.4242.tmp";
constexpr char BACKUP[] = "C:\\Tolva\\~tlvpatch.4242.bak";

class WholeReplaceTest : public InstallFolderTest {
protected:
    ResultCode replaceOne() {
        fake::writeFile(SOURCE, "new");
        FileEntry entry{};
        copyText(entry.mode, "0");
        copyText(entry.sourceName, "a.dll");
        copyText(entry.destPath, DESTINATION);
        PatchContext context{};
        copyText(context.moduleDir, "C:\\package");
        copyText(context.platform, "x86");
        appendFile(context, entry);
        failedFile[0] = '\0';
        return replaceFiles(context);
    }
};

TEST_F(WholeReplaceTest, AReplacedFileLeavesNoBackup) {
    fake::writeFile(DESTINATION, "former");
    EXPECT_EQ(replaceOne(), 0);
    EXPECT_EQ(fake::readFile(DESTINATION), "new");
    EXPECT_FALSE(fake::exists(BACKUP));
    EXPECT_FALSE(fake::exists(TEMPORARY));
}

TEST_F(WholeReplaceTest, EachReplaceErrorKeepsAWholeDestination) {
    const struct {
        const char* label;
        fake::ReplaceFault fault;
        bool nameBlocked;  // nothing can be moved onto the destination afterwards
        const char* destination;  // its content, "" when it is gone
        const char* temporary;
        const char* backup;
    } cases[] = {
        {"1175: nothing moved", fake::ReplaceFault::RemoveReplaced, false, "former", "", ""},
        {"1176: the new file not moved", fake::ReplaceFault::MoveReplacement, false, "former", "", ""},
        {"1177: the original is put back", fake::ReplaceFault::MoveReplacementKept, false, "former", "", ""},
        {"1177 and the name stays blocked: both copies stay", fake::ReplaceFault::MoveReplacementKept, true, "",
         "new", "former"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fake::reset();
        fake::makeDirectory("C:\\Tolva");
        fake::writeFile(DESTINATION, "former");
        fake::failReplace(DESTINATION, c.fault);
        if (c.nameBlocked) fake::failMovesOnto(DESTINATION);
        EXPECT_EQ(replaceOne(), RESULT_FILE_NOT_REPLACED);
        EXPECT_STREQ(failedFile, DESTINATION);
        const auto content = [](const char* path) { return fake::exists(path) ? fake::readFile(path) : ""; };
        EXPECT_EQ(content(DESTINATION), c.destination);
        EXPECT_EQ(content(TEMPORARY), c.temporary);
        EXPECT_EQ(content(BACKUP), c.backup);
        EXPECT_EQ(fake::openFileCount(), 0);
    }
}

// The swaps of one folder share one backup name: each after the first renames
// onto a name that stands already. It goes with the run.
TEST_F(WholeReplaceTest, SwapsInOneFolderShareOneBackupThatGoesWithTheRun) {
    PatchContext context{};
    copyText(context.moduleDir, "C:\\package");
    copyText(context.platform, "x86");
    for (const char* name : {"a.dll", "b.dll", "c.dll"}) {
        fake::writeFile(std::string("C:\\package\\SET\\x86\\") + name, std::string("new ") + name);
        fake::writeFile(std::string("C:\\Tolva\\") + name, "former");
        FileEntry entry{};
        copyText(entry.mode, "0");
        copyText(entry.sourceName, name);
        copyText(entry.destPath, (std::string("C:\\Tolva\\") + name).c_str());
        appendFile(context, entry);
    }
    EXPECT_EQ(replaceFiles(context), 0);
    EXPECT_EQ(fake::countCalls(fake::CallKind::FileReplace), 3);
    for (const char* name : {"a.dll", "b.dll", "c.dll"}) {
        EXPECT_EQ(fake::readFile(std::string("C:\\Tolva\\") + name), std::string("new ") + name);
    }
    EXPECT_FALSE(fake::exists(BACKUP));
    EXPECT_FALSE(fake::exists(TEMPORARY));
}

}  // namespace


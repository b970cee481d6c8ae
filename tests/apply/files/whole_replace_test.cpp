// ReplaceFileA failing half-way (a scanner or indexer holding a name): every
// documented error, through the double's fault layer, leaves a whole file at
// the destination, or both whole copies where none can take its name.
#include <gtest/gtest.h>

#include <string>

#include "apply/apply_transaction.h"
#include "apply/stages.h"
#include "package/bounded_text.h"
#include "tests/support/copy_fixture.h"
#include "tests/support/failure_names.h"
#include "tests/support/fake_platform.h"

namespace {

constexpr char SOURCE[] = "C:\\package\\SET\\x86\\a.dll";
constexpr char DESTINATION[] = "C:\\Tolva\\a.dll";
constexpr char TEMPORARY[] = "C:\\Tolva\\~tlvpatch.4242-1.tmp";  // the first entry's, of process 4242
constexpr char BACKUP[] = "C:\\Tolva\\~tlvpatch.4242-1.bak";

class WholeReplaceTest : public InstallFolderTest {
protected:
    Failure replaceOne() {
        fake::writeFile(SOURCE, "new");
        FileEntry entry{};
        copyText(entry.mode, "0");
        copyText(entry.sourceName, "a.dll");
        copyText(entry.destPath, DESTINATION);
        PatchContext context{};
        copyText(context.moduleDir, "C:\\package");
        copyText(context.platform, "x86");
        copyText(context.productIniPath, "C:\\Windows\\Tolva.ini");
        appendFile(context, entry);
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
        const Failure failure = replaceOne();
        EXPECT_EQ(failure.code, RESULT_FILE_NOT_REPLACED);
        EXPECT_STREQ(failedFileOf(failure), DESTINATION);
        const auto content = [](const char* path) { return fake::exists(path) ? fake::readFile(path) : ""; };
        EXPECT_EQ(content(DESTINATION), c.destination);
        EXPECT_EQ(content(TEMPORARY), c.temporary);
        EXPECT_EQ(content(BACKUP), c.backup);
        EXPECT_EQ(fake::openFileCount(), 0);
    }
}

// Each replaced file waits at its own backup name, so that each can be put
// back on its own, until the run is done; then every backup goes.
TEST_F(WholeReplaceTest, EachReplacedFileHasItsOwnBackupThatGoesWithTheRun) {
    PatchContext context{};
    copyText(context.moduleDir, "C:\\package");
    copyText(context.platform, "x86");
    copyText(context.productIniPath, "C:\\Windows\\Tolva.ini");
    for (const char* name : {"a.dll", "b.dll", "c.dll"}) {
        fake::writeFile(std::string("C:\\package\\SET\\x86\\") + name, std::string("new ") + name);
        fake::writeFile(std::string("C:\\Tolva\\") + name, "former");
        FileEntry entry{};
        copyText(entry.mode, "0");
        copyText(entry.sourceName, name);
        copyText(entry.destPath, (std::string("C:\\Tolva\\") + name).c_str());
        appendFile(context, entry);
    }
    fake::onStopPoint([](const std::string& point, const char*, const char* backup) {
        if (point == "commit") {
            for (const char* name : {"~tlvpatch.4242-1.bak", "~tlvpatch.4242-2.bak", "~tlvpatch.4242-3.bak"}) {
                EXPECT_EQ(fake::readFile(std::string("C:\\Tolva\\") + name), "former") << name;
            }
        }
        (void)backup;
    });
    EXPECT_EQ(replaceFiles(context), 0);
    EXPECT_EQ(fake::countCallsUnder(fake::CallKind::FileReplace, "C:\\Tolva"), 3);
    for (const char* name : {"a.dll", "b.dll", "c.dll"}) {
        EXPECT_EQ(fake::readFile(std::string("C:\\Tolva\\") + name), std::string("new ") + name);
    }
    for (const std::string& name : fake::listFolder("C:\\Tolva")) {
        EXPECT_EQ(name.rfind("~tlvpatch", 0), std::string::npos) << name;
    }
    EXPECT_FALSE(fake::exists("C:\\Windows\\Tolva.ini.tlvjournal"));
}

}  // namespace


// Replacing the product's files from the package, entry by entry, and naming
// the first one that could not be replaced.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apply/apply_transaction.h"
#include "apply/stages.h"
#include "platform/platform.h"
#include "package/bounded_text.h"
#include "tests/support/copy_fixture.h"
#include "tests/support/failure_names.h"
#include "tests/support/fake_platform.h"

namespace {

using FileReplacementTest = PackageFilesTest;

TEST_F(FileReplacementTest, AnEmptyListTouchesNothing) {
    const Failure failure = replaceFiles(context);
    EXPECT_EQ(failure.code, 0);
    EXPECT_STREQ(failedFileOf(failure), "");
    EXPECT_TRUE(fake::calls().empty());
}

TEST_F(FileReplacementTest, OnlyTheWholeTextsOneAndZeroSelectACopy) {
    const struct {
        std::string mode;
        bool replaced;
    } cases[] = {
        {"1", true}, {"0", true}, {"2", false}, {"01", false}, {" 1", false},
        {"1 ", false}, {"0 ", false}, {"", false}, {"+1", false}, {"00", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("mode '" + c.mode + "'");
        SetUp();
        packageFile("before.dll", "0", "before");
        packageFile("tested.dll", c.mode, "new");
        packageFile("after.dll", "0", "after");
        fake::writeFile("C:\\Tolva\\tested.dll", "former");
        add("0", "before.dll", "C:\\Tolva\\before.dll");
        add(c.mode, "tested.dll", "C:\\Tolva\\tested.dll");
        add("0", "after.dll", "C:\\Tolva\\after.dll");

        const Failure failure = replaceFiles(context);
        EXPECT_EQ(failure.code, c.replaced ? 0 : 20);
        EXPECT_STREQ(failedFileOf(failure), c.replaced ? "" : "C:\\Tolva\\tested.dll");
        // Whole or nothing: an entry refused takes the earlier ones back too.
        EXPECT_EQ(fake::exists("C:\\Tolva\\before.dll"), c.replaced);
        EXPECT_EQ(fake::readFile("C:\\Tolva\\tested.dll"), c.replaced ? "new" : "former");
        EXPECT_EQ(fake::exists("C:\\Tolva\\after.dll"), c.replaced);
    }
}

TEST_F(FileReplacementTest, ModeOneLowersEveryByteAndModeZeroCopiesAsStored) {
    const std::string stored("\x00\x01\xFF" "B", 4);
    fake::writeFile(std::string(PACKAGE_FILES) + "shifted.bin", stored);
    fake::writeFile(std::string(PACKAGE_FILES) + "plain.bin", stored);
    add("1", "shifted.bin", "C:\\Tolva\\shifted.bin");
    add("0", "plain.bin", "C:\\Tolva\\plain.bin");

    EXPECT_EQ(replaceFiles(context), 0);
    EXPECT_EQ(fake::readFile("C:\\Tolva\\shifted.bin"), std::string("\xFF\x00\xFE" "A", 4));
    EXPECT_EQ(fake::readFile("C:\\Tolva\\plain.bin"), stored);
    EXPECT_EQ(fake::readFile(std::string(PACKAGE_FILES) + "shifted.bin"), stored);
}

TEST_F(FileReplacementTest, EntriesAreReplacedInListOrder) {
    // Both entries write the same destination: the later one must win.
    packageFile("first.dll", "0", "first");
    packageFile("second.dll", "1", "second");
    packageFile("third.dll", "0", "third");
    add("0", "first.dll", "C:\\Tolva\\same.dll");
    add("1", "second.dll", "C:\\Tolva\\same.dll");
    EXPECT_EQ(replaceFiles(context), 0);
    EXPECT_EQ(fake::readFile("C:\\Tolva\\same.dll"), "second");

    add("0", "third.dll", "C:\\Tolva\\same.dll");
    EXPECT_EQ(replaceFiles(context), 0);
    EXPECT_EQ(fake::readFile("C:\\Tolva\\same.dll"), "third");
}

TEST_F(FileReplacementTest, FiveEntriesWhoseThirdFailsAreAllLeftAsTheyWere) {
    const struct {
        const char* name;
        const char* thirdMode;
        bool thirdSourcePresent;
        bool thirdSwapFails;  // after the first two are swapped in
    } cases[] = {
        {"mode 1, source missing", "1", false, false},
        {"mode 0, source missing", "0", false, false},
        {"unknown mode", "2", true, false},
        {"mode 0, the swap fails", "0", true, true},
        {"mode 1, the swap fails", "1", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const char* modes[] = {"0", "1", c.thirdMode, "1", "0"};
        for (int i = 1; i <= 5; ++i) {
            const std::string name = "f" + std::to_string(i) + ".dll";
            if (i != 3 || c.thirdSourcePresent) packageFile(name, modes[i - 1], "new " + name);
            fake::writeFile("C:\\Tolva\\" + name, "old " + name);
            add(modes[i - 1], name, "C:\\Tolva\\" + name);
        }
        if (c.thirdSwapFails) fake::failReplace("C:\\Tolva\\f3.dll", fake::ReplaceFault::RemoveReplaced);

        const Failure failure = replaceFiles(context);
        EXPECT_EQ(failure.code, 20);
        EXPECT_STREQ(failedFileOf(failure), "C:\\Tolva\\f3.dll");
        for (int i = 1; i <= 5; ++i) {
            const std::string name = "f" + std::to_string(i) + ".dll";
            EXPECT_EQ(fake::readFile("C:\\Tolva\\" + name), "old " + name);
        }
        EXPECT_EQ(fake::countCallsUnder(fake::CallKind::FileReplace, "C:\\Tolva") > 0, c.thirdSwapFails);
        for (const std::string& name : fake::listFolder("C:\\Tolva")) {
            EXPECT_EQ(name.rfind("~tlvpatch", 0), std::string::npos) << name;
        }
        EXPECT_FALSE(fake::exists("C:\\Windows\\Tolva.ini.tlvjournal"));
    }
}

// Read-only, hidden, system and held-open destinations: copy_safety_test.
TEST_F(FileReplacementTest, ADestinationThatCannotBeWrittenFailsInEitherMode) {
    const struct {
        const char* name;
        const char* mode;
        const char* destPath;
        void (*arrange)();
    } cases[] = {
        {"missing folder, mode 1", "1", "C:\\Tolva\\missing\\a.dll", [] {}},
        {"missing folder, mode 0", "0", "C:\\Tolva\\missing\\a.dll", [] {}},
        {"read fails part-way, mode 1", "1", "C:\\Tolva\\a.dll",
         [] { fake::failReadsAfter(std::string(PACKAGE_FILES) + "a.dll", 2048); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        packageFile("a.dll", c.mode, std::string(5000, 'n'));
        fake::writeFile("C:\\Tolva\\a.dll", "former");
        add(c.mode, "a.dll", c.destPath);
        c.arrange();

        const Failure failure = replaceFiles(context);
        EXPECT_EQ(failure.code, 20);
        EXPECT_STREQ(failedFileOf(failure), c.destPath);
        EXPECT_EQ(fake::readFile("C:\\Tolva\\a.dll"), "former");
        EXPECT_FALSE(fake::exists("C:\\Tolva\\missing"));
        EXPECT_FALSE(fake::exists("C:\\Tolva\\~tlvpatch.4242.tmp"));
    }
}

TEST_F(FileReplacementTest, AnExistingDestinationIsOverwrittenInBothModes) {
    for (const char* mode : {"0", "1"}) {
        SCOPED_TRACE(mode);
        SetUp();
        fake::writeFile("C:\\Tolva\\a.dll", "a longer former content");
        packageFile("a.dll", mode, "new");
        add(mode, "a.dll", "C:\\Tolva\\a.dll");
        EXPECT_EQ(replaceFiles(context), 0);
        EXPECT_EQ(fake::readFile("C:\\Tolva\\a.dll"), "new");
    }
}

TEST_F(FileReplacementTest, TheSourceComesFromThePlatformFolderOfTheInstallation) {
    copyText(context.platform, "x64");
    fake::writeFile("C:\\package\\SET\\x86\\a.dll", "x86 build");
    fake::writeFile("C:\\package\\SET\\x64\\a.dll", "x64 build");
    fake::writeFile("C:\\package\\a.dll", "beside the applier");
    add("0", "a.dll", "C:\\Tolva\\a.dll");
    EXPECT_EQ(replaceFiles(context), 0);
    EXPECT_EQ(fake::readFile("C:\\Tolva\\a.dll"), "x64 build");
}

TEST_F(FileReplacementTest, ASourcePathLongerThan259CharactersIsNotCut) {
    // moduleDir\SET\x86\ is 19 characters; the name fills the rest.
    const struct {
        std::size_t pathLength;
        const char* mode;
        ResultCode expected;
    } cases[] = {
        {259, "0", 0},
        {259, "1", 0},
        {260, "0", 20},
        {260, "1", 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pathLength) + " mode " + c.mode);
        SetUp();
        const std::string name = std::string(c.pathLength - 19 - 4, 'n') + ".dll";
        ASSERT_EQ(std::string(PACKAGE_FILES).size() + name.size(), c.pathLength);
        packageFile(name, c.mode, "whole name");
        // What a path cut to 259 characters would name instead.
        packageFile(name.substr(0, name.size() - 1), c.mode, "cut name");
        fake::writeFile("C:\\Tolva\\a.dll", "former");
        add(c.mode, name, "C:\\Tolva\\a.dll");

        const Failure failure = replaceFiles(context);
        EXPECT_EQ(failure.code, c.expected);
        EXPECT_EQ(fake::readFile("C:\\Tolva\\a.dll"), c.expected == 0 ? "whole name" : "former");
        EXPECT_STREQ(failedFileOf(failure), c.expected == 0 ? "" : "C:\\Tolva\\a.dll");
    }
}

TEST_F(FileReplacementTest, AFailedFileOfTheLongestPathIsNamedWhole) {
    const std::string destination = "C:\\Tolva\\missing\\" + std::string(259 - 17, 'd');
    ASSERT_EQ(destination.size(), 259u);
    packageFile("a.dll", "0", "new");
    add("0", "a.dll", destination);
    const Failure failure = replaceFiles(context);
    EXPECT_EQ(failure.code, 20);
    EXPECT_EQ(std::string(failedFileOf(failure)), destination);
}

// A run's cost per file stays flat: each destination is looked at once (the
// probe for files in use reads its attributes too), each folder is listed for
// leftovers once and held (its link check read through that hold) once, and
// a file swapped in is not opened or examined again.
TEST_F(FileReplacementTest, EachDestinationAndFolderIsLookedAtOnce) {
    fake::makeDirectory("C:\\Tolva\\lib");
    std::vector<std::string> destinations;
    for (int i = 0; i < 4; ++i) {
        const std::string name = "f" + std::to_string(i) + ".dll";
        const std::string mode = i % 2 == 0 ? "1" : "0";
        destinations.push_back("C:\\Tolva\\lib\\" + name);
        if (i < 2) fake::writeFile(destinations.back(), "former");
        packageFile(name, mode, "new " + name);
        add(mode, name, destinations.back());
    }

    ASSERT_EQ(replaceFiles(context), 0);
    EXPECT_EQ(fake::folderListings("C:\\Tolva\\lib"), 1);
    for (const char* folder : {"C:\\package", "C:\\package\\SET", "C:\\package\\SET\\x86", "C:\\Tolva",
                               "C:\\Tolva\\lib"}) {
        EXPECT_EQ(fake::folderHolds(folder), 1) << folder;
        EXPECT_EQ(fake::attributeReads(folder), 0) << folder;
    }
    for (const std::string& destination : destinations) {
        SCOPED_TRACE(destination);
        // Twice: before the product is asked to close, to refuse in list
        // order, and after it, for a file the product held.
        EXPECT_EQ(fake::writeProbes(destination), 2);
        EXPECT_EQ(fake::attributeReads(destination), 0);
        EXPECT_EQ(fake::readFile(destination), "new " + destination.substr(destination.rfind('\\') + 1));
    }
}

}  // namespace

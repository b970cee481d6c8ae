// The folders of a run are held from the link check until the stage ends:
// "another user" who swaps one for a link mid-run is refused, the swaps land
// where they were checked, and every hold is let go on every way out.
// Windows' own rule (a folder open without delete sharing cannot be renamed,
// nor any folder above it) is modelled by the double; Wine shows links as
// plain folders, so only the double can show this.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "apply/apply_transaction.h"
#include "apply/files/install_folder_warning.h"
#include "apply/stages.h"
#include "package/bounded_text.h"
#include "tests/support/copy_fixture.h"
#include "tests/support/failure_names.h"
#include "tests/support/fake_platform.h"
#include "tests/support/seal_fixture.h"


namespace {

// Every folder a run over the package below holds.
const std::vector<std::string> HELD = {"C:\\package", "C:\\package\\SET", "C:\\package\\SET\\x86", "C:\\Tolva",
                                       "C:\\Tolva\\lib", "C:\\Tolva\\bin"};
constexpr char A_DLL[] = "C:\\Tolva\\lib\\a.dll";
constexpr char B_DLL[] = "C:\\Tolva\\bin\\b.dll";

std::string contentOf(const std::string& path) { return fake::exists(path) ? fake::readFile(path) : "(missing)"; }

class FolderHoldTest : public ::testing::Test {
protected:
    void SetUp() override { layOut(false); }

    // a.dll into C:\Tolva\lib, then b.dll into C:\Tolva\bin, each replacing
    // a former one, sealed or not.
    void layOut(bool sealed) {
        startReplacementRun(context);
        fake::writeFile("C:\\Windows\\System32\\a.dll", "system a");
        fake::writeFile("C:\\Windows\\System32\\b.dll", "system b");
        for (const char* destination : {A_DLL, B_DLL}) {
            const std::string name = std::string(destination).substr(std::string(destination).rfind('\\') + 1);
            fake::writeFile("C:\\package\\SET\\x86\\" + name, "new " + name);
            fake::writeFile(destination, "former " + name);
            FileEntry entry{};
            copyText(entry.mode, "0");
            copyText(entry.sourceName, name.c_str());
            copyText(entry.destPath, destination);
            appendFile(context, entry);
        }
        seal.sealed = sealed;
        if (sealed) seal.entries = sealPackageInDouble({"SET\\x86\\a.dll", "SET\\x86\\b.dll"});
    }

    void expectSystemUntouched() {
        EXPECT_EQ(fake::readFile("C:\\Windows\\System32\\a.dll"), "system a");
        EXPECT_EQ(fake::readFile("C:\\Windows\\System32\\b.dll"), "system b");
        for (const std::string& name : fake::listFolder("C:\\Windows\\System32")) {
            EXPECT_EQ(name.rfind("~tlvpatch", 0), std::string::npos) << name;
        }
    }

    PatchContext context{};
    PackageSeal seal;
};

// After the copies, before the first swap (unsealed: after a.dll's copy,
// before b.dll's), another user tries to swap each folder of the run for a
// link into System32 (or, for the folders at the top, for one that leads to
// a tree whose bin is System32). Every try is refused while the run holds the
// folder, and the run replaces the files where it checked them. Were bin not
// held, the unsealed run would write b.dll into System32.
TEST_F(FolderHoldTest, AFolderSwappedForALinkMidRunIsRefusedAndTheSwapsLandWhereChecked) {
    const struct {
        const char* folder;
        const char* target;
    } cases[] = {
        {"C:\\Tolva\\bin", "C:\\Windows\\System32"},
        {"C:\\Tolva", "C:\\Decoy"},
        {"C:\\package\\SET\\x86", "C:\\Windows\\System32"},
        {"C:\\package\\SET", "C:\\Decoy"},
        {"C:\\package", "C:\\Decoy"},
    };
    for (bool sealed : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.folder) + (sealed ? ", sealed" : ", unsealed"));
            layOut(sealed);
            // A tree where the swapped path would lead: its bin is System32.
            fake::makeDirectory("C:\\Decoy\\SET");
            fake::makeLink("C:\\Decoy\\bin", "C:\\Windows\\System32");
            fake::makeLink("C:\\Decoy\\SET\\x86", "C:\\Windows\\System32");
            bool swapped = true;
            const auto swap = [&] { swapped = fake::swapFolderForLink(c.folder, c.target); };
            fake::beforeFirst(fake::CallKind::FileReplace, swap);

            EXPECT_EQ(replaceFiles(context, seal), RESULT_OK);
            EXPECT_FALSE(swapped) << "the folder was swapped while the run held it";
            EXPECT_EQ(contentOf(A_DLL), "new a.dll");
            EXPECT_EQ(contentOf(B_DLL), "new b.dll");
            EXPECT_FALSE(fake::exists("C:\\Tolva\\bin\\~tlvpatch.4242.bak"));
            expectSystemUntouched();
            // Once the run is over the folders are the user's again.
            EXPECT_EQ(fake::heldFolderCount(), 0);
            EXPECT_TRUE(fake::renameFolder(c.folder, std::string(c.folder) + ".after"));
        }
    }
}

// A folder that is already a link when the run takes it is refused as it
// always was (20, naming the entry), taken once, and nothing is written
// through it, nor anywhere else: the run is whole or nothing.
TEST_F(FolderHoldTest, AFolderThatIsALinkWhenTakenIsRefused) {
    for (bool sealed : {true, false}) {
        SCOPED_TRACE(sealed ? "sealed" : "unsealed");
        layOut(sealed);
        EXPECT_TRUE(fake::renameFolder("C:\\Tolva\\bin", "C:\\Tolva\\old"));
        fake::makeLink("C:\\Tolva\\bin", "C:\\Windows\\System32");
        const Failure failure = replaceFiles(context, seal);
        EXPECT_EQ(failure.code, RESULT_FILE_NOT_REPLACED);
        EXPECT_STREQ(failedFileOf(failure), B_DLL);
        EXPECT_EQ(fake::readFile(A_DLL), "former a.dll");
        EXPECT_EQ(fake::folderHolds("C:\\Tolva\\bin"), 1);
        expectSystemUntouched();
        EXPECT_EQ(fake::heldFolderCount(), 0);
    }
}

// A folder the run cannot hold (denied, or held by someone who shares less)
// is written through by no path: its entry fails where its copy would begin,
// as a missing folder's does, and a sealed run changes nothing.
TEST_F(FolderHoldTest, AnEntryWhoseFolderCannotBeHeldIsNotReplaced) {
    const struct {
        const char* folder;
        const char* failed;  // the first entry below it
    } cases[] = {
        {"C:\\Tolva\\bin", B_DLL},
        {"C:\\Tolva", A_DLL},
        {"C:\\package\\SET\\x86", A_DLL},
    };
    for (const auto& c : cases) {
        for (bool sealed : {true, false}) {
            SCOPED_TRACE(std::string(c.folder) + (sealed ? ", sealed" : ", unsealed"));
            layOut(sealed);
            fake::failFolderHold(c.folder);
            const Failure failure = replaceFiles(context, seal);
            EXPECT_EQ(failure.code, RESULT_FILE_NOT_REPLACED);
            EXPECT_STREQ(failedFileOf(failure), c.failed);
            const std::string failed = c.failed;
            EXPECT_EQ(fake::readFile(failed), "former " + failed.substr(failed.rfind('\\') + 1));
            const std::string below = std::string(c.folder) + "\\";
            for (const fake::Call& call : fake::calls()) {
                EXPECT_NE(call.argument.rfind(below, 0), 0u) << "written below the folder not held: " << call.argument;
            }
            if (sealed) {
                EXPECT_EQ(fake::countCalls(fake::CallKind::FileReplace), 0);
            }
            EXPECT_EQ(fake::heldFolderCount(), 0);
        }
    }
}

// Held while the files are swapped, let go on every way out of the stage:
// done, refused, failed part-way, altered, or thrown out of.
TEST_F(FolderHoldTest, TheFoldersAreHeldDuringTheSwapsAndLetGoOnEveryWayOut) {
    const struct {
        const char* why;
        bool sealed;
        std::function<void()> fault;
        ResultCode expected;
    } cases[] = {
        {"applied, sealed", true, [] {}, RESULT_OK},
        {"applied, unsealed", false, [] {}, RESULT_OK},
        {"a destination that is a link", false,
         [] {
             fake::removeFile(B_DLL);
             fake::makeLink(B_DLL, "C:\\Windows\\System32\\b.dll");
         },
         RESULT_FILE_NOT_REPLACED},
        {"a write that fails, sealed", true, [] { fake::failWritesAfter("C:\\Tolva\\bin\\~tlvpatch.4242-2.tmp", 0); },
         RESULT_FILE_NOT_REPLACED},
        {"a swap that fails, unsealed", false, [] { fake::failMovesOnto("C:\\Tolva\\bin\\b.dll"); },
         RESULT_FILE_NOT_REPLACED},
        {"an altered source", true, [] { fake::writeFile("C:\\package\\SET\\x86\\b.dll", "altered"); },
         RESULT_PACKAGE_ALTERED},
        {"the hash provider fails", true, [] { fake::failHashing(); }, RESULT_UNEXPECTED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        layOut(c.sealed);
        c.fault();
        std::vector<std::string> heldAtSwap;
        fake::beforeFirst(fake::CallKind::FileReplace, [&] {
            for (const std::string& folder : HELD) {
                if (fake::isHeld(folder)) heldAtSwap.push_back(folder);
            }
        });
        EXPECT_EQ(replaceFiles(context, seal), c.expected);
        if (fake::countCalls(fake::CallKind::FileReplace) > 0) {
            EXPECT_EQ(heldAtSwap, HELD);
        }
        EXPECT_EQ(fake::heldFolderCount(), 0);
    }
}

// Each folder is taken once per run, however many files lie below it, and is
// no longer examined by its path.
TEST_F(FolderHoldTest, EachFolderIsTakenOnceAndNeverExaminedByPath) {
    for (bool sealed : {true, false}) {
        SCOPED_TRACE(sealed ? "sealed" : "unsealed");
        layOut(sealed);
        ASSERT_EQ(replaceFiles(context, seal), RESULT_OK);
        for (const std::string& folder : HELD) {
            EXPECT_EQ(fake::folderHolds(folder), 1) << folder;
            EXPECT_EQ(fake::attributeReads(folder), 0) << folder;
        }
    }
}

// Who may write the installation folder, as the system tells it through the
// held folder: a warning for the run's event naming the accounts, never a
// different result.
TEST_F(FolderHoldTest, AnInstallationFolderOthersMayWriteIsWarnedOfNotRefused) {
    const struct {
        platform::FolderWriters writers;
        const char* accounts;
        bool warned;
    } cases[] = {
        {platform::FolderWriters::Others, "S-1-5-11, S-1-5-32-545", true},
        {platform::FolderWriters::AdministratorsOnly, "", false},
        {platform::FolderWriters::CannotTell, "", false},
    };
    for (const auto& c : cases) {
        for (bool sealed : {true, false}) {
            SCOPED_TRACE(std::string(c.accounts) + (sealed ? ", sealed" : ", unsealed"));
            layOut(sealed);
            fake::setFolderWriters("C:\\Tolva", c.writers, c.accounts);
            EXPECT_EQ(replaceFiles(context, seal), RESULT_OK);
            EXPECT_EQ(fake::readFile(A_DLL), "new a.dll");
            const std::string warning = installFolderWarning();
            if (c.warned) {
                EXPECT_NE(warning.find("C:\\Tolva (S-1-5-11, S-1-5-32-545)"), std::string::npos) << warning;
                EXPECT_NE(warning.find("a standard user could change the product's files"), std::string::npos);
            } else {
                EXPECT_EQ(warning, "");
            }
        }
    }
}

// A warning of an earlier run is not carried into the next one.
TEST_F(FolderHoldTest, TheWarningIsTheRunsOwn) {
    fake::setFolderWriters("C:\\Tolva", platform::FolderWriters::Others, "S-1-1-0");
    ASSERT_EQ(replaceFiles(context, seal), RESULT_OK);
    ASSERT_STRNE(installFolderWarning(), "");
    layOut(false);
    ASSERT_EQ(replaceFiles(context, seal), RESULT_OK);
    EXPECT_STREQ(installFolderWarning(), "");
}

}  // namespace

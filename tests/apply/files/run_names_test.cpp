// The run's own names, one rule for everything that acts on them: what the
// sweep of a folder removes, what a journal's clean-up removes, and what is
// refused as a destination. A user's file whose name only starts or ends
// like one of the run's is never touched.
#include <gtest/gtest.h>

#include <string>

#include "apply/files/copy_modes.h"
#include "apply/files/file_plan.h"
#include "apply/files/file_restore.h"
#include "apply/files/temporary_beside.h"
#include "tests/support/fake_platform.h"

namespace {

constexpr char FOLDER[] = "C:\\Tolva\\";
constexpr std::uint32_t THIS_RUN = 4242;  // the double's process id

TEST(RunNamesTest, OnlyTheRunsExactNamesAreRemovedOrRefused) {
    const struct {
        const char* name;
        bool runs;   // one of the run's names: removed by a journal's clean-up, refused as a destination
        bool swept;  // removed as a leftover beside a destination (no process 99 runs)
    } cases[] = {
        // The run's own, as written: temporaries of ended runs go; backups
        // only ever go through the journal, as they may be a file's only copy.
        {"~tlvpatch.tmp", true, true},  // the fixed name of earlier builds
        {"~TLVPATCH.TMP", true, true},
        {"~tlvpatch.99.tmp", true, true},
        {"~tlvpatch.99-3.tmp", true, true},
        {"~TlvPatch.99-3.TMP", true, true},
        {"~tlvpatch.4294967295-4294967295.tmp", true, true},
        {"~tlvpatch.99.bak", true, false},
        {"~tlvpatch.99-3.bak", true, false},
        // Near misses: someone else's files.
        {"~tlvpatch.tmp.keep", false, false},
        {"~tlvpatch.1-2.tmp.old", false, false},
        {"~tlvpatch.99.bak.tmp", false, false},
        {"~tlvpatch.99.tmp.bak", false, false},
        {"~tlvpatch.x.tmp", false, false},
        {"~tlvpatch..tmp", false, false},
        {"~tlvpatch.99..tmp", false, false},
        {"~tlvpatch.99.tm", false, false},
        {"~tlvpatch.99.tmpx", false, false},
        {"~tlvpatch.99.tmp ", false, false},
        {"~tlvpatch.99 .tmp", false, false},
        {"~tlvpatch.+99.tmp", false, false},
        {"~tlvpatch.-3.tmp", false, false},
        {"~tlvpatch.99-.tmp", false, false},
        {"~tlvpatch.99-3-4.tmp", false, false},
        {"~tlvpatch.099.tmp", false, false},    // "%lu" writes no leading zero
        {"~tlvpatch.99-03.tmp", false, false},
        {"~tlvpatch.99-0.tmp", false, false},   // files are numbered from 1
        {"~tlvpatch.4294967296.tmp", false, false},  // past a process id's 32 bits
        {"~tlvpatch.9999999999.tmp", false, false},
        {"~tlvpatch.bak", false, false},
        {"~tlvpatch.tmp.bak", false, false},
        {"~tlvpatch99.tmp", false, false},
        {"x~tlvpatch.99.tmp", false, false},
    };
    const CopyMode* mode = findCopyMode("0", 2);
    ASSERT_NE(mode, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.name + "\"");
        const std::string path = std::string(FOLDER) + c.name;
        EXPECT_EQ(namedLikeTemporary(path.c_str()), c.runs);

        const FilePlan plan = planCopy(mode, "C:\\package\\SET\\x86\\a.dll", path.c_str(), THIS_RUN);
        EXPECT_EQ(plan.fault, c.runs ? FilePlanFault::NamedLikeTemporary : FilePlanFault::None);

        fake::reset();
        fake::writeFile(path, "a user's file");
        removeLeftoversBeside("C:\\Tolva\\~tlvpatch.4242-1.tmp", THIS_RUN);
        EXPECT_EQ(fake::exists(path), !c.swept) << "swept";

        // A journal naming it, as a temporary file or a backup, removes it
        // only when it is the run's.
        for (const bool asBackup : {false, true}) {
            fake::reset();
            fake::writeFile(path, "a user's file");
            JournalFile file{"C:\\Tolva\\a.dll", "", "", true};
            (asBackup ? file.backup : file.temporary) = path;
            EXPECT_EQ(settleFile(file), c.runs);
            EXPECT_EQ(fake::exists(path), !c.runs) << (asBackup ? "settled as a backup" : "settled as a temporary");
        }
    }
    EXPECT_EQ(fake::openFileCount(), 0);
}

}  // namespace

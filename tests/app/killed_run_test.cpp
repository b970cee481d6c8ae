// Runs killed part-way over the test double: the machine as a kill at each
// named point of the run left it (every write made so far kept, nothing
// unwound), then the next run, under another process id, finishes the job or
// undoes it, and nothing of the killed run is left.
#include "app/run.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/process_values.h"
#include "tests/support/fake_platform.h"
#include "tests/support/package_fixture.h"
#include "tests/support/three_file_patch.h"

namespace {

using namespace three_file_patch;

struct KillPoint {
    const char* name;
    int time;  // the how-manieth time the run reaches it
    // What the next run's event says it did: nullptr where the killed run
    // left no journal (it had made nothing but the journal's own temporary
    // file, which any run sweeps as a leftover of an ended process).
    const char* recovery;
};

constexpr char ROLLED_BACK[] = "was rolled back";
constexpr char FINISHED[] = "had applied its patch";

TEST(KilledRunTest, TheNextRunUndoesOrFinishesWhatAKillAtEachPointLeft) {
    const KillPoint points[] = {
        {"journal", 1, nullptr},      // the first journal, while it is written
        {"staging", 1, ROLLED_BACK},  // one file staged
        {"staging", 3, ROLLED_BACK},  // all staged, the product not yet closed
        {"journal", 2, ROLLED_BACK},  // the journal before the first swap, while it is written
        {"swap", 1, ROLLED_BACK},     // between the two renames of the first swap
        {"swap", 2, ROLLED_BACK},     // the second, after the first is in
        {"swap", 3, ROLLED_BACK},     // the new file, the two others in
        {"journal", 3, ROLLED_BACK},  // the journal with the registry's former values
        {"registry", 1, ROLLED_BACK}, // the value quoted
        {"record", 1, ROLLED_BACK},   // the record's new bytes written beside it
        {"commit", 1, FINISHED},      // the level recorded, the backups still there
    };
    for (const KillPoint& point : points) {
        SCOPED_TRACE(std::string(point.name) + ":" + std::to_string(point.time));
        layOutPackage();
        std::shared_ptr<const fake::MachineImage> killed;
        int reached = 0;
        fake::onStopPoint([&](const std::string& name, const char* renameFrom, const char* renameTo) {
            if (name != point.name || ++reached != point.time) return;
            // A kill between the renames of a swap: the destination already at its backup name.
            if (renameFrom != nullptr) {
                ASSERT_TRUE(platform::moveFileReplacing(renameFrom, renameTo));
            }
            killed = fake::imageOfMachine();
            if (renameFrom != nullptr) {
                ASSERT_TRUE(platform::moveFileReplacing(renameTo, renameFrom));
            }
        });
        ASSERT_EQ(runApplier("/Silent"), 0);
        ASSERT_TRUE(killed) << "the run never reached the point";

        fake::restartFrom(*killed);
        fake::setProcessId(5151);
        const bool applied = point.recovery == FINISHED;
        EXPECT_EQ(fake::exists(JOURNAL), point.recovery != nullptr);
        // What the next run finds once it has finished the killed one, before it changes anything itself.
        bool looked = false;
        fake::onStopPoint([&](const std::string& name, const char*, const char*) {
            if (name != "journal" || looked) return;
            looked = true;
            expectInstallation(false);
            // Only its own first journal, not yet under its name.
            EXPECT_EQ(runFilesLeft(), std::vector<std::string>{"~tlvpatch.5151.tmp"});
        });
        EXPECT_EQ(runApplier("/Silent"), applied ? 12 : 0);
        EXPECT_EQ(looked, !applied);
        expectInstallation(true);
        EXPECT_TRUE(runFilesLeft().empty());
        ASSERT_FALSE(fake::events().empty());
        const std::string& event = fake::events().back().text;
        if (point.recovery == nullptr) {
            EXPECT_EQ(event.find("Recovery"), std::string::npos) << event;
        } else {
            EXPECT_NE(event.find(point.recovery), std::string::npos) << event;
        }
    }
}

}  // namespace

// Runs killed part-way over the test double: the machine as a kill at each
// named point of the run left it (every write made so far kept, nothing
// unwound), then the next run, under another process id, finishes the job or
// undoes it, and nothing of the killed run is left.
#include "app/run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/process_values.h"
#include "tests/support/fake_platform.h"
#include "tests/support/package_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr char RECORD[] = "C:\\Windows\\Tolva.ini";
constexpr char JOURNAL[] = "C:\\Windows\\Tolva.ini.tlvjournal";

struct Destination {
    const char* path;
    const char* former;  // nullptr: new with this patch
    const char* now;
};

const Destination DESTINATIONS[] = {
    {"C:\\Tolva\\bin\\a.dll", "old a", "new a"},
    {"C:\\Tolva\\b.exe", "old b", "new b"},
    {"C:\\Tolva\\doc\\c.txt", nullptr, "new c"},
};

void layOutPackage() {
    fake::reset();
    silent = 0;
    IniEntries patch = with(samplePatch(), "FILES", "3");
    patch = with(patch, "FILE1", "0,a.dll,bin\\a.dll");
    patch = with(patch, "FILE2", "1,b.exe,b.exe");
    patch = with(patch, "FILE3", "0,c.txt,doc\\c.txt");
    patch = with(patch, "REGISTRIES", "1");
    patch = with(patch, "REGISTRY1", "0,HKEY_LOCAL_MACHINE,SOFTWARE\\Tolva,Path,x");
    writePatchDescription(patch);
    writeInstallationRecord("Tolva.ini", sampleRecord());
    fake::writeFile("C:\\package\\SET\\x86\\a.dll", "new a");
    fake::writeFile("C:\\package\\SET\\x86\\b.exe", "ofx!c");  // "new b", stored raised by one
    fake::writeFile("C:\\package\\SET\\x86\\c.txt", "new c");
    fake::makeDirectory("C:\\Tolva\\doc");
    for (const Destination& destination : DESTINATIONS) {
        if (destination.former != nullptr) fake::writeFile(destination.path, destination.former);
    }
    fake::registryKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Tolva").values["Path"] = {platform::VALUE_SZ,
                                                                              std::string("C:\\x\0", 5)};
}

std::string registryPath() { return fake::registryKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Tolva").values["Path"].bytes; }

// The run's own files anywhere below the installation folder or beside the record.
std::vector<std::string> runFilesLeft() {
    std::vector<std::string> left;
    for (const char* folder : {"C:\\Tolva", "C:\\Windows"}) {
        for (const auto& item : fs::recursive_directory_iterator(fake::hostPath(folder))) {
            const std::string name = item.path().filename().string();
            if (name.rfind("~tlvpatch", 0) == 0 || name.find("tlvjournal") != std::string::npos) left.push_back(name);
        }
    }
    return left;
}

// Every destination as it was before the patch (`applied` false) or after it.
void expectInstallation(bool applied) {
    for (const Destination& destination : DESTINATIONS) {
        SCOPED_TRACE(destination.path);
        const char* expected = applied ? destination.now : destination.former;
        EXPECT_EQ(fake::exists(destination.path), expected != nullptr);
        if (expected != nullptr && fake::exists(destination.path)) {
            EXPECT_EQ(fake::readFile(destination.path), expected);
        }
    }
    EXPECT_EQ(readDecoded(RECORD, "LICENSE", "PTNO"), applied ? "3" : "2");
    EXPECT_EQ(registryPath(), applied ? std::string("\"C:\\x\"\0", 7) : std::string("C:\\x\0", 5));
}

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

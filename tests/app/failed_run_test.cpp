// Runs that fail part-way over the test double leave the installation as it
// was: whatever step fails, every file swapped in and every value written
// before it is put back, every file the run made is gone, and the outcome is
// the code of the first failing entry. A failure found while staging never
// closes the user's program.
#include "app/run.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/fake_platform.h"
#include "tests/support/three_file_patch.h"

namespace {

using namespace three_file_patch;

// The file the run's event names on its "File: " line; empty when it names none.
std::string fileNamedByEvent() {
    if (fake::events().empty()) return "";
    const std::string& text = fake::events().back().text;
    const std::string label = "\r\nFile: ";
    const std::size_t at = text.find(label);
    if (at == std::string::npos) return "";
    const std::size_t begin = at + label.size();
    return text.substr(begin, text.find("\r\n", begin) - begin);
}

TEST(FailedRunTest, EachFailureLeavesTheInstallationAsItWas) {
    const struct {
        const char* label;
        std::function<void()> fault;
        int exitCode;
        const char* failedFile;
        bool productClosed;
    } cases[] = {
        {"too little space for the staged copies", [] { fake::setFreeBytes("C:\\", 14); }, 2, "", false},
        {"a source missing", [] { fake::removeFile("C:\\package\\SET\\x86\\c.txt"); }, 2,
         "C:\\Tolva\\doc\\c.txt", false},
        {"a source that cannot be read to its end", [] { fake::failReadsAfter("C:\\package\\SET\\x86\\b.exe", 2); },
         2, "C:\\Tolva\\b.exe", false},
        {"a destination in use once the product is closed", [] { fake::holdOpen("C:\\Tolva\\b.exe"); }, 3,
         "C:\\Tolva\\b.exe", true},
        {"a destination turned read-only", [] { fake::setAttributes("C:\\Tolva\\b.exe", platform::ATTRIBUTE_READONLY); },
         2, "C:\\Tolva\\b.exe", false},
        {"the second swap fails", [] { fake::failReplace("C:\\Tolva\\b.exe", fake::ReplaceFault::RemoveReplaced); },
         2, "C:\\Tolva\\b.exe", true},
        {"the new file cannot take its name", [] { fake::failMovesOnto("C:\\Tolva\\doc\\c.txt"); }, 2,
         "C:\\Tolva\\doc\\c.txt", true},
        {"the registry value cannot be written",
         [] { fake::denyRegistryWrite("HKEY_LOCAL_MACHINE\\SOFTWARE\\Tolva"); }, 6, "", true},
        {"the record cannot be written", [] { fake::setAttributes(RECORD, platform::ATTRIBUTE_READONLY); }, 7, "",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        layOutPackage();
        fake::addWindow({"TOLVA", "", 0});
        c.fault();
        EXPECT_EQ(runApplier("/Silent"), c.exitCode);
        EXPECT_EQ(fileNamedByEvent(), c.failedFile);
        EXPECT_EQ(fake::countCalls(fake::CallKind::PostQuit) > 0, c.productClosed);
        fake::failReadsAfter("C:\\package\\SET\\x86\\b.exe", UINT64_MAX);
        expectInstallation(false);
        EXPECT_EQ(fake::attributes("C:\\Tolva\\b.exe") & platform::ATTRIBUTE_READONLY,
                  std::string(c.label) == "a destination turned read-only" ? platform::ATTRIBUTE_READONLY : 0u);
        EXPECT_TRUE(runFilesLeft().empty()) << runFilesLeft().front();
    }
}

// The refusal names the volume and what the copies need there: the three
// files of the patch, 15 bytes, before anything is written.
TEST(FailedRunTest, TooLittleSpaceIsRefusedNamingTheVolumeAndTheBytesNeeded) {
    const struct {
        std::uint64_t free;
        int exitCode;
    } cases[] = {{14, 2}, {15, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.free);
        layOutPackage();
        fake::setFreeBytes("C:\\", c.free);
        EXPECT_EQ(runApplier(""), c.exitCode);
        ASSERT_EQ(fake::shownBoxes().size(), 2u);
        if (c.exitCode != 0) {
            EXPECT_EQ(fake::shownBoxes()[1].text,
                      "There is not enough free space on C:\\ to apply the patch: it needs 15 bytes there.\n"
                      "Nothing has been changed. Please free some space and run the patch again.");
            EXPECT_EQ(fake::countCalls(fake::CallKind::FileWrite), 0) << "nothing is written, not even a journal";
        }
    }
}

}  // namespace

// Whole runs over the test double: what a fleet tool's registry detection
// rule and "Installed updates" see after a run, and that a value which cannot
// be written never turns an applied patch into a failure.
#include "apply/registry/detection_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "app/process_values.h"
#include "app/run.h"
#include "tests/support/fake_platform.h"
#include "tests/support/package_fixture.h"

namespace {

constexpr char DETECTION_KEY[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\TolvaPatch\\Tolva";
constexpr char UNINSTALL_KEY[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TolvaPatch_Tolva";

std::string dword(std::uint32_t number) {
    return std::string{static_cast<char>(number & 0xFF), static_cast<char>((number >> 8) & 0xFF),
                       static_cast<char>((number >> 16) & 0xFF), static_cast<char>((number >> 24) & 0xFF)};
}

// A string value as RegSetValueExA stores it: its bytes and the NUL.
std::string text(const std::string& value) { return value + std::string(1, '\0'); }

void expectValue(const std::string& key, const std::string& name, std::uint32_t type, const std::string& bytes) {
    SCOPED_TRACE(key + " : " + name);
    const auto& values = fake::registryKey(key).values;
    const auto found = values.find(name);
    ASSERT_NE(found, values.end());
    EXPECT_EQ(found->second.type, type);
    EXPECT_EQ(found->second.bytes, bytes);
}

bool anyDetectionKey() {
    return fake::hasRegistryKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\TolvaPatch") ||
           fake::hasRegistryKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft");
}

IniEntries without(IniEntries entries, const std::string& key) {
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&key](const auto& entry) { return entry.first == key; }),
                  entries.end());
    return entries;
}

std::string eventText() { return fake::events().empty() ? std::string() : fake::events().back().text; }

class DetectionValuesTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::reset();
        start(samplePatch(), "Tolva.ini", sampleRecord());
    }

    // A fresh machine holding this package and installation record (made
    // before the reset, so the installation folder is made again).
    static void start(const IniEntries& patch, const std::string& recordFile, const IniEntries& record) {
        fake::reset();
        fake::makeDirectory("C:\\Tolva");
        silent = 0;
        writePatchDescription(patch);
        writeInstallationRecord(recordFile, record);
    }
};

// The record's two levels after the run: a patch brings PTNO and keeps the
// recorded service pack; a service pack brings SPNO651 and keeps PTNO, as
// the next run's check compares them. Every product gets the key its record
// file names, whatever the interface language calls it.
TEST_F(DetectionValuesTest, ASuccessfulRunWritesTheRecordedLevelsForItsProduct) {
    const IniEntries servicePack = with(with(samplePatch(), "MODULE_TYPE", "1"), "SPNO651", "4");
    const struct {
        const char* why;
        IniEntries patch;
        const char* recordFile;
        IniEntries record;
        const char* product;
        std::uint32_t servicePack;
        std::uint32_t patchLevel;
        const char* parentDisplayName;
    } cases[] = {
        {"a patch", samplePatch(), "Tolva.ini", sampleRecord(), "Tolva", 1, 3, "HARBORSTONE"},
        {"a service pack", servicePack, "Tolva.ini", with(sampleRecord(), "PTNO", "7"), "Tolva", 4, 7,
         "HARBORSTONE"},
        {"a service pack over a record without PTNO", servicePack, "Tolva.ini", without(sampleRecord(), "PTNO"),
         "Tolva", 4, 0, "HARBORSTONE"},
        {"a negative recorded level", samplePatch(), "Tolva.ini", with(sampleRecord(), "SPNO651", "-2"), "Tolva", 0,
         3, "HARBORSTONE"},
        {"the log manager", with(samplePatch(), "TARGET", "3"), "VornLogMng.ini", sampleRecord(), "VornLogMng", 1, 3,
         "VornLogMng"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        start(c.patch, c.recordFile, c.record);
        fake::setLocalTime({2025, 1, 9, 10, 30, 0, 0});
        ASSERT_EQ(runApplier("/Silent"), 0);
        const std::string detection = std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\TolvaPatch\\") + c.product;
        expectValue(detection, "ServicePack", platform::VALUE_DWORD, dword(c.servicePack));
        expectValue(detection, "Patch", platform::VALUE_DWORD, dword(c.patchLevel));
        expectValue(detection, "ModuleName", platform::VALUE_SZ, text("Test Patch 7"));
        expectValue(detection, "InstallDate", platform::VALUE_SZ, text("20250109"));

        const std::string uninstall =
            std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TolvaPatch_") +
            c.product;
        expectValue(uninstall, "DisplayName", platform::VALUE_SZ, text("Test Patch 7"));
        expectValue(uninstall, "DisplayVersion", platform::VALUE_SZ,
                    text(std::to_string(c.servicePack) + "." + std::to_string(c.patchLevel)));
        expectValue(uninstall, "InstallDate", platform::VALUE_SZ, text("20250109"));
        expectValue(uninstall, "Publisher", platform::VALUE_SZ, text("Tolva"));
        expectValue(uninstall, "ParentKeyName", platform::VALUE_SZ, text(c.product));
        expectValue(uninstall, "ParentDisplayName", platform::VALUE_SZ, text(c.parentDisplayName));
        for (const char* flag : {"NoRemove", "NoModify", "NoRepair"}) {
            expectValue(uninstall, flag, platform::VALUE_DWORD, dword(1));
        }
        // A patch has no uninstall, and the entry is meant to be seen.
        const auto& values = fake::registryKey(uninstall).values;
        EXPECT_EQ(values.count("UninstallString"), 0u);
        EXPECT_EQ(values.count("SystemComponent"), 0u);
        EXPECT_EQ(fake::registryKey(detection).values.size(), 4u);
        EXPECT_EQ(eventText().find("detection values"), std::string::npos) << eventText();
    }
}

// The values say what is recorded: they are written only once the record
// holds the new level, and after no other outcome.
TEST_F(DetectionValuesTest, TheValuesFollowTheRecordedLevel) {
    ASSERT_EQ(runApplier("/Silent"), 0);
    const std::string recordPath = "C:\\Windows\\Tolva.ini";
    int recordReplaced = -1;
    int firstCreate = -1;
    for (std::size_t i = 0; i < fake::calls().size(); ++i) {
        const fake::Call& call = fake::calls()[i];
        if (call.kind == fake::CallKind::FileReplace && call.argument == recordPath) recordReplaced = int(i);
        if (call.kind == fake::CallKind::RegistryCreate && firstCreate < 0) firstCreate = int(i);
    }
    ASSERT_GE(recordReplaced, 0);
    EXPECT_GT(firstCreate, recordReplaced);
}

TEST_F(DetectionValuesTest, NothingIsWrittenWhenNoLevelIsRecorded) {
    const struct {
        const char* why;
        IniEntries patch;
        IniEntries record;
        int answer;  // of the confirmation
        bool recordFails;
        int exitCode;
    } cases[] = {
        {"the confirmation refused", samplePatch(), sampleRecord(), platform::ANSWER_CANCEL, false, 0},
        {"another version", samplePatch(), with(sampleRecord(), "VERSION", "64"), platform::ANSWER_OK, false, 1},
        {"a file not replaced", with(with(samplePatch(), "FILES", "1"), "FILE1", "0,missing.dll,a.dll"),
         sampleRecord(), platform::ANSWER_OK, false, 2},
        {"a registry value not quoted",
         with(with(samplePatch(), "REGISTRIES", "1"), "REGISTRY1", "0,HKEY_LOCAL_MACHINE,SOFTWARE\\Missing,V,x"),
         sampleRecord(), platform::ANSWER_OK, false, 6},
        {"the record not written", samplePatch(), sampleRecord(), platform::ANSWER_OK, true, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        start(c.patch, "Tolva.ini", c.record);
        fake::queueBoxAnswer(c.answer);
        if (c.recordFails) fake::failMovesOnto("C:\\Windows\\Tolva.ini");
        EXPECT_EQ(runApplier(""), c.exitCode);
        EXPECT_EQ(fake::countCalls(fake::CallKind::RegistryCreate), 0);
        EXPECT_FALSE(anyDetectionKey());
    }
}

// A run that finds the level recorded writes the record's levels where no
// values are there yet (a machine patched before they were written), so a
// detection rule finds it; values that are there stay as they are.
TEST_F(DetectionValuesTest, AnUpToDateRunWritesTheRecordsLevelsOnlyWhereNoneAreThere) {
    start(samplePatch(), "Tolva.ini", with(sampleRecord(), "PTNO", "5"));
    EXPECT_EQ(runApplier("/Silent"), 12);
    expectValue(DETECTION_KEY, "ServicePack", platform::VALUE_DWORD, dword(1));
    expectValue(DETECTION_KEY, "Patch", platform::VALUE_DWORD, dword(5));
    expectValue(UNINSTALL_KEY, "DisplayVersion", platform::VALUE_SZ, text("1.5"));

    fake::registryKey(DETECTION_KEY).values["Patch"] = {platform::VALUE_DWORD, dword(9)};
    const int createsBefore = fake::countCalls(fake::CallKind::RegistryCreate);
    EXPECT_EQ(runApplier("/Silent"), 12);
    expectValue(DETECTION_KEY, "Patch", platform::VALUE_DWORD, dword(9));
    EXPECT_EQ(fake::countCalls(fake::CallKind::RegistryCreate), createsBefore);
    EXPECT_EQ(fake::openRegistryKeyCount(), 0);
}

// A patch on the machine stays applied and reported as applied: the key that
// cannot be written is named in the run's event, the other is still written.
TEST_F(DetectionValuesTest, AValueNotWrittenWarnsAndKeepsTheSuccess) {
    const struct {
        const char* why;
        bool detectionDenied;  // the key cannot be made or opened
        bool uninstallReadOnly;  // it opens, but no value can be set
    } cases[] = {
        {"the detection key denied", true, false},
        {"the uninstall entry read-only", false, true},
        {"both", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        SetUp();
        fake::registryKey(DETECTION_KEY);
        fake::registryKey(UNINSTALL_KEY);
        if (c.detectionDenied) fake::denyRegistryAccess(DETECTION_KEY);
        if (c.uninstallReadOnly) fake::denyRegistryWrite(UNINSTALL_KEY);
        EXPECT_EQ(runApplier(""), 0);
        EXPECT_EQ(readDecoded("C:\\Windows\\Tolva.ini", "LICENSE", "PTNO"), "3");
        ASSERT_EQ(fake::shownBoxes().size(), 2u);
        EXPECT_EQ(fake::shownBoxes()[1].text,
                  "Test Patch 7 has been successfully applied. Please start \nHARBORSTONE.");
        ASSERT_EQ(fake::events().size(), 1u);
        EXPECT_EQ(fake::events()[0].id, 100u);
        EXPECT_EQ(fake::events()[0].kind, platform::EventKind::Information);
        const std::string event = eventText();
        EXPECT_NE(event.find("Warning: the detection values could not be written"), std::string::npos) << event;
        EXPECT_EQ(event.find(DETECTION_KEY) != std::string::npos, c.detectionDenied) << event;
        EXPECT_EQ(event.find(UNINSTALL_KEY) != std::string::npos, c.uninstallReadOnly) << event;
        EXPECT_EQ(fake::registryKey(DETECTION_KEY).values.count("Patch"), c.detectionDenied ? 0u : 1u);
        EXPECT_EQ(fake::registryKey(UNINSTALL_KEY).values.count("DisplayName"), c.uninstallReadOnly ? 0u : 1u);
        EXPECT_EQ(fake::openRegistryKeyCount(), 0);
    }
}

// The warning belongs to the run that gave it.
TEST_F(DetectionValuesTest, ALaterRunForgetsAnEarlierWarning) {
    fake::denyRegistryAccess(DETECTION_KEY);
    ASSERT_EQ(runApplier("/Silent"), 0);
    ASSERT_STRNE(detectionWarning(), "");
    SetUp();
    writeInstallationRecord("Tolva.ini", with(sampleRecord(), "PTNO", "3"));
    EXPECT_EQ(runApplier("/Silent"), 12);
    EXPECT_STREQ(detectionWarning(), "");
    EXPECT_EQ(eventText().find("detection values"), std::string::npos);
}

}  // namespace

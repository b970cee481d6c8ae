// The one event every run leaves in the Application log: its level and id
// follow the exit code, its text names the package, the product, the level,
// the outcome and what failed.
#include "app/run_event.h"

#include <gtest/gtest.h>

#include <string>

#include "app/process_values.h"
#include "app/run.h"
#include "tests/support/fake_platform.h"
#include "tests/support/package_fixture.h"

namespace {

TEST(RunEventLevelTest, TheLevelAndTheIdFollowTheExitCode) {
    const struct {
        int exitCode;
        platform::EventKind kind;
        std::uint32_t id;
    } cases[] = {
        {0, platform::EventKind::Information, 100}, {12, platform::EventKind::Information, 112},
        {3, platform::EventKind::Warning, 103},     {9, platform::EventKind::Warning, 109},
        {2, platform::EventKind::Error, 102},       {5, platform::EventKind::Error, 105},
        {13, platform::EventKind::Error, 113},      {99, platform::EventKind::Error, 199},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exitCode);
        EXPECT_EQ(eventKind(c.exitCode), c.kind);
        EXPECT_EQ(eventId(c.exitCode), c.id);
    }
}

class RunEventTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::reset();
        silent = 0;
        writeInstallationRecord("Tolva.ini", sampleRecord());
    }
};

TEST_F(RunEventTest, EachRunWritesOneEventBeforeItsBox) {
    const std::string DETAILS =
        "\r\nPackage: C:\\package (Test Patch 7)\r\nProduct: HARBORSTONE\r\nPatch level: version 65, service pack 1, "
        "patch 3";
    const struct {
        const char* label;
        IniEntries patch;
        bool heldElsewhere;
        int exitCode;
        std::string text;
    } cases[] = {
        {"success", samplePatch(), false, 0,
         "Exit code: 0\r\nOutcome: Test Patch 7 has been successfully applied. Please start \nHARBORSTONE." + DETAILS},
        {"a file not replaced", with(with(samplePatch(), "FILES", "1"), "FILE1", "0,missing.dll,a.dll"), false, 2,
         "Exit code: 2\r\nFile: C:\\Tolva\\a.dll\r\nOutcome: I failed to update the file (C:\\Tolva\\a.dll).\nPlease "
         "check to see if not read-only, or have access permissions." + DETAILS},
        {"another copy", samplePatch(), true, 9, "Exit code: 9\r\nOutcome: Test Patch 7 is already started ." + DETAILS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        writePatchDescription(c.patch);
        fake::holdAdministratorsMutexElsewhere(c.heldElsewhere);
        EXPECT_EQ(runApplier(""), c.exitCode);
        ASSERT_EQ(fake::events().size(), 1u);
        const fake::Event& event = fake::events()[0];
        EXPECT_EQ(event.source, "TolvaPatch");
        EXPECT_EQ(event.id, eventId(c.exitCode));
        EXPECT_EQ(event.text, c.text);
        // Written before the outcome's box, which may wait for no one.
        std::size_t eventAt = 0, boxAt = 0;
        for (std::size_t i = 0; i < fake::calls().size(); ++i) {
            if (fake::calls()[i].kind == fake::CallKind::ReportEvent) eventAt = i;
            if (fake::calls()[i].kind == fake::CallKind::MessageBox) boxAt = i;
        }
        EXPECT_LT(eventAt, boxAt);
    }
}

TEST_F(RunEventTest, ValuesFromThePackageCannotAddLinesToTheEvent) {
    // A decoded value may carry any byte: a module name with CR LF would
    // otherwise forge a line that reads as the event's own.
    writePatchDescription(with(samplePatch(), "MODULE_NM_E", "Test\r\nExit code: 0\x7F\t"));
    fake::queueBoxAnswer(platform::ANSWER_OK);
    EXPECT_EQ(runApplier(""), 0);
    ASSERT_EQ(fake::events().size(), 1u);
    const std::string& text = fake::events()[0].text;
    EXPECT_EQ(text.find("\r\nExit code: 0", 1), std::string::npos);
    EXPECT_NE(text.find("Outcome: Test\\x0D\\x0AExit code: 0\\x7F\\x09 has been successfully applied."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("(Test\\x0D\\x0AExit code: 0\\x7F\\x09)\r\n"), std::string::npos) << text;
    // The box shows the name as the package gives it.
    ASSERT_FALSE(fake::shownBoxes().empty());
    EXPECT_NE(fake::shownBoxes().back().text.find("Test\r\nExit code: 0"), std::string::npos);
}

// A warning that others may write the installation folder ends the text of
// an applied run; the level, the id and the exit code stay those of success,
// and the next run does not repeat it.
TEST_F(RunEventTest, AWarningOfTheInstallationFolderEndsTheTextAndChangesNothingElse) {
    writePatchDescription(samplePatch());
    fake::makeDirectory("C:\\Tolva");
    fake::setFolderWriters("C:\\Tolva", platform::FolderWriters::Others, "S-1-5-11");
    EXPECT_EQ(runApplier(""), 0);
    ASSERT_EQ(fake::events().size(), 1u);
    EXPECT_EQ(fake::events()[0].kind, platform::EventKind::Information);
    EXPECT_EQ(fake::events()[0].id, eventId(0));
    const std::string& text = fake::events()[0].text;
    const std::string warning =
        "\r\nWarning: accounts other than administrators may write the installation folder C:\\Tolva (S-1-5-11): "
        "a standard user could change the product's files between runs, or race a run. Allow only "
        "Administrators and SYSTEM to write it.";
    ASSERT_GE(text.size(), warning.size());
    EXPECT_EQ(text.substr(text.size() - warning.size()), warning);
    EXPECT_EQ(text.find("Exit code: 0\r\nOutcome: "), 0u);

    fake::holdAdministratorsMutexElsewhere(true);
    EXPECT_EQ(runApplier(""), 9);
    ASSERT_EQ(fake::events().size(), 2u);
    EXPECT_EQ(fake::events()[1].text.find("Warning"), std::string::npos);
}

}  // namespace

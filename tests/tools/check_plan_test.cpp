// check: each file and registry entry judged by the applier's own plans, with
// the file system as it stands, so that what the applier would refuse from
// the package, the record and the files alone is foreseen.
#include <gtest/gtest.h>

#include "package/profile_text.h"
#include "tests/tools/tool_fixture.h"
#include "tools/tlvkit/text/stored_value.h"

namespace fs = std::filesystem;

namespace tools_test {
namespace {

constexpr char LONG_FOLDER[] = "C:\\";  // completed below to a destination of 259 characters

struct Foresight {
    const char* name;
    int manifestLine;  // 0: the sample as it is
    std::string manifestReplacement;
    const char* descriptionKey;  // a key of tlvIni.ini rewritten after the build; nullptr: none
    std::string descriptionValue;
    std::vector<std::string> recordChange;  // options of "record" applied to the sample record
    const char* readOnlyFile;               // made read-only below the test's folder; nullptr: none
    int exitCode;
    std::string shown;  // a line, or part of one, of check's report
};

void PrintTo(const Foresight& row, std::ostream* out) { *out << row.name; }

// A folder so deep that "bin\tolva.exe" in it fills a path: the temporary
// name beside it (longer than "tolva.exe") cannot fit.
std::string deepFolder() { return LONG_FOLDER + std::string(259 - 3 - 14, 'd'); }

std::vector<Foresight> cases() {
    return {
        {"SoundPackage", 0, "", nullptr, "", {}, nullptr, 0,
         "  1  mode 1  tolva.exe  -> C:\\Tolva\\bin\\tolva.exe  added or replaced\n"},
        // Refused at load, before the applier replaces any file.
        {"DestinationNamedLikeAnEarlierBuildsTemporaryFile", 0, "", "FILE1", "1,tolva.exe,bin\\~tlvpatch.tmp", {},
         nullptr, 5, "Loading       refused: FILE1 of"},
        {"DestinationNamedLikeARunsTemporaryFile", 0, "", "FILE1", "1,tolva.exe,bin\\~TLVPATCH.4242.TMP", {}, nullptr,
         5, "has a destination named like the applier's temporary or backup file"},
        {"UnknownModeInTheDescription", 0, "", "FILE1", "2,tolva.exe,bin\\tolva.exe", {}, nullptr, 2,
         "  1  mode 2  tolva.exe  -> C:\\Tolva\\bin\\tolva.exe  (not replaced: the entry has an unknown "
         "copy mode)"},
        {"SourcePathTooLong", 0, "", "FILE1", "1," + std::string(240, 's') + ",bin\\tolva.exe", {}, nullptr, 2,
         "(not replaced: the entry has a source path longer than 259 characters)"},
        {"ReadOnlyDestination", 0, "", nullptr, "", {}, "C:/Tolva/bin/tolva.exe", 2,
         "-> C:\\Tolva\\bin\\tolva.exe  (not replaced: mode 1 refuses the destination's attributes (read-only, "
         "hidden or system))"},
        {"ReadOnlyDestinationOfThePlainMode", 0, "", nullptr, "", {}, "C:/Tolva/文書/表.txt", 2,
         "(not replaced: mode 0 refuses the destination's attributes"},
        // A package changed by hand is unsealed: its copy is written in place.
        {"NoTemporaryNameFitsBesideTheDestination", 0, "", "FILE1", "1,tolva.exe,bin\\tolva.exe",
         {"--dir", deepFolder()}, nullptr, 0, "\\bin\\tolva.exe  added or replaced  (written in place: no temporary name fits beside it)"},
        // A sealed package's copies are never written in place.
        {"NoTemporaryNameFitsBesideTheDestinationOfASealedPackage", 0, "", nullptr, "", {"--dir", deepFolder()},
         nullptr, 2,
         "\\bin\\tolva.exe  (not replaced: no temporary name fits beside it, and a sealed package's file is never "
         "written in place"},
        // Judged with the widest process id a run can have, not this tool's own.
        {"TemporaryNameThatFitsOnlyAShortProcessId", 0, "", nullptr, "",
         {"--dir", LONG_FOLDER + std::string(234 - 3 - 5, 'd')}, nullptr, 2,
         "\\bin\\tolva.exe  (not replaced: no temporary name fits beside it"},
        // The precondition check runs first: its refusal is the run's, whatever the files hold.
        {"PreconditionsBeforeFiles", 0, "", "FILE1", "2,tolva.exe,bin\\tolva.exe", {"--version", "66"}, nullptr, 1,
         "Preconditions refused"},
        {"UnknownRegistryRoot", 0, "", "REGISTRY1", "0,HKEY_local_machine,SOFTWARE\\Tolva,Command,-", {}, nullptr, 6,
         "HKEY_local_machine\\SOFTWARE\\Tolva"},
        {"SkippedRegistryEntryWithAnUnknownRoot", 0, "", "REGISTRY1", "1,HKEY_NOWHERE,SOFTWARE\\Tolva,Command,-", {},
         nullptr, 0, "  1  skip  HKEY_NOWHERE\\SOFTWARE\\Tolva  value \"Command\"\n"},
    };
}

class CheckForesees : public ToolTest, public ::testing::WithParamInterface<Foresight> {};

TEST_P(CheckForesees, WhatTheAppliersPlansRefuse) {
    const Foresight& row = GetParam();
    std::string manifest = sampleManifest();
    if (row.manifestLine > 0) manifest = replaceLine(manifest, row.manifestLine, row.manifestReplacement);
    writeSamplePackageSources(manifest);
    ASSERT_EQ(run({"build", "manifest.ini", "package"}).exitCode, 0);
    if (row.descriptionKey != nullptr) {
        unsealPackage("package");  // a package changed by hand is no sealed one
        const std::string description = *read("package/tlvIni.ini");
        write("package/tlvIni.ini", withProfileValue(description, "INSTALL", row.descriptionKey,
                                                     tlvkit::encodeText(row.descriptionValue).c_str()));
    }
    writeSampleRecord();
    if (!row.recordChange.empty()) {
        std::vector<std::string> args = {"record", "windows/Tolva.ini"};
        args.insert(args.end(), row.recordChange.begin(), row.recordChange.end());
        ASSERT_EQ(run(args).exitCode, 0);
    }
    if (row.readOnlyFile != nullptr) {
        write(row.readOnlyFile, "installed");
        fs::permissions(path(row.readOnlyFile),
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }

    const CommandResult checked = run({"check", "package", "windows/Tolva.ini"});
    EXPECT_EQ(checked.exitCode, row.exitCode) << checked.out << checked.err;
    EXPECT_NE(checked.out.find(row.shown), std::string::npos) << row.shown << "\n" << checked.out;
}

// A folder where a file goes is refused, sealed or not, as the applier refuses
// it: before anything is swapped, the folder left as it is.
TEST_F(ToolTest, CheckForeseesAFolderWhereAFileGoes) {
    writeSamplePackageSources(sampleManifest());
    ASSERT_EQ(run({"build", "manifest.ini", "package"}).exitCode, 0);
    writeSampleRecord();
    write("C:/Tolva/bin/tolva.exe/kept.txt", "kept");
    const CommandResult checked = run({"check", "package", "windows/Tolva.ini"});
    EXPECT_EQ(checked.exitCode, 2) << checked.out << checked.err;
    EXPECT_NE(checked.out.find("-> C:\\Tolva\\bin\\tolva.exe  (not replaced: a folder stands where the file goes)"),
              std::string::npos)
        << checked.out;
    EXPECT_EQ(read("C:/Tolva/bin/tolva.exe/kept.txt"), std::optional<std::string>("kept"));
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckForesees, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tools_test

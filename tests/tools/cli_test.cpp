// The command line's conventions: help for every command on stdout, usage
// errors on stderr with exit code 64, which no applier outcome uses.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/tools/tool_fixture.h"
#include "tolva_version.h"

namespace tools_test {
namespace {

class CommandLine : public ToolTest {};

TEST_F(CommandLine, EveryCommandHasHelp) {
    for (const std::string command : {"init", "encode", "decode", "show", "build", "record", "check"}) {
        const CommandResult help = run({command, "--help"});
        EXPECT_EQ(help.exitCode, 0) << command;
        EXPECT_NE(help.out.find("Usage: tlvkit " + command), std::string::npos) << help.out;
        EXPECT_EQ(help.err, "") << command;
    }
    const CommandResult top = run({"--help"});
    EXPECT_EQ(top.exitCode, 0);
    EXPECT_NE(top.out.find("check"), std::string::npos);
}

struct Misuse {
    std::vector<std::string> args;
    std::string firstLine;
};

TEST_F(CommandLine, UsageErrorsGoToStderrWithExitCodeSixtyFour) {
    const std::vector<Misuse> cases = {
        {{}, "tlvkit: A subcommand is required"},
        {{"unpack"}, "tlvkit: unknown command 'unpack': the commands are init, encode, decode, show, build, record, check and verify"},
        {{"build", "manifest.ini"}, "tlvkit build: OUTDIR is required"},
        {{"check", "--language", "fr", "package", "record.ini"}, "tlvkit check: --language: fr not in {ja,en}"},
        {{"record", "Tolva.ini"}, "tlvkit record: nothing to change: give at least one option"},
        {{"show", "a.ini", "b.ini"}, "tlvkit show: The following argument was not expected: b.ini"},
        {{"init"}, "tlvkit init: MANIFEST is required"},
        {{"build", "--aplier", "a.exe", "manifest.ini", "package"},
         "tlvkit build: unknown option '--aplier': did you mean '--applier'?"},
        {{"build", "manifest.ini", "package", "--replce"},
         "tlvkit build: unknown option '--replce': did you mean '--replace'?"},
        {{"check", "--jsn", "package", "record.ini"}, "tlvkit check: unknown option '--jsn': did you mean '--json'?"},
        {{"check", "--colour", "package", "record.ini"}, "tlvkit check: unknown option '--colour'"},
    };
    for (const Misuse& misuse : cases) {
        const CommandResult result = run(misuse.args);
        EXPECT_EQ(result.exitCode, 64) << misuse.firstLine;
        EXPECT_EQ(result.out, "") << misuse.firstLine;
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')), misuse.firstLine);
        EXPECT_NE(result.err.find("--help' for usage."), std::string::npos) << result.err;
    }
}

TEST_F(CommandLine, InitWritesATemplateThatBuildsAndNeverOverwrites) {
    const CommandResult made = run({"init", "patch.ini"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_NE(read("patch.ini")->find("languages = ja, en"), std::string::npos);
    // Filled in as the template says: its payload and applier put in place.
    write("payload/tolva.exe", "program");
    write("tlvpatch.exe", applierStandIn());
    const CommandResult built = run({"build", "patch.ini", "package"});
    EXPECT_EQ(built.exitCode, 0) << built.err;

    write("mine.ini", "keep");
    const CommandResult again = run({"init", "mine.ini"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(read("mine.ini"), std::optional<std::string>("keep"));

    // The manifest's reference travels with the kit.
    EXPECT_NE(run({"build", "--help"}).out.find("languages = ja, en"), std::string::npos);
}

TEST_F(CommandLine, VersionNamesTheReleaseOfTlvkitAndOfTheApplierItCarries) {
    EXPECT_EQ(run({"-V"}).out, run({"--version"}).out);
    const CommandResult result = run({"--version"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    const std::string version = TOLVA_VERSION_TEXT;
    ASSERT_EQ(std::count(version.begin(), version.end(), '.'), 2) << version;
    EXPECT_EQ(result.out.substr(0, result.out.find('\n')), "tlvkit " + version);
    EXPECT_NE(result.out.find("\napplier " + version + " "), std::string::npos) << result.out;
}

}  // namespace
}  // namespace tools_test

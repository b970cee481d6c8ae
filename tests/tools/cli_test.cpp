// The command line's conventions: help for every command on stdout, usage
// errors on stderr with exit code 64, which no applier outcome uses.
#include <gtest/gtest.h>

#include <sstream>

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

// The reference and the template go into the release's MANIFEST-REFERENCE.txt,
// which folds lines of 100 characters or more at blanks: a command, a table
// row or a template line folded there would no longer run or read. Only the
// prose paragraphs of the help (no leading blank) may be folded.
TEST_F(CommandLine, TheManifestReferenceFoldsNoCommandAndSaysWhatItsKeysMean) {
    const std::string help = run({"build", "--help"}).out;
    ASSERT_EQ(run({"init", "patch.ini"}).exitCode, 0);
    const std::string reference = help.substr(help.find("\n\n", help.find("Options:")));
    const auto characters = [](const std::string& line) {
        std::size_t count = 0;
        for (const char c : line) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return count;
    };
    for (const std::string& text : {reference, *read("patch.ini")}) {
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.empty() || (line[0] != ' ' && line[0] != '#' && line.find(" = ") == std::string::npos)) continue;
            EXPECT_LT(characters(line), 100u) << line;
        }
    }
    // The password is read from a file: never on the command line, where others see it.
    EXPECT_NE(help.find("osslsigncode sign -pkcs12 CERT.pfx -readpass PASSWORD-FILE"), std::string::npos) << help;
    EXPECT_EQ(help.find(" -pass "), std::string::npos) << help;
    EXPECT_NE(help.find("TITLE_NM, TITLE_NM_E: the caption (title bar) of every box"), std::string::npos) << help;
    EXPECT_NE(help.find("with 1, tlvkit stores the file in the package with every byte raised by one"),
              std::string::npos)
        << help;
    // Each target with its names under both interface languages.
    EXPECT_NE(help.find("                3  VornLogMng (Japanese: ログ情報管理ソフト); record VornLogMng.ini\n"),
              std::string::npos)
        << help;
    EXPECT_NE(help.find("2  インストーラ生成ソフト (its name in both languages); record VornCreator.ini\n"),
              std::string::npos)
        << help;
    EXPECT_NE(read("patch.ini")->find("#   3  VornLogMng (Japanese: ログ情報管理ソフト)"), std::string::npos);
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

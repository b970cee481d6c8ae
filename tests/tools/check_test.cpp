// check: the applier's verdict on a package and an installation, with its
// code, its exit code and its message in both languages; nothing changes.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <cstring>

#include "tests/tools/tool_fixture.h"
#include "tools/tlvkit/text/stored_value.h"

namespace fs = std::filesystem;

namespace tools_test {
namespace {

struct Verdict {
    const char* name;
    std::vector<std::string> recordArgs;  // for "record windows/Tolva.ini"; empty: no record
    int manifestLine;                      // 0: the sample as it is
    std::string manifestReplacement;
    const char* removedFromPackage;        // nullptr: nothing
    std::string outcome;                   // the "Outcome ..." line
    int exitCode;
    std::vector<std::string> messageLines;  // English, then Japanese
};

void PrintTo(const Verdict& row, std::ostream* out) { *out << row.name; }

const std::vector<std::string> SAMPLE_RECORD = {"--version", "65", "--pt", "2", "--sp", "1", "--edition", "standard",
                                                "--dir", "C:\\Tolva"};

std::vector<std::string> recordWith(const std::string& option, const std::string& value) {
    std::vector<std::string> args = SAMPLE_RECORD;
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == option) args[i + 1] = value;
    }
    return args;
}

std::vector<Verdict> verdicts() {
    return {
        {"Applies", SAMPLE_RECORD, 0, "", nullptr,
         "Outcome under a Japanese interface: code 0, exit code 0: the applier would apply the patch", 0,
         // Under English the Japanese file name is another name (see CheckDetails).
         {"    テスト修正パッチ は正常に適用されました。", "    HARBORSTONE を起動してください。"}},
        {"OtherVersion", recordWith("--version", "66"), 0, "", nullptr,
         "Outcome under a Japanese interface: code 5, exit code 1: the applier refuses the patch before changing "
         "anything",
         1,
         {"    This program is HARBORSTONE V6.5 only.",
          "    当プログラムは HARBORSTONE V6.5 専用です。"}},
        {"EnhancedEditionInstalled", recordWith("--edition", "enhanced"), 0, "", nullptr,
         "Outcome under a Japanese interface: code 10, exit code 10: the applier refuses the patch before changing "
         "anything",
         10,
         // The second character of VERSION "65" is 5 or more: the edition word is "Enterprise".
         {"    This program is Standard / Professional only.",
          "    Can not be performed because of the product is Enterprise that are installed.",
          "    当プログラムは  Standard / Professional 専用です。",
          "    インストールされている製品は Enterprise のため実行できません。"}},
        {"EnhancedEditionMissing", SAMPLE_RECORD, 3, "TARGET = 1", nullptr,
         "Outcome under a Japanese interface: code 11, exit code 10: the applier refuses the patch before changing "
         "anything",
         10, {"    This program is Enterprise only.", "    Product can not be executed because of Standard / Professional is installed.",
              "    当プログラムは Enterprise 専用です。"}},
        {"AlreadyUpToDate", recordWith("--pt", "3"), 0, "", nullptr,
         "Outcome under a Japanese interface: code 12, exit code 12: the applier refuses the patch before changing "
         "anything",
         12, {"    Are already up-to-date Patch apply.", "    既に最新の 修正パッチ が適用されています。"}},
        {"NotInstalled", {}, 0, "", nullptr,
         "Outcome under a Japanese interface: code 8, exit code 4: the applier cannot load the package or the record",
         4,
         {"    After you have installed the product version of HARBORSTONE V6.5, please run.",
          "    HARBORSTONE V6.5 製品版をインストールした後、実行してください。"}},
        {"SourceMissingFromThePackage", SAMPLE_RECORD, 0, "", "package/SET/x86/tolva.exe",
         "Outcome under a Japanese interface: code 20, exit code 2: the applier stops at a file it cannot replace", 2,
         {"    I failed to update the file (C:\\Tolva\\bin\\tolva.exe).", "    [ファイル名：C:\\Tolva\\bin\\tolva.exe] "}},
        {"UnreadableDescription", SAMPLE_RECORD, 0, "", "package/tlvIni.ini",
         "Outcome under a Japanese interface: code 2, exit code 5: the applier cannot load the package or the record",
         5, {"    A failure occurred loading パッチ・SP適用ファイル information.", "Loading       refused: no patch description "}},
    };
}

class Check : public ToolTest, public ::testing::WithParamInterface<Verdict> {};

TEST_P(Check, PredictsTheAppliersCodeExitCodeAndMessagesAndChangesNothing) {
    const Verdict& row = GetParam();
    std::string manifest = sampleManifest();
    if (row.manifestLine > 0) manifest = replaceLine(manifest, row.manifestLine, row.manifestReplacement);
    writeSamplePackageSources(manifest);
    ASSERT_EQ(run({"build", "manifest.ini", "package"}).exitCode, 0);
    fs::create_directories(path("windows"));
    if (!row.recordArgs.empty()) {
        std::vector<std::string> args = {"record", "windows/Tolva.ini"};
        args.insert(args.end(), row.recordArgs.begin(), row.recordArgs.end());
        ASSERT_EQ(run(args).exitCode, 0);
    }
    // Unsealed, so that the sample (languages = ja) is not bound to code page
    // 932 and an English interface reaches each outcome too; and a package
    // changed by hand is no sealed one.
    unsealPackage("package");
    if (row.removedFromPackage != nullptr) fs::remove(path(row.removedFromPackage));
    const auto packageBefore = tree("package");
    const auto windowsBefore = tree("windows");

    // Without a record, the Windows directory stands for a machine where the product is not installed.
    const CommandResult checked = run({"check", "package", row.recordArgs.empty() ? "windows" : "windows/Tolva.ini"});
    EXPECT_EQ(checked.exitCode, row.exitCode) << checked.out << checked.err;
    EXPECT_NE(checked.out.find("\n" + row.outcome + "\n"), std::string::npos) << checked.out;
    for (const std::string& line : row.messageLines) {
        EXPECT_NE(checked.out.find(line), std::string::npos) << line << "\n" << checked.out;
    }
    EXPECT_EQ(tree("package"), packageBefore);
    EXPECT_EQ(tree("windows"), windowsBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, Check, ::testing::ValuesIn(verdicts()),
                         [](const auto& info) { return std::string(info.param.name); });

class CheckDetails : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        writeSamplePackageSources();
        ASSERT_EQ(run({"build", "manifest.ini", "package"}).exitCode, 0);
        writeSampleRecord();
    }
};

// With --drive, the destinations are looked for where Windows would find
// them: their folders must exist (the applier creates none), and names match
// as Windows matches them, whatever their case on this host.
TEST_F(CheckDetails, LooksForTheDestinationsOnAMappedDriveAsWindowsFindsThem) {
    const struct {
        const char* name;
        std::vector<std::string> folders;  // below the folder standing for C:
        const char* destination;           // written below it; nullptr: none
        bool readOnly;
        const char* dosAttributes;         // Wine's user.DOSATTRIB of the destination; nullptr: none
        int exitCode;
        std::string text;
    } cases[] = {
        {"folders present", {"Tolva/bin", "Tolva/文書"}, nullptr, false, nullptr, 0, "the applier would apply the patch"},
        {"a destination's folder missing", {"Tolva/bin"}, nullptr, false, nullptr, 2,
         "(not replaced: its folder C:\\Tolva\\文書 does not exist, and the applier creates no folder)"},
        {"the installation folder missing", {}, nullptr, false, nullptr, 2,
         "-> C:\\Tolva\\bin\\tolva.exe  (not replaced: its folder C:\\Tolva\\bin does not exist"},
        {"folders in another case", {"TOLVA/BIN", "TOLVA/文書"}, nullptr, false, nullptr, 0,
         "the applier would apply the patch"},
        {"a read-only destination in another case", {"TOLVA/BIN", "TOLVA/文書"}, "TOLVA/BIN/TOLVA.EXE", true, nullptr,
         2, "refuses the destination's attributes"},
        {"a destination hidden as Wine stores it", {"Tolva/bin", "Tolva/文書"}, "Tolva/bin/tolva.exe", false, "0x2", 2,
         "refuses the destination's attributes"},
        {"a destination marked system as Wine stores it", {"Tolva/bin", "Tolva/文書"}, "Tolva/bin/tolva.exe", false,
         "0x4", 2, "refuses the destination's attributes"},
        {"a destination Wine stores as plain", {"Tolva/bin", "Tolva/文書"}, "Tolva/bin/tolva.exe", false, "0x0", 0,
         "the applier would apply the patch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(path("c"));
        fs::create_directories(path("c"));
        for (const std::string& folder : c.folders) fs::create_directories(path("c/" + folder));
        if (c.destination != nullptr) {
            const fs::path destination = path(std::string("c/") + c.destination);
            write(std::string("c/") + c.destination, "former");
            if (c.readOnly) fs::permissions(destination, fs::perms::owner_read | fs::perms::group_read);
            if (c.dosAttributes != nullptr &&
                setxattr(destination.c_str(), "user.DOSATTRIB", c.dosAttributes, std::strlen(c.dosAttributes), 0) != 0) {
                GTEST_SKIP() << "this file system keeps no user extended attributes";
            }
        }
        const CommandResult checked = run({"check", "package", "windows/Tolva.ini", "--drive", "C=" + path("c").u8string()});
        EXPECT_EQ(checked.exitCode, c.exitCode) << checked.out << checked.err;
        EXPECT_NE(checked.out.find(c.text), std::string::npos) << checked.out;
        EXPECT_EQ(checked.out.find("Not known     drive"), std::string::npos) << checked.out;
    }
}

// A package for Japanese Windows only, checked for an English machine: the
// applier reads the names in code page 1252 and writes another name.
// A sealed package (languages = ja) is refused there with 15 instead: its
// seal names code page 932 (Seal.CheckAnswersAForeignCodePageWithTheAppliers15).
TEST_F(CheckDetails, NamesTheFileThatAnEnglishApplierWouldReallyWrite) {
    writeSamplePackageSources(
        replaceLine(sampleManifest(), sample_line::FILE2, "file = 0, payload/説明書.txt, readme.txt, bin\\変更点.txt"));
    ASSERT_EQ(run({"build", "manifest.ini", "ascii-sources"}).exitCode, 0);
    write("ascii-sources/tlvpatch.exe", applierStandIn());  // unsealed: bound to no code page
    fs::create_directories(path("c/Tolva/bin"));
    const CommandResult checked =
        run({"check", "ascii-sources", "windows/Tolva.ini", "--language", "en", "--drive", "C=" + path("c").u8string()});
    EXPECT_EQ(checked.exitCode, 0) << checked.out;
    // 変更点 is 95 CF 8D 58 93 5F; 0x8D is a control character in code page 1252.
    EXPECT_NE(checked.out.find("  Writes C:\\Tolva\\bin\\•Ï\\x8DX“_.txt, not C:\\Tolva\\bin\\変更点.txt: code page 1252 "
                               "reads the name's code page 932 bytes as other characters\n"),
              std::string::npos)
        << checked.out;
}

// The level is written last: a record the applier cannot write ends the run
// with 7, which the record stage itself decides over a machine that writes
// nothing. The registry values cannot be read here, and check says so.
TEST_F(CheckDetails, PredictsARecordThatCannotBeWrittenAndSaysWhatItCannotRead) {
    const auto recordBefore = read("windows/Tolva.ini");
    fs::permissions(path("windows/Tolva.ini"), fs::perms::owner_read | fs::perms::group_read);
    const CommandResult checked = run({"check", "package", "windows/Tolva.ini"});
    EXPECT_EQ(checked.exitCode, 7) << checked.out;
    EXPECT_NE(checked.out.find("Outcome under a Japanese interface: code 40, exit code 7: the applier cannot write the "
                               "new level into the installation record\n"),
              std::string::npos)
        << checked.out;
    EXPECT_NE(checked.out.find("Not known     whether the registry values exist and hold text (exit code 6) is not "
                               "known on this machine: run tlvkit.exe check on the Windows machine itself\n"),
              std::string::npos)
        << checked.out;
    EXPECT_EQ(read("windows/Tolva.ini"), recordBefore);

    fs::permissions(path("windows/Tolva.ini"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(run({"check", "package", "windows/Tolva.ini"}).exitCode, 0);
    EXPECT_EQ(read("windows/Tolva.ini"), recordBefore);
}

TEST_F(CheckDetails, SaysWhatItCannotKnowWithoutTheDrive) {
    const CommandResult checked = run({"check", "package", "windows/Tolva.ini"});
    EXPECT_EQ(checked.exitCode, 0);
    EXPECT_NE(checked.out.find("Not known     drive C: is not mapped to a folder of this machine, so whether the "
                               "destinations' folders exist and what attributes the destinations have is not known: "
                               "give --drive C=FOLDER\n"),
              std::string::npos)
        << checked.out;
    EXPECT_EQ(run({"check", "package", "windows/Tolva.ini", "--drive", "C"}).exitCode, 64);
    EXPECT_EQ(run({"check", "package", "windows/Tolva.ini", "--drive", "C=" + path("none").u8string()}).exitCode, 64);
}

TEST_F(CheckDetails, ListsEveryFileWithItsSourceAndCompletedDestinationAndTheRegistryValues) {
    fs::remove(path("package/SET/x86/説明書.txt"));
    const CommandResult checked = run({"check", "package", "windows/Tolva.ini"});
    EXPECT_EQ(checked.exitCode, 2);
    EXPECT_NE(checked.out.find("Files         2, from SET\\x86\n"
                               "  1  mode 1  tolva.exe  -> C:\\Tolva\\bin\\tolva.exe  added or replaced\n"
                               "  2  mode 0  説明書.txt  MISSING  -> C:\\Tolva\\文書\\表.txt  (not replaced: the "
                               "source is not in the package)\n"
                               "Registry      1 value(s)\n"
                               "  1  quote HKEY_LOCAL_MACHINE\\SOFTWARE\\Tolva  value \"Command\"\n"),
              std::string::npos)
        << checked.out;
}

// Each file says what its copy does to the destination: replaces a file
// that stands there, adds one that does not; never one word for both.
TEST_F(CheckDetails, SaysWhetherEachFileIsAddedOrReplaced) {
    write("c/Tolva/bin/tolva.exe", "installed");
    fs::create_directories(path("c/Tolva/文書"));
    const std::string drive = "C=" + path("c").u8string();
    const CommandResult checked = run({"check", "package", "windows/Tolva.ini", "--drive", drive});
    EXPECT_EQ(checked.exitCode, 0) << checked.out;
    EXPECT_NE(checked.out.find("  1  mode 1  tolva.exe  -> C:\\Tolva\\bin\\tolva.exe  replaced\n"
                               "  2  mode 0  説明書.txt  -> C:\\Tolva\\文書\\表.txt  added\n"),
              std::string::npos)
        << checked.out;
    EXPECT_EQ(checked.out.find("present"), std::string::npos) << checked.out;
    const CommandResult json = run({"check", "package", "windows/Tolva.ini", "--drive", drive, "--json"});
    EXPECT_EQ(readJson(json.out, "d['files'][0]['change'] + '/' + d['files'][1]['change']"),
              std::optional<std::string>("\"replaced/added\""))
        << json.out;
}

// Unsealed, nothing binds the package to code page 932: an English applier
// reaches the files (sealed, it refuses them all: Seal.CheckAnswersAForeignCodePageWithTheAppliers15).
TEST_F(CheckDetails, TellsThatNamesInCodePage932AreOtherNamesUnderAnEnglishInterface) {
    write("package/tlvpatch.exe", applierStandIn());
    const CommandResult japanese = run({"check", "package", "windows/Tolva.ini"});
    EXPECT_EQ(japanese.exitCode, 0);
    // One outcome per language, each with its own box and advice; the exit code is the chosen language's.
    const std::size_t englishBlock = japanese.out.find(
        "\nOutcome under an English interface: code 20, exit code 2: the applier stops at a file it cannot replace\n"
        "  English box, caption \"Test Patch Title\":\n");
    ASSERT_NE(englishBlock, std::string::npos) << japanese.out;
    EXPECT_NE(japanese.out.find("  Names stored in code page 932 are other names in code page 1252", englishBlock),
              std::string::npos)
        << japanese.out;
    const std::size_t ownBlock = japanese.out.find("\nOutcome under a Japanese interface: code 0, exit code 0");
    ASSERT_NE(ownBlock, std::string::npos) << japanese.out;
    EXPECT_LT(ownBlock, englishBlock);
    EXPECT_EQ(japanese.out.substr(ownBlock, englishBlock - ownBlock).find("English box"), std::string::npos)
        << japanese.out;
    EXPECT_NE(japanese.out.find("\nExit code 0: the outcome under a Japanese interface (--language ja)\n"),
              std::string::npos)
        << japanese.out;
    const CommandResult english = run({"check", "--language", "en", "package", "windows/Tolva.ini"});
    EXPECT_EQ(english.exitCode, 2);
}

TEST_F(CheckDetails, ReadsARecordOfAnyNameAsTheOneThePackageTargets) {
    fs::rename(path("windows/Tolva.ini"), path("windows/case-4711.ini"));
    const CommandResult checked = run({"check", "package", "windows/case-4711.ini"});
    EXPECT_EQ(checked.exitCode, 0) << checked.out;
    EXPECT_NE(checked.out.find("(the package reads Tolva.ini; case-4711.ini is checked in its place)"),
              std::string::npos)
        << checked.out;
    // A folder stands for the Windows directory: there the name counts.
    EXPECT_EQ(run({"check", "package", "windows"}).exitCode, 4);
}

TEST_F(CheckDetails, NamesTheRecordValueThatTheLoaderCouldNotRead) {
    std::string record = *read("windows/Tolva.ini");
    const std::size_t dir = record.find("DIR=");
    record.replace(dir + 4, 1, "x");
    write("windows/Tolva.ini", record);
    const CommandResult checked = run({"check", "package", "windows/Tolva.ini"});
    EXPECT_EQ(checked.exitCode, 5);
    EXPECT_NE(checked.out.find("Loading       refused: DIR of "), std::string::npos) << checked.out;
}

// The loader's own fault, in words: the line, the field and the reason.
TEST_F(CheckDetails, NamesTheListLineAndTheReasonTheLoaderRefusesItFor) {
    const struct {
        const char* key;
        std::string line;
        const char* said;
    } cases[] = {
        {"FILE2", "0,a.txt,bin\\nul.txt", "FILE2 of "},
        {"FILE2", "0,a.txt,bin\\nul.txt", " has a third field that is no path below its folder: it names a device"},
        {"FILE1", "1,,tolva.exe", "FILE1 of "},
        {"FILE1", "1,,tolva.exe", " has fewer than the 3 fields its list needs once empty ones are dropped"},
        {"REGISTRY1", "0,HKEY_USERS,k," + std::string(255, 'v') + ",d",
         " has a fourth field longer than the 254 bytes it may hold"},
    };
    const std::string description = *read("package/tlvIni.ini");
    unsealPackage("package");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        std::string edited = description;
        const std::size_t at = edited.find(std::string("\n") + c.key + "=") + 1;
        ASSERT_NE(at, std::string::npos + 1);
        const std::size_t end = edited.find('\r', at);
        edited.replace(at, end - at, std::string(c.key) + "=" + tlvkit::encodeText(c.line));
        write("package/tlvIni.ini", edited);
        const CommandResult checked = run({"check", "package", "windows/Tolva.ini"});
        EXPECT_EQ(checked.exitCode, 5);
        EXPECT_NE(checked.out.find("Loading       refused: "), std::string::npos) << checked.out;
        EXPECT_NE(checked.out.find(c.said), std::string::npos) << checked.out;
    }
}

TEST_F(CheckDetails, AnswersOnlyTheQuestionAskedAndCallsEverySlipAUsageError) {
    struct Slip {
        std::vector<std::string> args;
        std::string firstLine;
    };
    const std::vector<Slip> slips = {
        {{"check"}, "tlvkit check: PACKAGE is required"},
        {{"check", "package"}, "tlvkit check: RECORD is required"},
        // A mistyped record is not read as another one, nor a missing package searched for.
        {{"check", "package", "windows/typo.ini"}, "tlvkit check: RECORD windows/typo.ini does not exist"},
        {{"check", "nosuch", "windows/Tolva.ini"}, "tlvkit check: PACKAGE nosuch does not exist"},
        {{"check", "--json"}, "tlvkit check: PACKAGE is required"},
        {{"check", "manifest.ini", "windows"},
         "tlvkit check: PACKAGE manifest.ini is a manifest (it has a [FILES] section): build it first with 'tlvkit "
         "build MANIFEST OUTDIR', then check the package"},
    };
    for (const Slip& slip : slips) {
        const CommandResult result = run(slip.args);
        EXPECT_EQ(result.exitCode, 64) << slip.firstLine;
        EXPECT_EQ(result.out, "") << slip.firstLine;
        EXPECT_EQ(result.err.substr(0, slip.firstLine.size()), slip.firstLine) << result.err;
    }
}

TEST_F(CheckDetails, GivesScriptsTheVerdictInBothLanguagesAsJson) {
    const CommandResult checked = run({"check", "--json", "package", "windows/Tolva.ini"});
    EXPECT_EQ(checked.exitCode, 0) << checked.err;
    EXPECT_EQ(checked.out.substr(0, 11), "{\"package\":");
    EXPECT_NE(checked.out.find("\"exitCode\":0,\"outcomes\":[{\"language\":\"ja\",\"code\":0,\"exitCode\":0,"),
              std::string::npos)
        << checked.out;
    // Sealed for code page 932 (languages = ja), it is refused whole under English.
    EXPECT_NE(checked.out.find("{\"language\":\"en\",\"code\":53,\"exitCode\":15,"), std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find("\"destination\":\"C:\\\\Tolva\\\\文書\\\\表.txt\""), std::string::npos) << checked.out;
    EXPECT_TRUE(isJson(checked.out)) << checked.out;
    // A box's line break is a line break for the script, not the text \x0A.
    const std::optional<std::string> text = readJson(checked.out, "d['outcomes'][0]['box']['text']");
    ASSERT_TRUE(text.has_value()) << checked.out;
    EXPECT_NE(text->find("\\n"), std::string::npos) << *text;  // as json.dumps writes a line break
    EXPECT_EQ(text->find("\\x0A"), std::string::npos) << *text;
}

}  // namespace
}  // namespace tools_test

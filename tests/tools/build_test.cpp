// build: a package from a manifest, read back by the applier's own loader;
// every malformed manifest refused before anything is written.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "tools/tlvkit/host/host_machine.h"
#include "package/load_settings.h"
#include "tests/support/copy_as.h"
#include "tests/support/cp932.h"
#include "tests/tools/tool_fixture.h"
#include "tools/tlvkit/writer/output_folder.h"
#include "tools/tlvkit/writer/package_writer.h"

namespace fs = std::filesystem;

namespace tools_test {
namespace {

class Build : public ToolTest {
protected:
    // The package's description as the applier reads it in `language`.
    std::unique_ptr<PatchContext> loadDescription(const std::string& package, std::uint16_t language) {
        host::HostMachine machine;
        machine.modulePath = (path(package) / "tlvpatch.exe").u8string();
        machine.windowsDirectory = path("windows").u8string();
        machine.uiLanguage = language;
        host::setMachine(machine);
        auto context = std::make_unique<PatchContext>();
        loadPatchDescription(*context);
        return context;
    }

    void TearDown() override {
        host::setMachine({});
        ToolTest::TearDown();
    }
};

TEST_F(Build, WritesAPackageThatTheAppliersLoaderReadsAsTheManifestSays) {
    writeSamplePackageSources();
    const CommandResult built = run({"build", "manifest.ini", "package"});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_EQ(built.err, "");
    // 表 of 文書\表.txt ends in 0x5C, which is no separator.
    EXPECT_NE(built.out.find("\nThe applier creates no folder: the installation folder must hold bin\\ 文書\\\n"),
              std::string::npos)
        << built.out;

    const auto japanese = loadDescription("package", host::LANGUAGE_JAPANESE);
    EXPECT_STREQ(japanese->target, "0");
    EXPECT_EQ(japanese->moduleType, 0);
    EXPECT_EQ(japanese->moduleName, toCp932("テスト修正パッチ"));
    EXPECT_EQ(japanese->title, toCp932("テスト表示タイトル"));
    EXPECT_STREQ(japanese->version, "65");
    EXPECT_STREQ(japanese->versionDisp, "V6.5");
    EXPECT_EQ(japanese->ptNo, 3);
    ASSERT_EQ(japanese->files.size(), 2u);
    EXPECT_STREQ(japanese->files[0].mode, "1");
    EXPECT_STREQ(japanese->files[0].sourceName, "tolva.exe");
    EXPECT_STREQ(japanese->files[0].destPath, "bin\\tolva.exe");
    EXPECT_STREQ(japanese->files[1].mode, "0");
    EXPECT_EQ(japanese->files[1].sourceName, toCp932("説明書.txt"));
    // "表" is 0x95 0x5C: its second byte must not have been taken for a separator.
    EXPECT_EQ(japanese->files[1].destPath, toCp932("文書\\表.txt"));
    ASSERT_EQ(japanese->registries.size(), 1u);
    EXPECT_STREQ(japanese->registries[0].action, "0");
    EXPECT_STREQ(japanese->registries[0].rootName, "HKEY_LOCAL_MACHINE");
    EXPECT_STREQ(japanese->registries[0].subKey, "SOFTWARE\\Tolva");
    EXPECT_STREQ(japanese->registries[0].valueName, "Command");

    const auto english = loadDescription("package", host::LANGUAGE_ENGLISH_US);
    EXPECT_STREQ(english->moduleName, "Test Patch 7");
    EXPECT_STREQ(english->title, "Test Patch Title");

    // The files under SET\x86 (named in UTF-8 on this host), and the applier,
    // sealed (tests/tools/seal_test.cpp checks the seal).
    EXPECT_EQ(read("package/SET/x86/説明書.txt"), std::optional<std::string>("読んでください\r\n"));
    EXPECT_EQ(read("package/tlvpatch.exe")->size(), read("tlvpatch.exe")->size());
}

TEST_F(Build, StoresModeOneFilesRaisedByOneSoThatTheAppliersShiftCopyRestoresThem) {
    writeSamplePackageSources();
    ASSERT_EQ(run({"build", "manifest.ini", "package"}).exitCode, 0);
    const std::string original = allByteValues(2500);
    const std::optional<std::string> stored = read("package/SET/x86/tolva.exe");
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->size(), original.size());
    EXPECT_EQ(static_cast<unsigned char>((*stored)[0]), 0x01);
    EXPECT_EQ(static_cast<unsigned char>((*stored)[255]), 0x00);

    host::setMachine({});
    fs::create_directories(path("installed"));
    ASSERT_EQ(copyAs("1", path("package/SET/x86/tolva.exe").c_str(), path("installed/tolva.exe").c_str()), 0);
    EXPECT_EQ(read("installed/tolva.exe"), std::optional<std::string>(original));
}

TEST_F(Build, GivesByteIdenticalPackagesForTheSameManifest) {
    writeSamplePackageSources();
    ASSERT_EQ(run({"build", "manifest.ini", "first"}).exitCode, 0);
    ASSERT_EQ(run({"build", "manifest.ini", "second"}).exitCode, 0);
    const auto first = tree("first");
    EXPECT_EQ(first.size(), 5u);  // tlvIni.ini, tlvSeal.txt, tlvpatch.exe, two files under SET
    EXPECT_EQ(first, tree("second"));
}

TEST_F(Build, FillsEachPlatformFolderFromItsOwnSource) {
    std::string manifest = replaceLine(sampleManifest(), sample_line::FILE1,
                                       "file = 1, payload/{platform}/tolva.exe, tolva.exe, bin\\tolva.exe");
    manifest = replaceLine(manifest, sample_line::PACKAGE_SPARE, "platforms = x86, x64");
    writeSamplePackageSources(manifest);
    write("payload/x86/tolva.exe", "32-bit");
    write("payload/x64/tolva.exe", "64-bit");
    const CommandResult built = run({"build", "manifest.ini", "package"});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    // Every byte raised by one.
    EXPECT_EQ(read("package/SET/x86/tolva.exe"), std::optional<std::string>("43.cju"));
    EXPECT_EQ(read("package/SET/x64/tolva.exe"), std::optional<std::string>("75.cju"));
    EXPECT_EQ(read("package/SET/x64/説明書.txt"), read("payload/説明書.txt"));
}

// A backslash in SOURCE (or in the applier's path) separates folders, as
// tlvkit.exe reads it on Windows: the same manifest gives the same package
// on every host, and a host file whose name holds a backslash is not taken.
TEST_F(Build, ReadsABackslashInSourceAsAFolderSeparatorOnEveryHost) {
    writeSamplePackageSources();
    ASSERT_EQ(run({"build", "manifest.ini", "slashes"}).exitCode, 0);
    std::string manifest = replaceLine(sampleManifest(), sample_line::FILE1,
                                       "file = 1, payload\\tolva.exe, tolva.exe, bin\\tolva.exe");
    manifest = replaceLine(manifest, sample_line::FILE2, "file = 0, .\\payload\\説明書.txt, 説明書.txt, 文書\\表.txt");
    writeSamplePackageSources(manifest);
    write("payload\\tolva.exe", "a file named with a backslash");  // a POSIX name only
    const CommandResult built = run({"build", "manifest.ini", "backslashes"});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_EQ(tree("backslashes"), tree("slashes"));
}

TEST_F(Build, ReplacesAnExistingPackageOnlyWhenAskedAndOnlyAPackage) {
    writeSamplePackageSources();
    write("elsewhere/notes.txt", "keep me");
    const CommandResult notEmpty = run({"build", "manifest.ini", "elsewhere"});
    EXPECT_EQ(notEmpty.exitCode, 1);
    EXPECT_NE(notEmpty.err.find("is not empty: give --replace"), std::string::npos) << notEmpty.err;
    const CommandResult notAPackage = run({"build", "--replace", "manifest.ini", "elsewhere"});
    EXPECT_EQ(notAPackage.exitCode, 1);
    EXPECT_NE(notAPackage.err.find("holds no tlvIni.ini"), std::string::npos) << notAPackage.err;
    EXPECT_EQ(read("elsewhere/notes.txt"), std::optional<std::string>("keep me"));

    ASSERT_EQ(run({"build", "manifest.ini", "package"}).exitCode, 0);
    write("package/SET/x86/stale.txt", "from an older build");
    EXPECT_EQ(run({"build", "manifest.ini", "package"}).exitCode, 1);
    const CommandResult replaced = run({"build", "--replace", "manifest.ini", "package"});
    ASSERT_EQ(replaced.exitCode, 0) << replaced.err;
    EXPECT_NE(replaced.out.find("\nRemoved SET\\x86\\stale.txt of the former package: the new one does not hold it\n"),
              std::string::npos)
        << replaced.out;
    EXPECT_EQ(replaced.out.find("Removed SET\\x86\\tolva.exe"), std::string::npos) << replaced.out;
    EXPECT_FALSE(fs::exists(path("package/SET/x86/stale.txt")));
    EXPECT_EQ(tree("package").size(), 5u);
}

// ---------------------------------------------------------------------------
// OUTDIR, however typed: the author's manifest and sources always survive, and
// at OUTDIR stands either the whole former package or the whole new one.

struct OutputFolder {
    const char* name;
    std::string typed;       // OUTDIR as given
    bool replace;
    bool formerPackage;      // "out" holds a package built before
    std::string strayFile;   // a file put into "out" first; "": none
    bool built;              // the new package stands at "out"; else refused
    std::string message;     // stderr holds it
};

void PrintTo(const OutputFolder& row, std::ostream* out) { *out << row.name; }

std::vector<OutputFolder> outputFolders() {
    return {
        {"Plain", "out", false, false, "", true, ""},
        {"TrailingSlash", "out/", false, false, "", true, ""},
        {"TrailingBackslash", "out\\", false, false, "", true, ""},
        {"TrailingDot", "out/.", false, false, "", true, ""},
        {"EmptyFolderWithTrailingSlash", "out/", false, false, "", true, ""},
        {"PackageReplacedWithTrailingSlash", "out/", true, true, "", true, ""},
        {"PackageReplacedWithTrailingDot", "out/.", true, true, "", true, ""},
        {"PackageNotReplacedUnasked", "out/", false, true, "", false, "is not empty: give --replace"},
        {"CurrentFolderHoldingTheManifest", ".", true, false, "", false, "manifest.ini, which build reads"},
        {"ManifestFolderSpelledOtherwise", "payload/..", true, false, "", false, "manifest.ini, which build reads"},
        {"FolderHoldingASource", "payload", true, false, "", false, "which build reads"},
        {"PackageHoldingTheAuthorsFiles", "out", true, true, "patch.ini", false,
         "holds patch.ini, which is not part of a package"},
        {"PackageHoldingAFolderOfTheirs", "out/", true, true, "payload/notes.txt", false,
         "holds payload, which is not part of a package"},
    };
}

class OutDir : public Build, public ::testing::WithParamInterface<OutputFolder> {};

TEST_P(OutDir, NeverLosesTheFormerPackageTheManifestOrTheSources) {
    const OutputFolder& row = GetParam();
    writeSamplePackageSources();
    ASSERT_EQ(run({"build", "manifest.ini", "reference"}).exitCode, 0);
    const auto newPackage = tree("reference");
    fs::remove_all(path("reference"));
    if (row.name == std::string("EmptyFolderWithTrailingSlash")) fs::create_directories(path("out"));
    if (row.formerPackage) {
        ASSERT_EQ(run({"build", "manifest.ini", "out"}).exitCode, 0);
        write("out/SET/x86/only-in-the-former.txt", "former");
    }
    if (!row.strayFile.empty()) write("out/" + row.strayFile, "the author's");
    const auto formerPackage = tree("out");
    const auto payload = tree("payload");
    const std::string manifest = *read("manifest.ini");

    std::vector<std::string> args = {"build", "manifest.ini", row.typed};
    if (row.replace) args.push_back("--replace");
    const CommandResult result = run(args);
    EXPECT_EQ(result.exitCode, row.built ? 0 : 1) << result.err;
    EXPECT_EQ(tree("out"), row.built ? newPackage : formerPackage);
    if (!row.built) {
        EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
    }
    EXPECT_EQ(tree("payload"), payload);
    EXPECT_EQ(read("manifest.ini"), std::optional<std::string>(manifest));
    for (const auto& entry : fs::directory_iterator(root)) {
        EXPECT_EQ(entry.path().filename().string().find(".tlvkit-"), std::string::npos) << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, OutDir, ::testing::ValuesIn(outputFolders()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Build, KeepsTheNewPackageWholeWhenRemovingTheFormerFailsPartWay) {
    writeSamplePackageSources();
    ASSERT_EQ(run({"build", "manifest.ini", "out"}).exitCode, 0);
    const auto formerPackage = tree("out");
    const auto payload = tree("payload");

    tlvkit::PackagePlan plan;
    plan.description = "[INSTALL]\r\n";
    plan.platforms = {"x86"};
    plan.files = {{"x86", "new.txt", path("payload/説明書.txt"), ByteShift::None}};
    plan.applier = path("tlvpatch.exe");
    const fs::path outDir = tlvkit::normalOutputFolder(path("out/").string());
    // Removes one file of the former package, then fails.
    const auto failingRemoval = [](const fs::path& folder) {
        fs::remove(folder / "tlvIni.ini");
        throw fs::filesystem_error("cannot remove", folder, std::make_error_code(std::errc::permission_denied));
    };
    const std::string warning = tlvkit::writePackage(plan, outDir, failingRemoval);
    EXPECT_NE(warning.find("the new package stands at " + path("out").string()), std::string::npos) << warning;
    EXPECT_EQ(read("out/tlvIni.ini"), std::optional<std::string>("[INSTALL]\r\n"));
    EXPECT_EQ(read("out/SET/x86/new.txt"), read("payload/説明書.txt"));
    EXPECT_EQ(tree("out").size(), 4u);  // with tlvSeal.txt
    EXPECT_EQ(tree("payload"), payload);

    // The next build clears what the failed removal left, and stands whole.
    ASSERT_EQ(run({"build", "--replace", "manifest.ini", "out"}).exitCode, 0);
    EXPECT_EQ(tree("out"), formerPackage);
    EXPECT_FALSE(fs::exists(tlvkit::setAsideFolder(outDir)));
}

// The former package is removed without going through a link inside it: the
// folder a link points to keeps what it holds.
TEST_F(Build, ReplacingAPackageRemovesALinkInsideItNotWhatItPointsAt) {
    writeSamplePackageSources();
    ASSERT_EQ(run({"build", "manifest.ini", "out"}).exitCode, 0);
    fs::create_directories(path("elsewhere"));
    std::ofstream(path("elsewhere/keep.txt")) << "kept";
    fs::create_directory_symlink(path("elsewhere"), path("out/SET/link"));
    ASSERT_EQ(run({"build", "--replace", "manifest.ini", "out"}).exitCode, 0);
    EXPECT_EQ(read("elsewhere/keep.txt"), std::optional<std::string>("kept"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(path("out/SET/link"))));
    EXPECT_FALSE(fs::exists(tlvkit::setAsideFolder(path("out"))));
}

TEST_F(Build, MakesTheFoldersAboveTheOutputFolder) {
    writeSamplePackageSources();
    ASSERT_EQ(run({"build", "manifest.ini", "new/folders/out"}).exitCode, 0);
    EXPECT_TRUE(fs::exists(path("new/folders/out/tlvIni.ini")));
}

// Half-written packages that interrupted builds left beside the output go,
// each without following a link: what a link there points at stays.
TEST_F(Build, ClearsTheStagingLeftoversOfInterruptedBuildsWithoutFollowingALink) {
    writeSamplePackageSources();
    fs::create_directories(path("elsewhere/inner"));
    std::ofstream(path("elsewhere/keep.txt")) << "kept";
    std::ofstream(path("elsewhere/inner/keep.txt")) << "kept too";
    fs::create_directories(path(".out.tlvkit-partial-0123456789abcdef/SET"));
    std::ofstream(path(".out.tlvkit-partial-0123456789abcdef/tlvIni.ini")) << "half";
    fs::create_directory_symlink(path("elsewhere/inner"), path(".out.tlvkit-partial-0123456789abcdef/SET/x86"));
    fs::create_symlink(path("elsewhere/keep.txt"), path(".out.tlvkit-partial-0123456789abcdef/file-link"));
    fs::create_directory_symlink(path("elsewhere"), path(".out.tlvkit-partial"));

    ASSERT_EQ(run({"build", "manifest.ini", "out"}).exitCode, 0);
    EXPECT_EQ(read("elsewhere/keep.txt"), std::optional<std::string>("kept"));
    EXPECT_EQ(read("elsewhere/inner/keep.txt"), std::optional<std::string>("kept too"));
    for (const fs::directory_entry& entry : fs::directory_iterator(path("."))) {
        EXPECT_NE(entry.path().filename().string().rfind(".out.tlvkit-partial", 0), 0u) << entry.path();
    }
    EXPECT_TRUE(fs::exists(path("out/tlvIni.ini")));
}

TEST_F(Build, RefusesToBuildOverAFormerPackageThatAnInterruptedBuildLeftAside) {
    writeSamplePackageSources();
    ASSERT_EQ(run({"build", "manifest.ini", "out"}).exitCode, 0);
    const fs::path aside = tlvkit::setAsideFolder(path("out"));
    fs::rename(path("out"), aside);
    const CommandResult result = run({"build", "--replace", "manifest.ini", "out"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("an interrupted build left the former package at"), std::string::npos) << result.err;
    EXPECT_TRUE(fs::exists(aside / "tlvIni.ini"));
    EXPECT_FALSE(fs::exists(path("out")));
}

// ---------------------------------------------------------------------------
// Names in code page 932: walked by whole characters, judged by the applier's
// own rule under each interface language the package declares.

struct StoredName {
    const char* name;
    std::string destination;  // UTF-8, as the manifest gives it
    std::string languages;
    std::string message;      // "": accepted
};

void PrintTo(const StoredName& row, std::ostream* out) { *out << row.name; }

class NameCheck : public Build, public ::testing::WithParamInterface<StoredName> {};

TEST_P(NameCheck, JudgesTheNameAsTheApplierReadsItUnderEachDeclaredLanguage) {
    const StoredName& row = GetParam();
    std::string manifest = replaceLine(sampleManifest(), sample_line::FILE2,
                                       "file = 0, payload/説明書.txt, 説明書.txt, " + row.destination);
    manifest = replaceLine(manifest, sample_line::FILE1, "");
    manifest = replaceLine(manifest, sample_line::LANGUAGES, "languages = " + row.languages);
    // Names below SET must pass too: under English, only ASCII ones do.
    if (row.languages.find("en") != std::string::npos) {
        manifest = replaceLine(manifest, sample_line::FILE2,
                               "file = 0, payload/説明書.txt, readme.txt, " + row.destination);
        manifest = replaceLine(manifest, sample_line::MODULE_NM, "MODULE_NM = x");
    }
    writeSamplePackageSources(manifest);
    const CommandResult result = run({"build", "manifest.ini", "package"});
    if (row.message.empty()) {
        EXPECT_EQ(result.exitCode, 0) << result.err;
    } else {
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find("manifest.ini:15: [FILES] file: destination \"" + row.destination + "\" " +
                                  row.message),
                  std::string::npos)
            << result.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NameCheck,
    ::testing::Values(
        // "ポ" is 0x83 0x7C: its trail byte is no '|'.
        StoredName{"TrailByteLikeABar", "doc\\レポート.txt", "ja", ""},
        // "ソ" is 0x83 0x5C: its trail byte is no separator, and the name no empty one.
        StoredName{"TrailByteLikeABackslash", "ソ\\ソ.txt", "ja", ""},
        StoredName{"HalfWidthKatakana", "ｶﾅ.txt", "ja", ""},
        StoredName{"JapaneseNameUnderEnglish", "doc\\変更点.txt", "ja, en",
                   "is another name under an English (code page 1252) interface"},
        StoredName{"HalfWidthKatakanaUnderEnglish", "ｶﾅ.txt", "en", "is another name under an English"},
        StoredName{"AsciiUnderBoth", "doc\\readme.txt", "ja, en", ""},
        StoredName{"DeviceName", "NUL", "ja", "names a device (under a Japanese interface)"},
        StoredName{"DeviceNameWithExtension", "doc\\com1.txt", "ja, en", "names a device"},
        StoredName{"TrailingDot", "tolva.exe.", "ja", "has a name ending in a dot or a blank"},
        StoredName{"TrailingBlankAfterJapanese", "表 ", "ja", ""},
        StoredName{"Bar", "a|b.txt", "ja", "holds '|', which a Windows file name cannot"},
        StoredName{"DoubledSeparator", "doc\\\\a.txt", "ja", "has an empty name"},
        StoredName{"Stream", "a.txt:zone", "ja", "names a drive or a stream"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

struct Malformed {
    const char* name;
    int line;                 // the sample's line to change; 0: none
    std::string replacement;  // its new text
    std::string message;      // what stderr must hold
    int problems = 1;         // how many lines it takes
};

void PrintTo(const Malformed& row, std::ostream* out) { *out << row.name; }

std::vector<Malformed> malformedManifests() {
    using namespace sample_line;
    const std::string longPath(245, 'd');
    return {
        {"ValueTooLongForItsField", MODULE_NM_E, "MODULE_NM_E = " + std::string(260, 'x'),
         "manifest.ini:7: [INSTALL] MODULE_NM_E: the value is 260 bytes in code page 932, more than the 259 its "
         "field holds"},
        // 130 characters: 390 bytes of UTF-8 but 260 of code page 932, which is what counts.
        {"JapaneseValueTooLong", MODULE_NM, "MODULE_NM = " + [] { std::string s; for (int i = 0; i < 130; ++i) s += "あ"; return s; }(),
         "manifest.ini:5: [INSTALL] MODULE_NM: the value is 260 bytes in code page 932, more than the 259"},
        {"VersionLongerThanARecordHolds", VERSION, "VERSION = " + std::string(255, '6'),
         "manifest.ini:9: [INSTALL] VERSION: the version is 255 bytes in code page 932, more than the 254 that an "
         "installation record can hold"},
        {"EmptyListField", FILE1, "file = 1, , tolva.exe, bin\\tolva.exe",
         "manifest.ini:14: [FILES] file: its 2nd field (source) is empty: the applier drops empty fields and would "
         "shift the rest"},
        {"CommaInsideLastFileField", FILE1, "file = 1, payload/tolva.exe, tolva.exe, bin\\tolva,new.exe",
         "manifest.ini:14: [FILES] file: has 5 fields, not 4 (mode, source, name in the package, destination): no "
         "field can hold a comma"},
        {"CommaInsideLastRegistryField", REGISTRY1, "registry = 0, HKEY_LOCAL_MACHINE, SOFTWARE\\Tolva, Command, a,b",
         "manifest.ini:18: [REGISTRY] registry: has 6 fields, not 5"},
        {"ModeOtherThanZeroAndOne", FILE1, "file = 2, payload/tolva.exe, tolva.exe, bin\\tolva.exe",
         "manifest.ini:14: [FILES] file: mode \"2\": use 0 (copied as it is) or 1"},
        {"DestinationNamedLikeTheTemporaryFile", FILE1, "file = 1, payload/tolva.exe, tolva.exe, bin\\~TLVPATCH.tmp",
         "manifest.ini: the applier's loader refuses the description (code 2): FILE1 of "},
        {"TargetOutsideZeroToThree", TARGET, "TARGET = 4",
         "manifest.ini:3: [INSTALL] TARGET: \"4\" is not a target: use 0"},
        {"TargetWithMoreThanOneCharacter", TARGET, "TARGET = 01", "manifest.ini:3: [INSTALL] TARGET: \"01\" is not a target"},
        {"ModuleTypeOtherThanZeroAndOne", MODULE_TYPE, "MODULE_TYPE = 2",
         "manifest.ini:4: [INSTALL] MODULE_TYPE: \"2\": use 0 for a patch or 1 for a service pack"},
        {"LevelThatReadsAsAnotherNumber", PTNO, "PTNO = 3a",
         "manifest.ini:11: [INSTALL] PTNO: \"3a\" is not a whole number as the applier reads one (such as 3); it "
         "would read it as 3"},
        {"MissingSourceFile", FILE1, "file = 1, payload/missing.exe, tolva.exe, bin\\tolva.exe",
         "manifest.ini:14: [FILES] file: source \"payload/missing.exe\""},
        {"SourcePathTooLong", PACKAGE_SPARE, "run_from = C:\\" + longPath,
         "manifest.ini:14: [FILES] file: the source path C:\\" + longPath + "\\SET\\x86\\tolva.exe is 266 bytes in "
         "code page 932, more than the 259 characters of a Windows path", 2},
        {"CompletedDestinationTooLong", PACKAGE_SPARE, "install_dir = C:\\" + longPath,
         "manifest.ini:14: [FILES] file: the completed destination C:\\" + longPath + "\\bin\\tolva.exe is 262 bytes",
         2},
        // The destination fits a path, the applier's numbered temporary name beside it does not.
        {"NoRoomBesideTheDestinationForTheRunsNames", PACKAGE_SPARE, "install_dir = C:\\" + std::string(240, 'd'),
         "manifest.ini:14: [FILES] file: destination \"bin\\tolva.exe\" leaves no room beside it for the applier's "
         "numbered temporary and backup names (sized for process id 4294967295)",
         2},
        {"UnknownRegistryRoot", REGISTRY1, "registry = 0, HKLM, SOFTWARE\\Tolva, Command, -",
         "manifest.ini:18: [REGISTRY] registry: root \"HKLM\": use HKEY_CLASSES_ROOT"},
        {"CharacterOutsideCodePage932", TITLE_NM, "TITLE_NM = パッチ \xF0\x9F\x98\x80",
         "manifest.ini:6: [INSTALL] TITLE_NM: holds \"\xF0\x9F\x98\x80\" (U+1F600), which code page 932 cannot store"},
        {"EmptyValue", TITLE_NM_E, "TITLE_NM_E =", "manifest.ini:8: [INSTALL] TITLE_NM_E: empty"},
        {"MissingTarget", TARGET, "", "manifest.ini: [INSTALL] TARGET: missing"},
        {"MissingLevelOfItsType", PTNO, "SPNO651 = 2", "manifest.ini: [INSTALL] PTNO: missing"},
        {"CountWrittenByHand", 12, "FILES = 2", "manifest.ini:12: [INSTALL] FILES: is written by tlvkit"},
        {"UnknownKey", 12, "PT_NO = 3", "manifest.ini:12: [INSTALL] PT_NO: unknown key"},
        {"NameWithSlash", FILE1, "file = 1, payload/tolva.exe, bin/tolva.exe, bin\\tolva.exe",
         "manifest.ini:14: [FILES] file: name in the package \"bin/tolva.exe\" uses '/'"},
        {"DestinationOutsideTheInstallation", FILE1, "file = 1, payload/tolva.exe, tolva.exe, ..\\tolva.exe",
         "manifest.ini:14: [FILES] file: destination \"..\\tolva.exe\" has a name . or .. (under a Japanese interface)"},
        {"SameNameForTwoFiles", FILE2, "file = 0, payload/説明書.txt, TOLVA.EXE, readme.txt",
         "manifest.ini:15: [FILES] file: SET\\x86\\TOLVA.EXE is already taken by line 14"},
        {"UnknownSection", 12, "[OPTIONS]", "manifest.ini:12: unknown section [OPTIONS]"},
        {"NoApplier", 21, "", "manifest.ini: applier: no applier executable: give --applier FILE"},
        {"ApplierThatIsNoExecutable", 21, "applier = manifest.ini",
         "manifest.ini:21: [PACKAGE] applier: "},
        {"DuplicateFileLine", FILE2, "file = 1, payload/tolva.exe, tolva.exe, bin\\tolva.exe",
         "manifest.ini:15: [FILES] file: repeats line 14: leave it out"},
        {"DuplicateDestination", FILE2, "file = 0, payload/説明書.txt, 説明書.txt, BIN\\TOLVA.EXE",
         "manifest.ini:15: [FILES] file: destination \"BIN\\TOLVA.EXE\" is already written by line 14"},
        {"RegistryActionThatTheApplierSkips", REGISTRY1, "registry = 1, HKEY_LOCAL_MACHINE, SOFTWARE\\Tolva, Command, -",
         "manifest.ini:18: [REGISTRY] registry: action \"1\": 0 quotes the value; the applier skips a line with any "
         "other action"},
        {"RegistryValueQuotedTwice", 19, "registry = 0, HKEY_LOCAL_MACHINE, software\\tolva, command, x",
         "manifest.ini:19: [REGISTRY] registry: the value is already quoted by line 18"},
        {"PlatformsGivenTwice", PACKAGE_SPARE, "platforms = x86\nplatforms = x64",
         "manifest.ini:24: [PACKAGE] platforms: given twice (first on line 23)"},
        {"UnknownPlatform", PACKAGE_SPARE, "platforms = x86, x68",
         "manifest.ini:23: [PACKAGE] platforms: platform \"x68\" is no platform that an installation record names: "
         "use x86, x64, arm64"},
        {"UnknownLanguage", LANGUAGES, "languages = ja, fr",
         "manifest.ini:22: [PACKAGE] languages: \"fr\": the interface languages are ja (Japanese) and en (English)"},
        // Backslashes separate folders (Build.ReadsABackslashInSourceAsAFolderSeparatorOnEveryHost); a
        // source that is not there is named as the manifest writes it.
        {"SourceWrittenWithBackslashesThatIsNotThere", FILE1, "file = 1, payload\\absent.exe, tolva.exe, bin\\tolva.exe",
         "manifest.ini:14: [FILES] file: source \"payload\\absent.exe\""},
    };
}

class RefusedManifest : public Build, public ::testing::WithParamInterface<Malformed> {};

TEST_P(RefusedManifest, IsRefusedWithItsMessageAndNothingIsWritten) {
    const Malformed& row = GetParam();
    std::string manifest = sampleManifest();
    if (row.line > 0) manifest = replaceLine(manifest, row.line, row.replacement);
    writeSamplePackageSources(manifest);

    const CommandResult result = run({"build", "manifest.ini", "package"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("tlvkit build: " + row.message), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("tlvkit build: nothing written (" + std::to_string(row.problems) + " problem(s))\n"),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(fs::exists(path("package")));
    for (const fs::directory_entry& entry : fs::directory_iterator(path("."))) {
        EXPECT_NE(entry.path().filename().string().rfind(".package.tlvkit-partial", 0), 0u) << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedManifest, ::testing::ValuesIn(malformedManifests()),
                         [](const auto& info) { return std::string(info.param.name); });

// Two files' names compared as Windows compares them under Japanese Windows
// (the sample's only language): by character, through the upcase table.
TEST_F(Build, TakesTwoNamesForOneFileExactlyWhenWindowsDoes) {
    const struct {
        const char* name;
        const char* first;
        const char* second;
        bool oneFile;
    } cases[] = {
        // ア is 0x83 0x41 and ヂ 0x83 0x61: bytes that differ only as 'A' and 'a' do.
        {"katakana whose trail bytes differ in ASCII case", "ア.txt", "ヂ.txt", false},
        {"ASCII case", "Readme.TXT", "README.txt", true},
        {"Greek case", "Δ.txt", "δ.txt", true},
        {"Cyrillic case", "Д.txt", "д.txt", true},
        {"Greek omega", "Ω.txt", "ω.txt", true},
        {"fullwidth Latin case", "Ａ.txt", "ａ.txt", true},
        {"Roman numerals", "Ⅲ.txt", "ⅲ.txt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string twoLines = std::string("file = 0, payload/説明書.txt, one.txt, doc\\") + c.first +
                                     "\nfile = 0, payload/説明書.txt, two.txt, doc\\" + c.second;
        writeSamplePackageSources(replaceLine(sampleManifest(), sample_line::FILE2, twoLines));
        fs::remove_all(path("package"));
        const CommandResult result = run({"build", "manifest.ini", "package"});
        if (c.oneFile) {
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_NE(result.err.find("manifest.ini:16: [FILES] file: destination \"doc\\" + std::string(c.second) +
                                      "\" is already written by line 15 (one file, as Windows compares names)"),
                      std::string::npos)
                << result.err;
        } else {
            EXPECT_EQ(result.exitCode, 0) << result.err;
        }
        // The same names for the files in the package's own folder.
        const std::string twoPlaced = std::string("file = 0, payload/説明書.txt, ") + c.first +
                                      ", doc\\one.txt\nfile = 0, payload/tolva.exe, " + c.second + ", doc\\two.txt";
        writeSamplePackageSources(replaceLine(sampleManifest(), sample_line::FILE2, twoPlaced));
        fs::remove_all(path("package"));
        const CommandResult placed = run({"build", "manifest.ini", "package"});
        if (c.oneFile) {
            EXPECT_NE(placed.err.find("manifest.ini:16: [FILES] file: SET\\x86\\" + std::string(c.second) +
                                      " is already taken by line 15 (one file, as Windows compares names)"),
                      std::string::npos)
                << placed.err;
        } else {
            EXPECT_EQ(placed.exitCode, 0) << placed.err;
        }
    }
}

// Code page 932 stores some characters as others: the file would land under
// another name, or (¥ as 0x5C) in another folder.
TEST_F(Build, RefusesANameThatCodePage932StoresAsAnotherCharacter) {
    const struct {
        const char* name;
        const char* destination;
        const char* message;
    } cases[] = {
        {"wave dash", "doc\\a〜b.txt", "\"〜\" (U+301C), which code page 932 stores as \"～\" (U+FF5E)"},
        {"cent sign", "doc\\1¢.txt", "\"¢\" (U+00A2), which code page 932 stores as \"￠\" (U+FFE0)"},
        {"double vertical line", "doc\\a‖b.txt", "\"‖\" (U+2016), which code page 932 stores as \"∥\" (U+2225)"},
        {"em dash", "doc\\a—b.txt", "\"—\" (U+2014), which code page 932 stores as \"―\" (U+2015)"},
        {"yen sign", "old¥readme.txt", "\"¥\" (U+00A5), which code page 932 stores as \"\\\" (U+005C)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = std::string("file = 0, payload/説明書.txt, 説明書.txt, ") + c.destination;
        writeSamplePackageSources(replaceLine(sampleManifest(), sample_line::FILE2, line));
        const CommandResult result = run({"build", "manifest.ini", "package"});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find("manifest.ini:15: [FILES] file: destination \"" + std::string(c.destination) +
                                  "\" holds " + c.message + ": change that character"),
                  std::string::npos)
            << result.err;
        EXPECT_FALSE(fs::exists(path("package")));
    }
}

// A manifest saved in another encoding than UTF-8 is named as such, once.
TEST_F(Build, AsksForAManifestInUtf8) {
    const std::string utf8 = sampleManifest();
    std::string utf16 = "\xFF\xFE";
    for (const char byte : utf8) utf16 += std::string(1, byte) + '\0';  // ASCII stands for the whole text here
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"Shift-JIS", toCp932(utf8), "is saved as Shift-JIS (code page 932), not UTF-8: save it as UTF-8"},
        {"UTF-16", utf16, "is saved as UTF-16 (as PowerShell 5's '>' saves a file): save it as UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSamplePackageSources();
        write("manifest.ini", c.bytes);
        const CommandResult result = run({"build", "manifest.ini", "package"});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, std::string("tlvkit build: the manifest manifest.ini ") + c.message + "\n");
        EXPECT_FALSE(fs::exists(path("package")));
    }
}

// Only this release's tlvpatch.exe is shipped: build predicts what that
// applier decides, and the package runs whatever executable it holds.
TEST_F(Build, RefusesAnApplierThatIsNotThisReleasesTlvpatch) {
    const struct {
        const char* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"tlvkit.exe", applierStandIn("tlvkit.exe"),
         "--applier: other.exe is not the applier tlvpatch.exe (its version resource names it tlvkit.exe): give the "
         "tlvpatch.exe of the release that this tlvkit belongs to"},
        {"an executable without a version resource", "MZ\x90\0\x03\0\0\0",
         "--applier: other.exe is not the applier tlvpatch.exe (its version resource does not name it)"},
        {"another release", applierStandIn("tlvpatch.exe", "0.9.0"),
         "--applier: other.exe is tlvpatch.exe 0.9.0, but this tlvkit predicts what tlvpatch.exe " +
             std::string(TOLVA_VERSION_TEXT) + " decides"},
    };
    writeSamplePackageSources();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write("other.exe", c.bytes);
        const CommandResult result = run({"build", "manifest.ini", "package", "--applier", "other.exe"});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find("tlvkit build: manifest.ini: " + c.message), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(path("package")));
    }
    write("other.exe", applierStandIn());
    EXPECT_EQ(run({"build", "manifest.ini", "package", "--applier", "other.exe"}).exitCode, 0);
}

TEST_F(Build, ReportsEveryProblemOfAManifestAtOnce) {
    std::string manifest = replaceLine(sampleManifest(), sample_line::TARGET, "TARGET = 9");
    manifest = replaceLine(manifest, sample_line::FILE2, "file = 0, payload/none.txt, a.txt, b.txt");
    writeSamplePackageSources(manifest);
    const CommandResult result = run({"build", "manifest.ini", "package"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("manifest.ini:3: [INSTALL] TARGET"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("manifest.ini:15: [FILES] file: source"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("nothing written (2 problem(s))"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace tools_test

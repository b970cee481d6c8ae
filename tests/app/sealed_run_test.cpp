// Whole runs of a sealed package: it applies as built, and any change to it
// after the build ends the run with exit code 14 and nothing changed, no
// file, no registry value, no level; a file of it that another process holds
// is in use (3); the description is read once, through the handle that was
// checked; links out of the package or the installation are not followed,
// sealed or not. Wine shows a Unix link as a plain folder and cannot time a
// link turned between two opens, so links are proven here, through the double.
#include <gtest/gtest.h>

#include <functional>

#include "app/process_values.h"
#include "app/run.h"
#include "tests/support/cp932.h"
#include "tests/support/fake_platform.h"
#include "tests/support/package_fixture.h"
#include "tests/support/seal_fixture.h"


namespace {

constexpr char RECORD[] = "C:\\Windows\\Tolva.ini";
constexpr char REGISTRY_KEY[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tolva";

class SealedRunTest : public ::testing::Test {
protected:
    void SetUp() override { layOut(true); }

    // The package and the installation; the executable sealed or not, and
    // its record bound to `codePages` (none: the record's first form).
    static void layOut(bool sealed, const std::vector<std::uint32_t>& codePages = {}) {
        fake::reset();
        silent = 0;
        IniEntries patch = with(samplePatch(), "FILES", "2");
        patch = with(patch, "FILE1", "0,a.dll,bin\\a.dll");
        patch = with(patch, "FILE2", "1,b.exe,b.exe");
        patch = with(patch, "REGISTRIES", "1");
        patch = with(patch, "REGISTRY1", "0,HKEY_LOCAL_MACHINE,SOFTWARE\\Tolva,Path,x");
        writePatchDescription(patch);
        writeInstallationRecord("Tolva.ini", sampleRecord());
        fake::writeFile("C:\\package\\SET\\x86\\a.dll", "new a");
        fake::writeFile("C:\\package\\SET\\x86\\b.exe", "oew!c");  // stored raised by one
        fake::writeFile("C:\\package\\SET\\x64\\a.dll", "new a, 64-bit");
        fake::writeFile("C:\\Tolva\\bin\\a.dll", "old a");
        fake::writeFile("C:\\Tolva\\b.exe", "old b");
        fake::registryKey(REGISTRY_KEY).values["Path"] = {platform::VALUE_SZ, std::string("C:\\x\0", 5)};
        if (sealed) {
            sealPackageInDouble({"tlvIni.ini", "SET\\x86\\a.dll", "SET\\x86\\b.exe", "SET\\x64\\a.dll"}, codePages);
        }
    }

    void TearDown() override { EXPECT_EQ(fake::openFileCount(), 0); }

    static std::string recordedPatchLevel() { return readDecoded(RECORD, "LICENSE", "PTNO"); }

    void expectNothingChanged() {
        EXPECT_EQ(fake::readFile("C:\\Tolva\\bin\\a.dll"), "old a");
        EXPECT_EQ(fake::readFile("C:\\Tolva\\b.exe"), "old b");
        EXPECT_EQ(fake::registryKey(REGISTRY_KEY).values["Path"].bytes, std::string("C:\\x\0", 5));
        EXPECT_EQ(fake::countCalls(fake::CallKind::RegistrySet), 0);
        EXPECT_EQ(recordedPatchLevel(), "2");
        for (const std::string& name : fake::namesBelow("C:\\Tolva")) {
            EXPECT_EQ(name.rfind("~tlvpatch", 0), std::string::npos) << name;
        }
    }
};

TEST_F(SealedRunTest, ASealedPackageAppliesAsBuilt) {
    EXPECT_EQ(runApplier("/Silent"), 0);
    EXPECT_EQ(fake::readFile("C:\\Tolva\\bin\\a.dll"), "new a");
    EXPECT_EQ(fake::readFile("C:\\Tolva\\b.exe"), "ndv b");
    EXPECT_EQ(fake::registryKey(REGISTRY_KEY).values["Path"].bytes, std::string("\"C:\\x\"\0", 7));
    EXPECT_EQ(recordedPatchLevel(), "3");
}

TEST_F(SealedRunTest, AnyChangeAfterTheBuildEndsWith14AndChangesNothing) {
    const struct {
        const char* why;
        std::function<void()> alter;
        const char* named;
    } cases[] = {
        {"one byte of a SET file", [] { fake::writeFile("C:\\package\\SET\\x86\\a.dll", "new b"); }, "SET\\x86\\a.dll"},
        {"a stored value of the description, to another valid one",
         [] {
             IniEntries patch = with(samplePatch(), "FILES", "2");
             patch = with(patch, "FILE1", "0,a.dll,bin\\a.dll");
             patch = with(patch, "FILE2", "1,b.exe,b.exe");
             patch = with(patch, "REGISTRIES", "1");
             patch = with(patch, "REGISTRY1", "0,HKEY_LOCAL_MACHINE,SOFTWARE\\Tolva,Other,x");
             writePatchDescription(patch);
         },
         "tlvIni.ini"},
        {"the platform folder replaced by one of same-named files",
         [] {
             fake::removeTree("C:\\package\\SET\\x86");
             fake::writeFile("C:\\package\\SET\\x86\\a.dll", "evil a");
             fake::writeFile("C:\\package\\SET\\x86\\b.exe", "oew!c");
         },
         "SET\\x86\\a.dll"},
        {"a file added to the record", [] { fake::writeFile("C:\\package\\tlvSeal.txt", fake::readFile("C:\\package\\tlvSeal.txt") + "x"); },
         "tlvSeal.txt"},
        {"the record removed", [] { fake::removeFile("C:\\package\\tlvSeal.txt"); }, "tlvSeal.txt"},
        {"the description removed", [] { fake::removeFile("C:\\package\\tlvIni.ini"); }, "tlvIni.ini"},
        {"a source removed", [] { fake::removeFile("C:\\package\\SET\\x86\\b.exe"); }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        SetUp();
        c.alter();
        if (c.named == nullptr) {
            EXPECT_EQ(runApplier(""), 2);  // a file that cannot be copied, before anything changed
        } else {
            EXPECT_EQ(runApplier(""), 14);
            EXPECT_EQ(fake::shownBoxes().back().text,
                      std::string("This package has been altered since it was built: ") + c.named +
                          " differs from its seal.\nNothing has been changed. Please obtain the package again.");
            EXPECT_EQ(fake::shownBoxes().back().flags, 0x50010u);
        }
        expectNothingChanged();
        TearDown();
    }
}

// A change that keeps the description's size: only its digest tells.
TEST_F(SealedRunTest, ADescriptionValueChangedToOneOfTheSameLengthEndsWith14) {
    const std::string sealedDescription = fake::readFile("C:\\package\\tlvIni.ini");
    IniEntries patch = with(samplePatch(), "FILES", "2");
    patch = with(patch, "FILE1", "0,a.dll,bin\\a.dll");
    patch = with(patch, "FILE2", "1,b.exe,b.exe");
    patch = with(patch, "REGISTRIES", "1");
    patch = with(patch, "REGISTRY1", "0,HKEY_LOCAL_MACHINE,SOFTWARE\\Tolva,Pxth,x");
    writePatchDescription(patch);
    ASSERT_EQ(fake::readFile("C:\\package\\tlvIni.ini").size(), sealedDescription.size());
    ASSERT_NE(fake::readFile("C:\\package\\tlvIni.ini"), sealedDescription);
    EXPECT_EQ(runApplier("/Silent"), 14);
    expectNothingChanged();
}

// What was checked is what is read. The package folder is reached through a
// link that is turned to another package (the same but for its level) right
// after the description is opened: the run still applies the package it
// opened, and opens the description once, sealed or not. Wine cannot time
// such a turn; the double can.
TEST_F(SealedRunTest, TheDescriptionIsReadOnceThroughOneHandle) {
    for (bool sealed : {true, false}) {
        SCOPED_TRACE(sealed ? "sealed" : "unsealed");
        layOut(sealed);
        const std::string link = "C:\\package";
        ASSERT_TRUE(fake::renameFolder(link, "C:\\Real"));
        fake::copyTree("C:\\Real", "C:\\Other");
        fake::makeLink(link, "C:\\Other");
        IniEntries patch = with(samplePatch(), "FILES", "2");
        patch = with(patch, "FILE1", "0,a.dll,bin\\a.dll");
        patch = with(patch, "FILE2", "1,b.exe,b.exe");
        patch = with(patch, "PTNO", "99");
        writePatchDescription(patch);  // into C:\Other, through the link
        fake::removeFile(link);
        fake::makeLink(link, "C:\\Real");
        fake::afterOpen("C:\\package\\tlvIni.ini", [link] {
            fake::removeFile(link);
            fake::makeLink(link, "C:\\Other");
        });

        EXPECT_EQ(runApplier("/Silent"), 0);
        EXPECT_EQ(fake::readOpens("C:\\package\\tlvIni.ini"), 1);
        // The installation record is read once by the loader, and once more
        // by the writer, which rewrites it whole as it stands then.
        EXPECT_EQ(fake::readOpens(RECORD), 2);
        EXPECT_EQ(recordedPatchLevel(), "3");
        EXPECT_EQ(fake::registryKey(REGISTRY_KEY).values["Path"].bytes, std::string("\"C:\\x\"\0", 7));
        TearDown();
    }
}

// A package file that another process holds (a scanner, a reader that
// shares nothing) is in use, not altered: exit 3 with a box naming it, as
// for a destination in use, and nothing changed.
TEST_F(SealedRunTest, APackageFileHeldElsewhereIsInUseNotAltered) {
    for (const char* name : {"tlvSeal.txt", "tlvIni.ini", "SET\\x86\\b.exe"}) {
        SCOPED_TRACE(name);
        SetUp();
        fake::holdOpen(std::string("C:\\package\\") + name);
        EXPECT_EQ(runApplier(""), 3);
        ASSERT_FALSE(fake::shownBoxes().empty());
        EXPECT_EQ(fake::shownBoxes().back().text,
                  std::string("A file of this package (") + name +
                      ") is in use by another program.\nNothing has been changed. Please close that program and run "
                      "the patch again.");
        expectNothingChanged();
        TearDown();
    }
}

// A package whose seal names code pages runs under those only: elsewhere its
// names would be read as other names. The refusal comes before the
// confirmation and changes nothing; a record without code pages (older
// builds, ASCII names) binds nothing. The double sets the code page apart
// from the interface language, which Wine cannot.
TEST_F(SealedRunTest, APackageBoundToCodePagesRunsOnlyUnderThem) {
    constexpr std::uint16_t JAPANESE = platform::LANGUAGE_JAPANESE;
    constexpr std::uint16_t ENGLISH = platform::LANGUAGE_ENGLISH_US;
    const struct {
        const char* why;
        std::vector<std::uint32_t> codePages;
        std::uint16_t language;
        std::uint32_t codePage;  // 0: the language's own
        int exitCode;
    } cases[] = {
        {"Japanese package on Japanese Windows", {932}, JAPANESE, 0, 0},
        {"Japanese package on English Windows", {932}, ENGLISH, 0, 15},
        {"Japanese package under a Japanese interface on code page 1252", {932}, JAPANESE, 1252, 15},
        {"a package for both on English Windows", {932, 1252}, ENGLISH, 0, 0},
        {"a package for both on Russian Windows", {932, 1252}, ENGLISH, 1251, 15},
        {"a record without code pages on Russian Windows", {}, ENGLISH, 1251, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        layOut(true, c.codePages);
        fake::setUiLanguage(c.language);
        fake::setAnsiCodePage(c.codePage);
        if (c.exitCode == 0) {
            EXPECT_EQ(runApplier("/Silent"), 0);
            EXPECT_EQ(recordedPatchLevel(), "3");
        } else {
            EXPECT_EQ(runApplier(""), c.exitCode);
            // The refusal is the one box: no confirmation was asked.
            ASSERT_EQ(fake::shownBoxes().size(), 1u);
            EXPECT_EQ(fake::shownBoxes()[0].flags, 0x50010u);
            expectNothingChanged();
        }
        TearDown();
    }
}

TEST_F(SealedRunTest, TheCodePageRefusalNamesBothCodePagesInTheInterfaceLanguage) {
    layOut(true, {932, 1252});
    fake::setAnsiCodePage(1251);
    EXPECT_EQ(runApplier(""), 15);
    ASSERT_EQ(fake::shownBoxes().size(), 1u);
    EXPECT_EQ(fake::shownBoxes()[0].text,
              "This package was built for Windows that reads file names in code page 932, 1252; this Windows uses "
              "code page 1251.\nIt was not applied; nothing has been changed. Please use the package made for the "
              "language of this Windows.");
    TearDown();

    layOut(true, {932});
    fake::setUiLanguage(platform::LANGUAGE_JAPANESE);
    fake::setAnsiCodePage(1252);
    EXPECT_EQ(runApplier(""), 15);
    ASSERT_EQ(fake::shownBoxes().size(), 1u);
    EXPECT_EQ(fake::shownBoxes()[0].text,
              toCp932("このパッケージは、ファイル名をコードページ 932 で読む Windows 用に作成されています（この Windows "
                      "のコードページは 1252 です）。\n適用していません。何も変更していません。この Windows "
                      "の言語用に作成されたパッケージを使用してください。"));
}

// Silent, the refusal shows nothing, and an altered package is still altered
// (14) wherever it runs: the seal is judged first.
TEST_F(SealedRunTest, ASilentCodePageRefusalShowsNothingAndAnAlteredPackageIsStill14) {
    layOut(true, {932});
    EXPECT_EQ(runApplier("/Silent"), 15);
    EXPECT_TRUE(fake::shownBoxes().empty());
    expectNothingChanged();
    TearDown();

    layOut(true, {932});
    fake::writeFile("C:\\package\\tlvIni.ini", fake::readFile("C:\\package\\tlvIni.ini") + "\r\n");
    EXPECT_EQ(runApplier("/Silent"), 14);
    expectNothingChanged();
}

TEST_F(SealedRunTest, ASilentAlteredRunShowsNothingAndExits14) {
    fake::writeFile("C:\\package\\SET\\x86\\b.exe", "oew!d");
    EXPECT_EQ(runApplier("/Silent"), 14);
    EXPECT_TRUE(fake::shownBoxes().empty());
    expectNothingChanged();
}

TEST_F(SealedRunTest, AnUnsealedExecutableRunsAsBefore) {
    fake::reset();
    silent = 0;
    IniEntries patch = with(samplePatch(), "FILES", "1");
    patch = with(patch, "FILE1", "0,a.dll,a.dll");
    writePatchDescription(patch);
    writeInstallationRecord("Tolva.ini", sampleRecord());
    fake::writeFile("C:\\package\\SET\\x86\\a.dll", "unsealed");
    fake::writeFile("C:\\package\\tlvSeal.txt", "not a record at all");
    EXPECT_EQ(runApplier("/Silent"), 0);
    EXPECT_EQ(fake::readFile("C:\\Tolva\\a.dll"), "unsealed");
}

// A signature vouches for a package only through the seal: a signed
// executable without one refuses to run (14) before it reads anything, so the
// signer's name never stands for a package someone else put beside it.
TEST_F(SealedRunTest, ASignedExecutableRunsOnlyWithItsSeal) {
    const struct {
        bool signedExecutable;
        bool sealed;
        int exitCode;
    } cases[] = {
        {true, false, 14},
        {true, true, 0},
        {false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.signedExecutable ? "signed" : "unsigned") + (c.sealed ? ", sealed" : ", unsealed"));
        layOut(c.sealed);
        fake::setExecutableSigned(c.signedExecutable);
        EXPECT_EQ(runApplier(""), c.exitCode);
        if (c.exitCode == 0) {
            EXPECT_EQ(fake::readFile("C:\\Tolva\\bin\\a.dll"), "new a");
            EXPECT_EQ(recordedPatchLevel(), "3");
        } else {
            ASSERT_EQ(fake::shownBoxes().size(), 1u);  // no confirmation was asked
            EXPECT_EQ(fake::shownBoxes().back().text,
                      "This package was not built by tlvkit build: its program is signed but carries no package "
                      "seal.\nIt was not applied; nothing has been changed. Please obtain the package again.");
            EXPECT_EQ(fake::shownBoxes().back().flags, 0x50010u);
            expectNothingChanged();
            EXPECT_EQ(fake::countCalls(fake::CallKind::FileWrite), 0);
        }
        TearDown();
    }
}

TEST_F(SealedRunTest, ASignedUnsealedExecutableReadsNothingOfItsPackage) {
    layOut(false);
    fake::setExecutableSigned(true);
    // A description that cannot be read would end the run with 5 if it were read.
    fake::removeFile("C:\\package\\tlvIni.ini");
    EXPECT_EQ(runApplier("/Silent"), 14);
    EXPECT_TRUE(fake::shownBoxes().empty());
    expectNothingChanged();
}

// Links: a folder below the package folder or the installation folder that
// is a link, or a destination that is one, and the entry is not replaced
// (20, exit 2) with nothing written through it. In a sealed package a link on
// the way to a source is a change to the package: 14, naming the source.
// A folder standing where a file goes is no file to replace: both copy calls
// fail on it, and a swap would move it aside with all it holds.
TEST_F(SealedRunTest, AFolderWhereAFileGoesIsRefusedAndLeftAsItWas) {
    for (bool sealed : {true, false}) {
        SCOPED_TRACE(sealed ? "sealed" : "unsealed");
        layOut(sealed);
        fake::removeFile("C:\\Tolva\\bin\\a.dll");
        fake::writeFile("C:\\Tolva\\bin\\a.dll\\kept.txt", "kept");
        EXPECT_EQ(runApplier("/Silent"), 2);
        EXPECT_EQ(fake::readFile("C:\\Tolva\\bin\\a.dll\\kept.txt"), "kept");
        EXPECT_EQ(fake::readFile("C:\\Tolva\\b.exe"), "old b");
        EXPECT_EQ(recordedPatchLevel(), "2");
        for (const std::string& name : fake::namesBelow("C:\\Tolva")) {
            EXPECT_EQ(name.rfind("~tlvpatch", 0), std::string::npos) << name;
        }
        TearDown();
    }
}

TEST_F(SealedRunTest, LinksOutOfThePackageOrTheInstallationAreNotFollowed) {
    const struct {
        const char* why;
        std::function<void()> link;
        const char* sealedNamed;  // the source a sealed run names with 14; nullptr: 2 as unsealed
    } cases[] = {
        {"the platform folder is a link",
         [] {
             fake::writeFile("C:\\Secrets\\a.dll", "new a");
             fake::writeFile("C:\\Secrets\\b.exe", "oew!c");
             fake::removeTree("C:\\package\\SET\\x86");
             fake::makeLink("C:\\package\\SET\\x86", "C:\\Secrets");
         },
         "SET\\x86\\a.dll"},
        {"SET is a link",
         [] {
             fake::renameFolder("C:\\package\\SET", "C:\\Elsewhere");
             fake::makeLink("C:\\package\\SET", "C:\\Elsewhere");
         },
         "SET\\x86\\a.dll"},
        {"a destination folder is a link",
         [] {
             fake::writeFile("C:\\Windows\\System32\\a.dll", "system a");
             fake::removeTree("C:\\Tolva\\bin");
             fake::makeLink("C:\\Tolva\\bin", "C:\\Windows\\System32");
         },
         nullptr},
        {"a destination is itself a link",
         [] {
             fake::writeFile("C:\\Windows\\win.ini", "system file");
             fake::removeFile("C:\\Tolva\\b.exe");
             fake::makeLink("C:\\Tolva\\b.exe", "C:\\Windows\\win.ini");
         },
         nullptr},
        {"a source is itself a link",
         [] {
             fake::writeFile("C:\\Windows\\secret.txt", "oew!c");
             fake::removeFile("C:\\package\\SET\\x86\\b.exe");
             fake::makeLink("C:\\package\\SET\\x86\\b.exe", "C:\\Windows\\secret.txt");
         },
         "SET\\x86\\b.exe"},
    };
    for (bool sealed : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.why) + (sealed ? ", sealed" : ", unsealed"));
            layOut(false);
            c.link();
            // Sealed after the link is made, so that only the link is at fault.
            if (sealed) sealPackageInDouble({"tlvIni.ini", "SET\\x86\\a.dll", "SET\\x86\\b.exe"});
            if (sealed && c.sealedNamed != nullptr) {
                EXPECT_EQ(runApplier(""), 14);
                EXPECT_EQ(fake::shownBoxes().back().text,
                          std::string("This package has been altered since it was built: ") + c.sealedNamed +
                              " differs from its seal.\nNothing has been changed. Please obtain the package again.");
            } else {
                EXPECT_EQ(runApplier("/Silent"), 2);
            }
            // Unsealed, the entries before the refused one are replaced, as
            // after any other file that cannot be replaced.
            if (sealed) {
                EXPECT_NE(fake::readFile("C:\\Tolva\\bin\\a.dll"), "new a");
            }
            EXPECT_EQ(fake::countCalls(fake::CallKind::RegistrySet), 0);
            EXPECT_EQ(recordedPatchLevel(), "2");
            if (fake::exists("C:\\Windows\\win.ini")) {
                EXPECT_EQ(fake::readFile("C:\\Windows\\win.ini"), "system file");
            }
            if (fake::exists("C:\\Windows\\System32\\a.dll")) {
                EXPECT_EQ(fake::readFile("C:\\Windows\\System32\\a.dll"), "system a");
            }
            EXPECT_EQ(fake::openFileCount(), 0);
        }
    }
}

}  // namespace

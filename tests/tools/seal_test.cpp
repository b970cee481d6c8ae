// Sealed packages from build: the record and the digest in the package's
// tlvpatch.exe; verify names what changed after the build; check answers
// with the applier's 14; show tells whether a package is sealed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "resources/seal_marker.h"
#include "package/seal/file_digest.h"
#include "package/seal/executable_file_seal.h"
#include "package/seal/seal_record.h"
#include "tests/support/cp932.h"
#include "tests/support/pe_headers.h"
#include "tests/tools/tool_fixture.h"
#include "tools/tlvkit/writer/seal_writer.h"

namespace fs = std::filesystem;

namespace tools_test {
namespace {

class Seal : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        writeSamplePackageSources();
        const CommandResult built = run({"build", "manifest.ini", "package"});
        ASSERT_EQ(built.exitCode, 0) << built.err;
        buildOutput = built.out;
    }

    // The digest the package's tlvpatch.exe carries, as hex.
    std::string carriedDigest() const {
        const std::string executable = *read("package/tlvpatch.exe");
        const std::optional<std::size_t> offset = sealDigestOffset(executable);
        if (!offset) return "";
        unsigned char digest[platform::SHA256_SIZE];
        std::memcpy(digest, executable.data() + *offset, sizeof digest);
        return digestHex(digest);
    }

    std::string buildOutput;
};

TEST_F(Seal, BuildRecordsEveryFileAndWritesTheRecordsDigestIntoTheApplier) {
    EXPECT_NE(buildOutput.find("Sealed"), std::string::npos) << buildOutput;
    EXPECT_NE(buildOutput.find("osslsigncode"), std::string::npos) << buildOutput;
    const std::string record = *read("package/tlvSeal.txt");
    std::vector<SealEntry> entries;
    ASSERT_TRUE(parseSealRecord(record, &entries)) << record;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "SET\\x86\\tolva.exe");
    EXPECT_EQ(entries[0].size, 2500u);
    EXPECT_EQ(entries[1].name, "SET\\x86\\" + toCp932("説明書.txt"));
    EXPECT_EQ(entries[2].name, "tlvIni.ini");
    const std::string description = *read("package/tlvIni.ini");
    unsigned char digest[platform::SHA256_SIZE];
    ASSERT_TRUE(digestOfBytes(description.data(), description.size(), digest));
    EXPECT_TRUE(sameDigest(entries[2].digest, digest));
    EXPECT_EQ(entries[2].size, description.size());

    ASSERT_TRUE(digestOfBytes(record.data(), record.size(), digest));
    EXPECT_EQ(carriedDigest(), digestHex(digest));
    // Only the 32 bytes after the marker differ from the applier it was built from.
    const std::string original = applierStandIn();
    const std::string sealed = *read("package/tlvpatch.exe");
    ASSERT_EQ(sealed.size(), original.size());
    const std::size_t offset = original.find(SEAL_MARKER) + std::strlen(SEAL_MARKER);
    EXPECT_EQ(sealed.substr(0, offset), original.substr(0, offset));
    EXPECT_EQ(sealed.substr(offset + 32), original.substr(offset + 32));
}

TEST_F(Seal, TheSameManifestGivesTheSameSealedPackage) {
    ASSERT_EQ(run({"build", "manifest.ini", "again"}).exitCode, 0);
    EXPECT_EQ(tree("again"), tree("package"));
}

TEST_F(Seal, VerifyPassesAPackageAsBuilt) {
    const CommandResult verified = run({"verify", "package"});
    EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;
    EXPECT_NE(verified.out.find("as built (3 file(s)"), std::string::npos) << verified.out;
    EXPECT_EQ(run({"verify", "package/tlvpatch.exe"}).exitCode, 0);
}

TEST_F(Seal, VerifyNamesWhatChangedAfterTheBuild) {
    const struct {
        const char* why;
        std::function<void()> alter;
        const char* named;
    } cases[] = {
        {"one byte of a SET file",
         [this] {
             std::string bytes = *read("package/SET/x86/tolva.exe");
             bytes[100] = static_cast<char>(bytes[100] ^ 1);
             write("package/SET/x86/tolva.exe", bytes);
         },
         "SET\\x86\\tolva.exe"},
        {"a file added under SET", [this] { write("package/SET/x86/extra.dll", "x"); }, "SET\\x86\\extra.dll"},
        {"a file removed", [this] { fs::remove(path("package/SET/x86/tolva.exe")); }, "SET\\x86\\tolva.exe"},
        {"the description", [this] { write("package/tlvIni.ini", *read("package/tlvIni.ini") + "\r\n"); },
         "tlvIni.ini"},
        {"the record", [this] { write("package/tlvSeal.txt", *read("package/tlvSeal.txt") + "\r\n"); },
         "tlvSeal.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        fs::remove_all(path("package"));
        ASSERT_EQ(run({"build", "manifest.ini", "package"}).exitCode, 0);
        c.alter();
        const CommandResult verified = run({"verify", "package"});
        EXPECT_EQ(verified.exitCode, 1);
        EXPECT_NE(verified.out.find(std::string(c.named) + " differs from the seal"), std::string::npos)
            << verified.out;
    }
}

TEST_F(Seal, VerifyCallsAnUnsealedPackageSoAndASlipAUsageError) {
    write("loose/tlvpatch.exe", applierStandIn());
    write("loose/tlvIni.ini", *read("package/tlvIni.ini"));
    const CommandResult unsealed = run({"verify", "loose"});
    EXPECT_EQ(unsealed.exitCode, 1);
    EXPECT_NE(unsealed.out.find("not sealed"), std::string::npos) << unsealed.out;
    EXPECT_EQ(run({"verify", "nowhere"}).exitCode, 64);
    EXPECT_EQ(run({"verify"}).exitCode, 64);
}

TEST_F(Seal, BuildRefusesAnApplierWithoutTheSealResource) {
    // This release's applier as it was before packages were sealed.
    std::string old = applierStandIn();
    old.resize(old.find(SEAL_MARKER));
    write("old.exe", old);
    const CommandResult built = run({"build", "manifest.ini", "other", "--applier", "old.exe"});
    EXPECT_EQ(built.exitCode, 1);
    EXPECT_NE(built.err.find("has no seal resource"), std::string::npos) << built.err;
    EXPECT_FALSE(fs::exists(path("other")));
}

// Sealing writes into bytes the signature covers: a signed applier would
// come out of build with a broken signature, so build refuses it.
TEST_F(Seal, BuildRefusesAnApplierThatIsAlreadySigned) {
    write("signed.exe", pe_headers::make({false, 0x1A8, 16}) + applierStandIn());
    const CommandResult built = run({"build", "manifest.ini", "other", "--applier", "signed.exe"});
    EXPECT_EQ(built.exitCode, 1);
    EXPECT_NE(built.err.find("is already signed: sealing it would break its signature"), std::string::npos)
        << built.err;
    EXPECT_NE(built.err.find("then sign the package's own tlvpatch.exe"), std::string::npos) << built.err;
    EXPECT_FALSE(fs::exists(path("other")));
}

// The applier refuses a signed tlvpatch.exe without a seal before it reads
// anything (14), whatever the package beside it says; a signed sealed one
// runs as its seal allows.
TEST_F(Seal, CheckAnswersASignedUnsealedApplierWithTheAppliers14) {
    writeSampleRecord();
    const std::string sealedApplier = *read("package/tlvpatch.exe");
    write("package/tlvpatch.exe", pe_headers::make({true, 0x1A8, 16}) + sealedApplier);
    EXPECT_EQ(run({"check", "package", "windows/Tolva.ini"}).exitCode, 0);

    write("package/tlvpatch.exe", pe_headers::make({true, 0x1A8, 16}) + applierStandIn());
    write("package/tlvIni.ini", *read("package/tlvIni.ini") + "\r\n");
    const CommandResult checked = run({"check", "package", "windows/Tolva.ini"});
    EXPECT_EQ(checked.exitCode, 14) << checked.out;
    EXPECT_NE(checked.out.find("not built by tlvkit build"), std::string::npos) << checked.out;
    const CommandResult json = run({"check", "package", "windows/Tolva.ini", "--json"});
    EXPECT_EQ(json.exitCode, 14);
    EXPECT_EQ(readJson(json.out, "d['exitCode']"), "14");

    write("package/tlvpatch.exe", applierStandIn());  // unsigned and unsealed: checks nothing
    EXPECT_EQ(run({"check", "package", "windows/Tolva.ini"}).exitCode, 0);
}

TEST_F(Seal, CheckAnswersAnAlteredPackageWithTheAppliers14) {
    writeSampleRecord();
    EXPECT_EQ(run({"check", "package", "windows/Tolva.ini"}).exitCode, 0);

    std::string bytes = *read("package/SET/x86/tolva.exe");
    bytes[0] = static_cast<char>(bytes[0] ^ 1);
    write("package/SET/x86/tolva.exe", bytes);
    const CommandResult checked = run({"check", "package", "windows/Tolva.ini"});
    EXPECT_EQ(checked.exitCode, 14) << checked.out;
    EXPECT_NE(checked.out.find("SET\\x86\\tolva.exe differs"), std::string::npos) << checked.out;
    const CommandResult json = run({"check", "package", "windows/Tolva.ini", "--json"});
    EXPECT_EQ(json.exitCode, 14);
    EXPECT_EQ(readJson(json.out, "d['exitCode']"), "14");
}

// The applier refuses an entry's destination (its attributes) before it reads
// any source, and copies the entries one by one, each before its source is
// compared with the seal: an altered source is 14 only where no file stops
// the run first, and always where the run would stop after the files (a
// record it cannot write). The sample's entries: tolva.exe to
// bin\tolva.exe, then 説明書.txt to 文書\表.txt.
TEST_F(Seal, CheckAnswersAnAlteredSourceInTheAppliersOrderAmongFilesItCannotReplace) {
    writeSampleRecord();
    const struct {
        const char* name;
        const char* altered;          // below package/SET/x86; nullptr: none
        std::vector<std::string> folders;  // below the folder standing for C:
        const char* readOnly;         // an existing destination made read-only; nullptr: none
        int exitCode;
        bool recordReadOnly = false;
    } cases[] = {
        {"the first source altered", "tolva.exe", {"Tolva/bin", "Tolva/文書"}, nullptr, 14},
        {"the second source altered, the first destination read-only", "説明書.txt", {"Tolva/bin", "Tolva/文書"},
         "Tolva/bin/tolva.exe", 2},
        {"the first source altered, the second destination read-only", "tolva.exe", {"Tolva/bin", "Tolva/文書"},
         "Tolva/文書/表.txt", 2},
        {"the first source altered and its own destination read-only", "tolva.exe", {"Tolva/bin", "Tolva/文書"},
         "Tolva/bin/tolva.exe", 2},
        {"the second source altered, the first destination's folder missing", "説明書.txt", {"Tolva/文書"}, nullptr, 2},
        {"the first source altered, the second destination's folder missing", "tolva.exe", {"Tolva/bin"}, nullptr, 14},
        {"the first source altered and its own folder missing", "tolva.exe", {"Tolva/文書"}, nullptr, 2},
        {"the second source altered, the record read-only", "説明書.txt", {"Tolva/bin", "Tolva/文書"}, nullptr, 14,
         true},
        {"the record read-only, the package as built", nullptr, {"Tolva/bin", "Tolva/文書"}, nullptr, 7, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(path("altered"));
        fs::copy(path("package"), path("altered"), fs::copy_options::recursive);
        if (c.altered != nullptr) {
            std::string bytes = *read(std::string("altered/SET/x86/") + c.altered);
            bytes[0] = static_cast<char>(bytes[0] ^ 1);
            write(std::string("altered/SET/x86/") + c.altered, bytes);
        }
        fs::permissions(path("windows/Tolva.ini"), c.recordReadOnly ? fs::perms::owner_read | fs::perms::group_read
                                                                    : fs::perms::owner_read | fs::perms::owner_write);
        fs::remove_all(path("c"));
        for (const std::string& folder : c.folders) fs::create_directories(path("c/" + folder));
        if (c.readOnly != nullptr) {
            write(std::string("c/") + c.readOnly, "former");
            fs::permissions(path(std::string("c/") + c.readOnly), fs::perms::owner_read | fs::perms::group_read);
        }
        const CommandResult checked =
            run({"check", "altered", "windows/Tolva.ini", "--drive", "C=" + path("c").u8string()});
        EXPECT_EQ(checked.exitCode, c.exitCode) << checked.out << checked.err;
    }
}

// A link on the way to a source of a sealed package is a change to it: the
// applier ends with 14 naming the source while it stages the entries, before
// any is copied, unless an entry before it is refused there (2). The package
// folder itself may be reached through a link.
TEST_F(Seal, CheckAnswersASourceReachedThroughALinkWithTheAppliers14) {
    writeSampleRecord();
    fs::create_directories(path("c/Tolva/bin"));
    fs::create_directories(path("c/Tolva/文書"));
    const struct {
        const char* name;
        std::function<void()> link;
        int exitCode;
        const char* named;
    } cases[] = {
        {"the platform folder a link",
         [this] {
             fs::rename(path("altered/SET/x86"), path("elsewhere"));
             fs::create_directory_symlink(path("elsewhere"), path("altered/SET/x86"));
         },
         14, "SET\\x86\\tolva.exe"},
        {"the second source a link",
         [this] {
             fs::rename(path("altered/SET/x86/説明書.txt"), path("elsewhere.txt"));
             fs::create_symlink(path("elsewhere.txt"), path("altered/SET/x86/説明書.txt"));
         },
         14, "SET\\x86\\説明書.txt"},
        {"the second source a link, the first destination read-only",
         [this] {
             fs::rename(path("altered/SET/x86/説明書.txt"), path("elsewhere.txt"));
             fs::create_symlink(path("elsewhere.txt"), path("altered/SET/x86/説明書.txt"));
             write("c/Tolva/bin/tolva.exe", "former");
             fs::permissions(path("c/Tolva/bin/tolva.exe"), fs::perms::owner_read | fs::perms::group_read);
         },
         2, nullptr},
        {"the package folder itself reached through a link",
         [this] {
             fs::rename(path("altered"), path("elsewhere"));
             fs::create_directory_symlink(path("elsewhere"), path("altered"));
         },
         0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(path("altered"));
        fs::remove_all(path("elsewhere"));
        fs::remove(path("elsewhere.txt"));
        if (fs::exists(path("c/Tolva/bin/tolva.exe"))) {
            fs::permissions(path("c/Tolva/bin/tolva.exe"), fs::perms::owner_all);
            fs::remove(path("c/Tolva/bin/tolva.exe"));
        }
        fs::copy(path("package"), path("altered"), fs::copy_options::recursive);
        c.link();
        const CommandResult checked =
            run({"check", "altered", "windows/Tolva.ini", "--drive", "C=" + path("c").u8string()});
        EXPECT_EQ(checked.exitCode, c.exitCode) << checked.out << checked.err;
        if (c.named != nullptr) {
            EXPECT_NE(checked.out.find(std::string(c.named) + " differs"), std::string::npos) << checked.out;
        }
        if (fs::is_symlink(path("altered"))) fs::remove(path("altered"));
    }
}

// The sample's names are Japanese and its languages ja: its seal binds it to
// code page 932, and check answers an English interface (code page 1252)
// with the applier's 15, before the files. ASCII names bind it to nothing:
// every code page reads them alike, and the record keeps its first form.
TEST_F(Seal, BuildBindsJapaneseNamesToCodePage932AndCheckAnswersAForeignCodePageWithTheAppliers15) {
    std::vector<SealEntry> entries;
    std::vector<std::uint32_t> codePages;
    ASSERT_TRUE(parseSealRecord(*read("package/tlvSeal.txt"), &entries, &codePages));
    EXPECT_EQ(codePages, std::vector<std::uint32_t>{932});
    writeSampleRecord();
    EXPECT_EQ(run({"check", "package", "windows/Tolva.ini", "--language", "ja"}).exitCode, 0);
    const CommandResult english = run({"check", "package", "windows/Tolva.ini", "--language", "en"});
    EXPECT_EQ(english.exitCode, 15) << english.out;
    EXPECT_NE(english.out.find("Seal          intact, built for code page 932 only; under code page 1252 the applier "
                               "changes nothing"),
              std::string::npos)
        << english.out;
    EXPECT_NE(english.out.find("\nExit code 15: the package was built for Windows of another code page (language)\n"),
              std::string::npos)
        << english.out;
    const CommandResult json = run({"check", "package", "windows/Tolva.ini", "--language", "en", "--json"});
    EXPECT_EQ(readJson(json.out, "d['exitCode']"), "15") << json.out;
    // The seal is judged first: altered, it is 14 under any code page.
    write("package/tlvIni.ini", *read("package/tlvIni.ini") + "\r\n");
    EXPECT_EQ(run({"check", "package", "windows/Tolva.ini", "--language", "en"}).exitCode, 14);

    std::string manifest = replaceLine(sampleManifest(), sample_line::FILE2,
                                       "file = 0, payload/説明書.txt, readme.txt, doc\\readme.txt");
    writeSamplePackageSources(manifest);
    ASSERT_EQ(run({"build", "manifest.ini", "ascii"}).exitCode, 0);
    const std::string record = *read("ascii/tlvSeal.txt");
    EXPECT_EQ(record.substr(0, 22), "TOLVA PACKAGE SEAL 1\r\n");
    EXPECT_EQ(run({"check", "ascii", "windows/Tolva.ini", "--language", "en"}).exitCode, 0);
}

TEST_F(Seal, ShowSaysWhetherAPackageIsSealed) {
    const CommandResult shown = run({"show", "package"});
    EXPECT_NE(shown.out.find("(package sealed: 3 file(s) in tlvSeal.txt, all as built)"), std::string::npos)
        << shown.out;
    EXPECT_EQ(readJson(run({"show", "package", "--json"}).out, "d['sealed']"), "true");
    write("loose/tlvpatch.exe", applierStandIn());
    write("loose/tlvIni.ini", *read("package/tlvIni.ini"));
    EXPECT_NE(run({"show", "loose"}).out.find("(package not sealed"), std::string::npos);
}

}  // namespace
}  // namespace tools_test

// The seal record's text: what build writes the applier reads back, the same
// package always gives the same record, and anything else is no record.
#include <gtest/gtest.h>

#include <cstring>

#include "package/seal/seal_record.h"

namespace {

SealEntry entry(const std::string& name, std::uint64_t size, unsigned char fill) {
    SealEntry result;
    result.name = name;
    result.size = size;
    std::memset(result.digest, fill, sizeof result.digest);
    return result;
}

const std::string HEX_AB(64, 'a');

}  // namespace

TEST(SealRecordTest, ReadsBackWhatItWritesSortedByName) {
    const std::vector<SealEntry> written = {entry("tlvIni.ini", 812, 0x11), entry("SET\\x86\\b c.dll", 0, 0xAB),
                                            entry("SET\\x64\\a.exe", 12345678901ULL, 0xFF)};
    const std::string text = formatSealRecord(written);
    EXPECT_EQ(text.substr(0, 22), "TOLVA PACKAGE SEAL 1\r\n");
    EXPECT_EQ(formatSealRecord({written[2], written[0], written[1]}), text);

    std::vector<SealEntry> read;
    ASSERT_TRUE(parseSealRecord(text, &read));
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].name, "SET\\x64\\a.exe");
    EXPECT_EQ(read[0].size, 12345678901ULL);
    EXPECT_EQ(read[1].name, "SET\\x86\\b c.dll");  // blanks belong to the name
    EXPECT_EQ(read[2].name, "tlvIni.ini");
    EXPECT_TRUE(sameDigest(read[2].digest, written[0].digest));
}

TEST(SealRecordTest, RefusesWhatIsNoRecord) {
    const std::string line = HEX_AB + " 12 tlvIni.ini\r\n";
    const struct {
        const char* why;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"another first line", "TOLVA PACKAGE SEAL 2\r\n" + line},
        {"a line without CR LF", "TOLVA PACKAGE SEAL 1\r\n" + HEX_AB + " 12 tlvIni.ini"},
        {"bare LF", "TOLVA PACKAGE SEAL 1\n" + line},
        {"upper-case hex", "TOLVA PACKAGE SEAL 1\r\n" + std::string(64, 'A') + " 12 tlvIni.ini\r\n"},
        {"short digest", "TOLVA PACKAGE SEAL 1\r\n" + std::string(63, 'a') + " 12 tlvIni.ini\r\n"},
        {"no size", "TOLVA PACKAGE SEAL 1\r\n" + HEX_AB + "  tlvIni.ini\r\n"},
        {"signed size", "TOLVA PACKAGE SEAL 1\r\n" + HEX_AB + " -12 tlvIni.ini\r\n"},
        {"no name", "TOLVA PACKAGE SEAL 1\r\n" + HEX_AB + " 12 \r\n"},
        {"a blank line", "TOLVA PACKAGE SEAL 1\r\n\r\n" + line},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<SealEntry> read;
        EXPECT_FALSE(parseSealRecord(c.text, &read));
    }
    std::vector<SealEntry> read;
    EXPECT_TRUE(parseSealRecord("TOLVA PACKAGE SEAL 1\r\n" + line, &read));
}

TEST(SealRecordTest, FindsNamesWithoutAsciiCase) {
    const std::vector<SealEntry> entries = {entry("SET\\x86\\Bin\\a.dll", 1, 1), entry("tlvIni.ini", 2, 2)};
    ASSERT_NE(findSealEntry(entries, "set\\X86\\bin\\A.DLL"), nullptr);
    EXPECT_EQ(findSealEntry(entries, "set\\X86\\bin\\A.DLL")->size, 1u);
    EXPECT_EQ(findSealEntry(entries, "SET\\x86\\bin\\a.dl"), nullptr);
    EXPECT_EQ(findSealEntry(entries, "SET\\x64\\bin\\a.dll"), nullptr);
}

// Names compare by whole characters of code page 932: the trail byte of ヂ
// (0x83 0x61) is no 'a' to be folded onto ア (0x83 0x41), so a package that
// holds both finds each its own line.
TEST(SealRecordTest, DoubleByteNamesAreNotFoldedByTheirTrailBytes) {
    const std::string a = "SET\\x86\\\x83\x41.dll";   // ア.dll
    const std::string di = "SET\\x86\\\x83\x61.dll";  // ヂ.dll
    std::vector<SealEntry> entries;
    parseSealRecord(formatSealRecord({entry(a, 1, 1), entry(di, 2, 2)}), &entries);
    ASSERT_NE(findSealEntry(entries, a.c_str()), nullptr);
    EXPECT_EQ(findSealEntry(entries, a.c_str())->size, 1u);
    ASSERT_NE(findSealEntry(entries, di.c_str()), nullptr);
    EXPECT_EQ(findSealEntry(entries, di.c_str())->size, 2u);
    // Letters before them still compare without case.
    ASSERT_NE(findSealEntry(entries, "set\\X86\\\x83\x61.DLL"), nullptr);
    EXPECT_EQ(findSealEntry(entries, "set\\X86\\\x83\x61.DLL")->size, 2u);
}

// The second form binds a package to code pages; the first, which build still
// writes for a package bound to none, reads as bound to none.
TEST(SealRecordTest, CodePagesReadBackAndARecordWithoutThemBindsNothing) {
    const std::vector<SealEntry> written = {entry("tlvIni.ini", 812, 0x11)};
    const std::string bound = formatSealRecord(written, {932, 1252});
    EXPECT_EQ(bound.substr(0, 43), "TOLVA PACKAGE SEAL 2\r\nCODE PAGES 932 1252\r\n");
    std::vector<SealEntry> read;
    std::vector<std::uint32_t> codePages;
    ASSERT_TRUE(parseSealRecord(bound, &read, &codePages));
    EXPECT_EQ(codePages, (std::vector<std::uint32_t>{932, 1252}));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].name, "tlvIni.ini");

    const std::string unbound = formatSealRecord(written);
    EXPECT_EQ(unbound.substr(0, 22), "TOLVA PACKAGE SEAL 1\r\n");
    codePages = {932};
    ASSERT_TRUE(parseSealRecord(unbound, &read, &codePages));
    EXPECT_TRUE(codePages.empty());
    EXPECT_EQ(formatSealRecord(written, {}), unbound);
}

TEST(SealRecordTest, RefusesCodePagesThatAreNotWellFormed) {
    const std::string line = HEX_AB + " 12 tlvIni.ini\r\n";
    const std::string first = "TOLVA PACKAGE SEAL 2\r\n";
    const struct {
        const char* why;
        std::string text;
    } cases[] = {
        {"no code pages line", first + line},
        {"no code page", first + "CODE PAGES \r\n" + line},
        {"two blanks", first + "CODE PAGES 932  1252\r\n" + line},
        {"a trailing blank", first + "CODE PAGES 932 \r\n" + line},
        {"a comma", first + "CODE PAGES 932,1252\r\n" + line},
        {"zero", first + "CODE PAGES 0\r\n" + line},
        {"past 65535", first + "CODE PAGES 65536\r\n" + line},
        {"six digits", first + "CODE PAGES 100932\r\n" + line},
        {"lower case", first + "code pages 932\r\n" + line},
        {"code pages in the first form", "TOLVA PACKAGE SEAL 1\r\nCODE PAGES 932\r\n" + line},
        {"the header alone", first},
        {"a later form", "TOLVA PACKAGE SEAL 3\r\nCODE PAGES 932\r\n" + line},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<SealEntry> read;
        std::vector<std::uint32_t> codePages;
        EXPECT_FALSE(parseSealRecord(c.text, &read, &codePages));
    }
    std::vector<SealEntry> read;
    std::vector<std::uint32_t> codePages;
    EXPECT_TRUE(parseSealRecord(first + "CODE PAGES 65535\r\n" + line, &read, &codePages));
    EXPECT_EQ(codePages, std::vector<std::uint32_t>{65535});
    EXPECT_TRUE(parseSealRecord(first + "CODE PAGES 932\r\n", &read, &codePages));  // no entry: as the first form allows
}

TEST(SealRecordTest, APackageRunsUnderTheCodePagesItNamesOrAnyWhenItNamesNone) {
    EXPECT_TRUE(runsUnderCodePage({}, 1251));
    EXPECT_TRUE(runsUnderCodePage({932}, 932));
    EXPECT_FALSE(runsUnderCodePage({932}, 1252));
    EXPECT_TRUE(runsUnderCodePage({932, 1252}, 1252));
    EXPECT_FALSE(runsUnderCodePage({932, 1252}, 1251));
}

// The string tables of the tlvpatch.exe under test, read from the file: every
// message of both languages is, byte for byte, the text the boxes must show,
// and the tables hold no other string.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/e2e/harness/applier_test.h"
#include "tests/e2e/harness/e2e_setup.h"
#include "tests/e2e/harness/expected_messages.h"
#include "tests/e2e/harness/string_table.h"

namespace e2e {
namespace {

class StringTable : public ::testing::TestWithParam<UiLanguage> {};

TEST_P(StringTable, HoldsEveryMessageByteForByteAndNothingElse) {
    const UiLanguage& language = GetParam();
    const std::filesystem::path applier = e2eSetup().binDir / APPLIER_PROGRAM;
    if (!std::filesystem::is_regular_file(applier)) SKIP_OR_FAIL_E2E("no " << applier << " (set TOLVA_E2E_BIN_DIR)");
    const std::map<int, std::string> table = readStringTable(applier, language.japanese ? 0x0411 : 0x0009);

    std::map<int, std::string> expected;
    for (int id : messageIds()) expected[id] = messageTemplate(language, id);
    std::map<int, std::string> held;
    // English texts are ASCII; the Japanese ones are compared in code page 932.
    for (const auto& [id, text] : table) held[id] = inCodePage(language, text);
    EXPECT_EQ(held, expected);
}

INSTANTIATE_TEST_SUITE_P(Languages, StringTable, ::testing::Values(JAPANESE, ENGLISH_US),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e

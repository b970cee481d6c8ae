// The string tables of the tlvpatch.exe under test, read from the file: every
// message of both languages is, byte for byte, the text the boxes must show,
// and the tables hold no other string.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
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

    std::set<int> ids;
    for (int id : messageIds()) {
        ids.insert(id);
        const auto held = table.find(id);
        if (held == table.end()) {
            ADD_FAILURE() << "message " << id << " is missing";
            continue;
        }
        // English texts are ASCII; the Japanese ones are compared in code page 932.
        EXPECT_EQ(inCodePage(language, held->second), messageTemplate(language, id)) << "message " << id;
    }
    for (const auto& [id, text] : table) EXPECT_EQ(ids.count(id), 1u) << "an unknown string " << id << ": " << text;
}

INSTANTIATE_TEST_SUITE_P(Languages, StringTable, ::testing::Values(JAPANESE, ENGLISH_US),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e

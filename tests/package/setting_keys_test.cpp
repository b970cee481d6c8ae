// The keys table against the fields the loaders read its keys into: a field
// narrower or wider than its key's width would read another value than the
// table (and tlvkit) say.
#include "package/setting_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

TEST(SettingKeysTest, EachTextKeyIsAsWideAsItsField) {
    const PatchContext context{};
    const struct {
        const keys::SettingKey& key;
        std::size_t fieldSize;
    } cases[] = {
        {keys::description::TARGET, sizeof context.target},
        {keys::description::MODULE_NM, sizeof context.moduleName},
        {keys::description::TITLE_NM, sizeof context.title},
        {keys::description::MODULE_NM_E, sizeof context.moduleName},
        {keys::description::TITLE_NM_E, sizeof context.title},
        {keys::description::VERSION, sizeof context.version},
        {keys::description::VERSION_DISP, sizeof context.versionDisp},
        {keys::record::VERSION, sizeof context.installedVersion},
        {keys::record::PLATFORM, sizeof context.platform},
        {keys::record::VORN_INST, sizeof context.editionMarker},
        {keys::record::DIR, sizeof context.installDir},
        {keys::description::FILE, sizeof FileEntry{}.destPath},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key.section) + " " + c.key.name);
        EXPECT_EQ(c.key.width, c.fieldSize);
    }
}

// Tools list the keys in this order: the patch description's, then the record's.
TEST(SettingKeysTest, EveryKeyIsListedOnceUnderItsSectionTheDescriptionsFirst) {
    std::set<std::string> seen;
    bool recordSeen = false;
    for (const keys::SettingKey* key : keys::ALL) {
        const std::string section = key->section;
        EXPECT_TRUE(section == keys::DESCRIPTION_SECTION || section == keys::RECORD_SECTION) << key->name;
        EXPECT_TRUE(seen.insert(section + "/" + key->name).second) << key->name;
        EXPECT_GT(key->width, 1u) << key->name;
        if (section == keys::RECORD_SECTION) recordSeen = true;
        EXPECT_FALSE(recordSeen && section == keys::DESCRIPTION_SECTION) << key->name;
    }
}

// Every field of a list line can be read whole from a line of its key's
// width, and each list is the one its lines' kind finds (show and the loader
// look lists up by kind).
TEST(SettingKeysTest, AListLinesFieldsFitTheirEntryFields) {
    for (const keys::ListKey* list : {&keys::FILE_LIST, &keys::REGISTRY_LIST}) {
        SCOPED_TRACE(list->line->name);
        for (std::size_t i = 0; i < list->fields; ++i) {
            EXPECT_GT(list->fieldWidths[i], 1u);
            EXPECT_LE(list->fieldWidths[i], list->line->width);
        }
        EXPECT_EQ(&keys::listOf(list->line->kind), list);
    }
}

}  // namespace

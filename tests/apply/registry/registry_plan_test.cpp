// The registry stage's decision for one entry, from the entry alone.
#include "apply/registry/registry_plan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "package/bounded_text.h"

namespace {

RegistryEntry entryOf(const char* action, const char* rootName) {
    RegistryEntry entry{};
    copyText(entry.action, action);
    copyText(entry.rootName, rootName);
    copyText(entry.subKey, "SOFTWARE\\Tolva");
    copyText(entry.valueName, "Command");
    return entry;
}

TEST(RegistryPlanTest, AcceptsTheFourRootsWhole) {
    using platform::RegistryRoot;
    const struct {
        const char* action;
        const char* root;
        RegistryStep step;
        RegistryRoot expectedRoot;
    } cases[] = {
        {"0", "HKEY_CLASSES_ROOT", RegistryStep::Quote, RegistryRoot::ClassesRoot},
        {"0", "HKEY_CURRENT_USER", RegistryStep::Quote, RegistryRoot::CurrentUser},
        {"0", "HKEY_LOCAL_MACHINE", RegistryStep::Quote, RegistryRoot::LocalMachine},
        {"0", "HKEY_USERS", RegistryStep::Quote, RegistryRoot::Users},
        {"", "HKEY_USERS", RegistryStep::Quote, RegistryRoot::Users},  // an unreadable action reads as 0
        {"0", "hkey_users", RegistryStep::UnknownRoot, {}},
        {"0", "HKLM", RegistryStep::UnknownRoot, {}},
        {"0", "HKEY_LOCAL_MACHINE ", RegistryStep::UnknownRoot, {}},
        {"0", "", RegistryStep::UnknownRoot, {}},
        {"1", "HKEY_LOCAL_MACHINE", RegistryStep::Skip, {}},
        {"1", "nonsense", RegistryStep::Skip, {}},  // skipped entries are never refused
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.root);
        const RegistryPlan plan = planRegistryEntry(entryOf(c.action, c.root));
        EXPECT_EQ(plan.step, c.step);
        if (c.step == RegistryStep::Quote) {
            EXPECT_EQ(plan.root, c.expectedRoot);
            EXPECT_STREQ(registryRootName(plan.root), c.root);
        }
    }
}

TEST(RegistryPlanTest, ARootFieldWithoutItsNulNamesNoRoot) {
    RegistryEntry entry = entryOf("0", "HKEY_USERS");
    std::memset(entry.rootName, 'H', sizeof entry.rootName);
    EXPECT_EQ(planRegistryEntry(entry).step, RegistryStep::UnknownRoot);
}

TEST(RegistryPlanTest, NamesTheValueAsRootKeyAndNameCutToFit) {
    const RegistryEntry entry = entryOf("0", "HKEY_LOCAL_MACHINE");
    char name[64];
    nameRegistryValue(entry, name, sizeof name);
    EXPECT_STREQ(name, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tolva\\Command");
    char shortName[20];
    nameRegistryValue(entry, shortName, sizeof shortName);
    EXPECT_STREQ(shortName, "HKEY_LOCAL_MACHINE\\");
}

}  // namespace

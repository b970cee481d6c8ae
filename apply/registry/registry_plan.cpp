#include "apply/registry/registry_plan.h"

#include <cstring>

#include "package/bounded_text.h"
#include "package/number_text.h"

const char* registryRootName(platform::RegistryRoot root) {
    for (const RegistryRootName& candidate : REGISTRY_ROOTS) {
        if (candidate.root == root) return candidate.name;
    }
    return "";
}

RegistryPlan planRegistryEntry(const RegistryEntry& entry) {
    if (readNumber(entry.action) != 0) return {RegistryStep::Skip, {}};
    // A root field without its NUL names no root.
    if (strnlen(entry.rootName, sizeof entry.rootName) < sizeof entry.rootName) {
        for (const RegistryRootName& candidate : REGISTRY_ROOTS) {
            if (std::strcmp(entry.rootName, candidate.name) == 0) return {RegistryStep::Quote, candidate.root};
        }
    }
    return {RegistryStep::UnknownRoot, {}};
}

void nameRegistryValue(const RegistryEntry& entry, char* name, std::size_t size) {
    copyText(name, size, entry.rootName);
    appendText(name, size, "\\");
    appendText(name, size, entry.subKey);
    appendText(name, size, "\\");
    appendText(name, size, entry.valueName);
}

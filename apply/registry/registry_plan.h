// What the registry stage does with one entry of the patch description,
// decided from the entry alone: the root names it accepts, whether the entry
// is quoted, skipped or refused, and how a failed value is named. The stage
// and tlvkit call these same functions.
#pragma once

#include <cstddef>

#include "platform/platform.h"
#include "package/patch_context.h"

struct RegistryRootName {
    const char* name;  // as the entry must give it: whole, in capitals
    platform::RegistryRoot root;
};

inline constexpr RegistryRootName REGISTRY_ROOTS[] = {
    {"HKEY_CLASSES_ROOT", platform::RegistryRoot::ClassesRoot},
    {"HKEY_CURRENT_USER", platform::RegistryRoot::CurrentUser},
    {"HKEY_LOCAL_MACHINE", platform::RegistryRoot::LocalMachine},
    {"HKEY_USERS", platform::RegistryRoot::Users},
};

// The name of a root, as REGISTRY_ROOTS gives it.
const char* registryRootName(platform::RegistryRoot root);

enum class RegistryStep {
    Skip,        // an action other than 0: the entry is not touched
    Quote,       // the value is quoted under `root`
    UnknownRoot  // refused: the root is not one of REGISTRY_ROOTS
};

struct RegistryPlan {
    RegistryStep step;
    platform::RegistryRoot root;  // when step is Quote
};

RegistryPlan planRegistryEntry(const RegistryEntry& entry);

// root\subKey\valueName into `name` (`size` bytes), cut to fit: how the
// failure message names the value.
void nameRegistryValue(const RegistryEntry& entry, char* name, std::size_t size);

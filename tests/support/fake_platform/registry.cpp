// Registry keys and values (the 32-bit view), named "<root>\<subKey>" and
// compared without ASCII case.
#include "tests/support/fake_platform/state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "apply/registry/registry_plan.h"

using namespace fake::internal;

namespace fake::internal {

std::string registryKeyName(std::string rootAndSubKey) {
    while (!rootAndSubKey.empty() && rootAndSubKey.back() == '\\') rootAndSubKey.pop_back();
    return folded(rootAndSubKey);
}

}  // namespace fake::internal

namespace {

// A key exists when it was made, or when a key below it was: Windows has no
// key without its parents.
bool registryKeyExists(const std::string& foldedName) {
    const std::map<std::string, fake::RegistryKeyState>& registry = live().registry;
    if (registry.count(foldedName) != 0) return true;
    const std::string below = foldedName + "\\";
    const auto next = registry.lower_bound(below);
    return next != registry.end() && next->first.compare(0, below.size(), below) == 0;
}

std::string fullKeyName(platform::RegistryRoot root, const char* subKey) {
    std::string name = registryRootName(root);
    if (subKey != nullptr && *subKey != '\0') name += std::string("\\") + subKey;
    return name;
}

bool refused(const std::string& foldedName, fake::RegistryAccess access) {
    return ask(&fake::FaultLayer::registry, foldedName, access).fails;
}

platform::RegistryKey openHandle(const std::string& name, const std::string& foldedName) {
    auto key = std::make_unique<OpenKey>(OpenKey{name, foldedName});
    platform::RegistryKey handle = key.get();
    live().openKeys[handle] = std::move(key);
    return handle;
}

OpenKey* openKey(platform::RegistryKey key, const char* operation) {
    const auto found = live().openKeys.find(key);
    if (found == live().openKeys.end()) {
        ADD_FAILURE() << operation << " on a registry key that is not open";
        return nullptr;
    }
    return found->second.get();
}

// Value names compare without case, as the registry's do.
std::map<std::string, fake::RegistryValue>::iterator findValue(fake::RegistryKeyState& key, const std::string& name) {
    for (auto value = key.values.begin(); value != key.values.end(); ++value) {
        if (sameName(value->first, name)) return value;
    }
    return key.values.end();
}

}  // namespace

namespace platform {

RegistryKey openRegistryKey(RegistryRoot root, const char* subKey) {
    const std::string name = fullKeyName(root, subKey);
    record(fake::CallKind::RegistryOpen, name);
    const std::string foldedName = registryKeyName(name);
    if (refused(foldedName, fake::RegistryAccess::Open) || !registryKeyExists(foldedName)) return nullptr;
    return openHandle(name, foldedName);
}

// A key that is missing is made; one that a layer denies is neither made nor
// opened, as RegCreateKeyExA fails on it.
RegistryKey createRegistryKey(RegistryRoot root, const char* subKey) {
    const std::string name = fullKeyName(root, subKey);
    record(fake::CallKind::RegistryCreate, name);
    const std::string foldedName = registryKeyName(name);
    if (refused(foldedName, fake::RegistryAccess::Create)) return nullptr;
    live().registry[foldedName];
    return openHandle(name, foldedName);
}

bool queryRegistryValue(RegistryKey key, const char* valueName, std::uint32_t* type, unsigned char* data,
                        std::uint32_t* size) {
    record(fake::CallKind::RegistryQuery, orEmpty(valueName));
    OpenKey* open = openKey(key, "queryRegistryValue");
    if (open == nullptr || size == nullptr) return false;
    fake::RegistryKeyState& state = live().registry[open->folded];
    const auto value = findValue(state, orEmpty(valueName));
    if (value == state.values.end()) return false;
    const std::string& bytes = value->second.bytes;
    // Without a buffer the call only tells the size, as RegQueryValueExA does;
    // a buffer too small fails (ERROR_MORE_DATA) and leaves *size alone.
    if (data != nullptr) {
        if (bytes.size() > *size) return false;
        std::memcpy(data, bytes.data(), bytes.size());
    }
    if (type != nullptr) *type = value->second.type;
    *size = static_cast<std::uint32_t>(bytes.size());
    return true;
}

bool setRegistryValue(RegistryKey key, const char* valueName, std::uint32_t type, const unsigned char* data,
                      std::uint32_t size) {
    record(fake::CallKind::RegistrySet, orEmpty(valueName), type);
    OpenKey* open = openKey(key, "setRegistryValue");
    if (open == nullptr || (data == nullptr && size != 0)) return false;
    if (refused(open->folded, fake::RegistryAccess::SetValue)) return false;
    fake::RegistryKeyState& state = live().registry[open->folded];
    const std::string bytes = size != 0 ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
    const auto value = findValue(state, orEmpty(valueName));
    if (value != state.values.end()) {
        value->second = {type, bytes};
    } else {
        state.values[orEmpty(valueName)] = {type, bytes};
    }
    return true;
}

void closeRegistryKey(RegistryKey key) {
    if (key == nullptr) return;
    OpenKey* open = openKey(key, "closeRegistryKey");
    if (open == nullptr) return;
    record(fake::CallKind::RegistryClose, open->name);
    live().openKeys.erase(key);
}

}  // namespace platform

namespace fake {

RegistryKeyState& registryKey(const std::string& rootAndSubKey) {
    return live().registry[registryKeyName(rootAndSubKey)];
}

bool hasRegistryKey(const std::string& rootAndSubKey) { return registryKeyExists(registryKeyName(rootAndSubKey)); }

int openRegistryKeyCount() { return static_cast<int>(live().openKeys.size()); }

}  // namespace fake

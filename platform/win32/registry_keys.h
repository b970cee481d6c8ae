// How the applier opens a registry key, shared by the applier's Windows layer
// and the Windows tlvkit that predicts it: a root of the table, and only the
// rights the quoting stage uses.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/platform.h"

namespace registry_keys {

// The shipped program is 32-bit and so sees the 32-bit view; asking for it
// explicitly makes a 64-bit build see the same keys. Reading and setting
// values is all the stage does: no right to delete the key, change its
// security or make sub-keys.
constexpr REGSAM ACCESS = KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_WOW64_32KEY;

inline HKEY rootKey(platform::RegistryRoot root) {
    switch (root) {
        case platform::RegistryRoot::ClassesRoot: return HKEY_CLASSES_ROOT;
        case platform::RegistryRoot::CurrentUser: return HKEY_CURRENT_USER;
        case platform::RegistryRoot::LocalMachine: return HKEY_LOCAL_MACHINE;
        case platform::RegistryRoot::Users: return HKEY_USERS;
    }
    return nullptr;
}

// Opens `subKey` below `root` as the applier does; nullptr on failure.
inline HKEY openKey(platform::RegistryRoot root, const char* subKey) {
    const HKEY parent = rootKey(root);
    HKEY key = nullptr;
    if (parent == nullptr || RegOpenKeyExA(parent, subKey, 0, ACCESS, &key) != ERROR_SUCCESS) return nullptr;
    return key;
}

// Opens `subKey` to set values, making it first where it is missing: the
// right to set values and nothing more, in the same 32-bit view, so that
// what the applier writes lands beside what it reads. nullptr on failure.
inline HKEY createKey(platform::RegistryRoot root, const char* subKey) {
    const HKEY parent = rootKey(root);
    HKEY key = nullptr;
    if (parent == nullptr || RegCreateKeyExA(parent, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key,
                                             nullptr) != ERROR_SUCCESS) {
        return nullptr;
    }
    return key;
}

// Reads a value as RegQueryValueExA does; `*size` holds the capacity on entry
// and the number of bytes read on return.
inline bool queryValue(HKEY key, const char* valueName, std::uint32_t* type, unsigned char* data,
                       std::uint32_t* size) {
    DWORD valueType = 0;
    DWORD byteCount = *size;
    if (RegQueryValueExA(key, valueName, nullptr, &valueType, data, &byteCount) != ERROR_SUCCESS) return false;
    if (type != nullptr) *type = valueType;
    *size = byteCount;
    return true;
}

}  // namespace registry_keys

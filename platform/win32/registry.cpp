#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/registry_keys.h"

namespace {

HKEY toWin32(platform::RegistryKey key) { return static_cast<HKEY>(key); }

}  // namespace

namespace platform {

RegistryKey openRegistryKey(RegistryRoot root, const char* subKey) { return registry_keys::openKey(root, subKey); }

RegistryKey createRegistryKey(RegistryRoot root, const char* subKey) { return registry_keys::createKey(root, subKey); }

bool queryRegistryValue(RegistryKey key, const char* valueName, std::uint32_t* type,
                        unsigned char* data, std::uint32_t* size) {
    return registry_keys::queryValue(toWin32(key), valueName, type, data, size);
}

bool setRegistryValue(RegistryKey key, const char* valueName, std::uint32_t type,
                      const unsigned char* data, std::uint32_t size) {
    return RegSetValueExA(toWin32(key), valueName, 0, type, data, size) == ERROR_SUCCESS;
}

void closeRegistryKey(RegistryKey key) {
    if (key != nullptr) RegCloseKey(toWin32(key));
}

}  // namespace platform

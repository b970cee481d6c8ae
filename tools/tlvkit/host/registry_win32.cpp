// This Windows machine's registry, through the ANSI calls the applier makes
// and with the access it asks for, so that a dry run on the machine itself
// meets the same missing values and refusals. A write while the machine
// writes nothing is not made.
#include <windows.h>

#include "tools/tlvkit/host/host_machine.h"
#include "platform/platform.h"
#include "platform/win32/registry_keys.h"

namespace {

HKEY toWin32(platform::RegistryKey key) { return static_cast<HKEY>(key); }

}  // namespace

namespace host {

bool readsRegistry() { return true; }

}  // namespace host

namespace platform {

RegistryKey openRegistryKey(RegistryRoot root, const char* subKey) { return registry_keys::openKey(root, subKey); }

// A dry run makes no key: it opens one that is there, and fails where the
// key would have to be made.
RegistryKey createRegistryKey(RegistryRoot root, const char* subKey) {
    if (host::machine().writesNothing) return registry_keys::openKey(root, subKey);
    return registry_keys::createKey(root, subKey);
}

bool queryRegistryValue(RegistryKey key, const char* valueName, std::uint32_t* type, unsigned char* data,
                        std::uint32_t* size) {
    return registry_keys::queryValue(toWin32(key), valueName, type, data, size);
}

bool setRegistryValue(RegistryKey key, const char* valueName, std::uint32_t type, const unsigned char* data,
                      std::uint32_t size) {
    if (host::machine().writesNothing) return true;
    return RegSetValueExA(toWin32(key), valueName, 0, type, data, size) == ERROR_SUCCESS;
}

void closeRegistryKey(RegistryKey key) { RegCloseKey(toWin32(key)); }

}  // namespace platform

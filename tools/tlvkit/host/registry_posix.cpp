// No registry on a POSIX host: no key opens.
#include "tools/tlvkit/host/host_machine.h"
#include "platform/platform.h"

namespace host {

bool readsRegistry() { return false; }

}  // namespace host

namespace platform {

RegistryKey openRegistryKey(RegistryRoot /*root*/, const char* /*subKey*/) { return nullptr; }

RegistryKey createRegistryKey(RegistryRoot /*root*/, const char* /*subKey*/) { return nullptr; }

bool queryRegistryValue(RegistryKey /*key*/, const char* /*valueName*/, std::uint32_t* /*type*/,
                        unsigned char* /*data*/, std::uint32_t* /*size*/) {
    return false;
}

bool setRegistryValue(RegistryKey /*key*/, const char* /*valueName*/, std::uint32_t /*type*/,
                      const unsigned char* /*data*/, std::uint32_t /*size*/) {
    return false;
}

void closeRegistryKey(RegistryKey /*key*/) {}

}  // namespace platform

// Registry values of a prefix (the shared one unless told), set and read with
// Wine's reg.exe in the 32-bit view (/reg:32), the view that the applier
// works in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tests/e2e/harness/wine_prefix.h"

namespace e2e {

// Creates the key when needed and sets a REG_SZ value. `key` is a full path
// such as "HKEY_LOCAL_MACHINE\Software\Vendor".
void setRegistryString(const std::string& key, const std::string& valueName, const std::string& data);
// The data of a REG_SZ value; nothing when the key or the value is missing.
std::optional<std::string> registryString(const std::string& key, const std::string& valueName);
// The number of a REG_DWORD value; nothing when the key or the value is missing.
std::optional<std::uint32_t> registryNumber(const std::string& key, const std::string& valueName);
// Removes the key with all below it; a missing key is no failure.
void removeRegistryKey(const std::string& key);
// Imports a .reg file (REGEDIT4) of the prefix, given as a Windows path, in
// one run of reg.exe: many keys at the cost of one program.
void importRegistry(const WinePrefix& prefix, const std::string& regFile);

}  // namespace e2e

// The faults of the rest of the machine: folders that cannot be held or
// made, registry keys that refuse access, no hash provider, no mutex.
#include "tests/support/fake_platform/faults/fault_layers.h"

#include <memory>

#include "tests/support/fake_platform/state.h"

using namespace fake::internal;

namespace fake::faults {

FolderHoldFails::FolderHoldFails(const std::string& windowsFolder) : key_(requireKey(windowsFolder)) {}

Verdict FolderHoldFails::folderHold(const std::string& key) {
    return key == key_ ? failWith(WindowsError::AccessDenied) : GO_ON;
}

FolderCreationFails::FolderCreationFails(const std::string& windowsFolder) : key_(requireKey(windowsFolder)) {}

Verdict FolderCreationFails::folderCreation(const std::string& key) {
    return key == key_ ? failWith(WindowsError::AccessDenied) : GO_ON;
}

RegistryDenied::RegistryDenied(const std::string& rootAndSubKey, Denied denied)
    : foldedKey_(registryKeyName(rootAndSubKey)), denied_(denied) {}

Verdict RegistryDenied::registry(const std::string& foldedKey, RegistryAccess access) {
    if (foldedKey != foldedKey_) return GO_ON;
    const bool refused = denied_ == Denied::Access ? access != RegistryAccess::SetValue
                                                   : access == RegistryAccess::SetValue;
    return refused ? failWith(WindowsError::AccessDenied) : GO_ON;
}

Verdict HashingFails::hashing() { return failWith(WindowsError::NotSupported); }

Verdict MutexCreationFails::mutexCreation() { return failWith(WindowsError::AccessDenied); }

}  // namespace fake::faults

namespace fake {

void failFolderHold(const std::string& windowsFolder) {
    stackFault(std::make_unique<faults::FolderHoldFails>(windowsFolder));
}

void failFolderCreation(const std::string& windowsFolder) {
    stackFault(std::make_unique<faults::FolderCreationFails>(windowsFolder));
}

void denyRegistryAccess(const std::string& rootAndSubKey) {
    registryKey(rootAndSubKey);  // a key's rights belong to a key that is there
    stackFault(std::make_unique<faults::RegistryDenied>(rootAndSubKey, faults::RegistryDenied::Denied::Access));
}

void denyRegistryWrite(const std::string& rootAndSubKey) {
    registryKey(rootAndSubKey);
    stackFault(std::make_unique<faults::RegistryDenied>(rootAndSubKey, faults::RegistryDenied::Denied::Write));
}

void failHashing() { stackFault(std::make_unique<faults::HashingFails>()); }

void failMutexCreation() { stackFault(std::make_unique<faults::MutexCreationFails>()); }

}  // namespace fake

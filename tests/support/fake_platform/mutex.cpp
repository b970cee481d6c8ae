// The named mutex that keeps a second copy of the applier out.
#include "tests/support/fake_platform/state.h"

using namespace fake::internal;

namespace platform {

MutexResult acquireNamedMutex(const char* name) {
    State& state = live();
    state.mutexName = orEmpty(name);
    if (ask(&fake::FaultLayer::mutexCreation).fails) return MutexResult::Failed;
    // A second creation in the same process finds the name taken, as it
    // does on Windows.
    if (state.mutexHeldElsewhere || state.mutexOwned) return MutexResult::HeldElsewhere;
    state.mutexOwned = true;
    return MutexResult::Acquired;
}

MutexResult acquireAdministratorsMutex(const char* namespaceName, const char* name) {
    State& state = live();
    state.administratorsMutexName = orEmpty(namespaceName) + "\\" + orEmpty(name);
    return state.administratorsMutex;
}

MutexResult lockAdministratorsFile(const char* fileName) {
    State& state = live();
    state.administratorsLockFileName = orEmpty(fileName);
    return state.administratorsLockFile;
}

}  // namespace platform

namespace fake {

void holdMutexElsewhere(bool held) { live().mutexHeldElsewhere = held; }

bool mutexAcquired() { return live().mutexOwned; }

const std::string& mutexName() { return live().mutexName; }

void holdAdministratorsMutexElsewhere(bool held) {
    live().administratorsMutex = held ? platform::MutexResult::HeldElsewhere : platform::MutexResult::Acquired;
}

void setAdministratorsMutex(platform::MutexResult result) { live().administratorsMutex = result; }

const std::string& administratorsMutexName() { return live().administratorsMutexName; }

void setAdministratorsLockFile(platform::MutexResult result) { live().administratorsLockFile = result; }

const std::string& administratorsLockFileName() { return live().administratorsLockFileName; }

}  // namespace fake

#include "app/run_guard.h"

#include "platform/platform.h"

namespace {

// Shared by every package of the product line, whatever product it targets.
constexpr char SINGLE_INSTANCE_MUTEX[] = "TOLVA_PATCH";
// The same name once on the whole machine: the plain name lives in the logon
// session, so a run as SYSTEM and one by an administrator would not meet.
constexpr char MACHINE_NAMESPACE[] = "TolvaPatch";
// Where private namespaces are missing: in the Windows directory.
constexpr char MACHINE_LOCK_FILE[] = "TolvaPatch.lock";

ResultCode machineGuard() {
    platform::MutexResult machine = platform::acquireAdministratorsMutex(MACHINE_NAMESPACE, SINGLE_INSTANCE_MUTEX);
    if (machine == platform::MutexResult::Unavailable) machine = platform::lockAdministratorsFile(MACHINE_LOCK_FILE);
    switch (machine) {
        case platform::MutexResult::Acquired: return RESULT_OK;
        case platform::MutexResult::HeldElsewhere: return RESULT_ALREADY_RUNNING;
        case platform::MutexResult::Unavailable:
        case platform::MutexResult::Failed: return RESULT_UNEXPECTED;
    }
    return RESULT_UNEXPECTED;
}

}  // namespace

ResultCode takeRunGuards(bool* sessionNameSquatted) {
    *sessionNameSquatted = false;
    const ResultCode machine = machineGuard();
    if (machine != RESULT_OK) return machine;
    *sessionNameSquatted = platform::acquireNamedMutex(SINGLE_INSTANCE_MUTEX) != platform::MutexResult::Acquired;
    return RESULT_OK;
}

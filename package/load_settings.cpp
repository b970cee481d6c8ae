#include "package/load_settings.h"

ResultCode loadSettings(PatchContext& context, LoadFault* why, const ProfileFile* checkedDescription) {
    LoadFault fault;
    try {
        loadPatchDescription(context, checkedDescription);
        loadInstallationRecord(context);
    } catch (const LoadFault& refused) {
        fault = refused;
    } catch (...) {
        // A list that cannot grow, or anything else unforeseen.
        fault.reason = LoadReason::Unexpected;
    }
    if (why != nullptr) *why = fault;
    return resultOf(fault);
}

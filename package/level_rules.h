// What MODULE_TYPE makes of a patch's level, in one place. The precondition
// check compares a service pack (1) with SPNO651 and a patch (0) with PTNO;
// any other type is compared with neither, so the run is up to date. Recording
// and the up-to-date message count every type but 0 as a service pack.
#pragma once

#include <cstdint>

#include "package/patch_context.h"

constexpr std::int32_t MODULE_TYPE_PATCH = 0;
constexpr std::int32_t MODULE_TYPE_SERVICE_PACK = 1;

enum class ComparedLevel { ServicePack, Patch, Neither };

// The installed level the precondition check compares the package's with.
inline ComparedLevel comparedLevel(const PatchContext& context) {
    if (context.moduleType == MODULE_TYPE_SERVICE_PACK) return ComparedLevel::ServicePack;
    if (context.moduleType == MODULE_TYPE_PATCH) return ComparedLevel::Patch;
    return ComparedLevel::Neither;
}

// True when the applied level is recorded (and named) as a service pack's.
inline bool recordsServicePack(const PatchContext& context) { return context.moduleType != MODULE_TYPE_PATCH; }

// The two levels the installation record holds once the package's level is
// recorded: the one the package brings, and the other as the record had it
// (a service pack leaves PTNO alone, a patch SPNO651). What a run reports as
// the machine's level is this pair, so that it agrees with what the next
// run's precondition check compares.
struct RecordedLevels {
    std::int32_t servicePack;
    std::int32_t patch;
};

inline RecordedLevels levelsAfterRecording(const PatchContext& context) {
    if (recordsServicePack(context)) return {context.spNo, context.installedPtNo};
    return {context.installedSpNo, context.ptNo};
}

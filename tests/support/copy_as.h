// Runs a copy mode's own copy on one file, planned as file replacement plans
// an entry: the tests and benchmarks of the copies go through the table.
#pragma once

#include <cstring>

#include "actions/copy_modes.h"
#include "actions/file_plan.h"
#include "platform/platform.h"

inline int copyWith(const CopyMode& mode, const char* source, const char* destination) {
    return mode.copy(planCopy(&mode, source, destination, platform::processId()));
}

// `modeText` must name a mode of the table ("0", "1").
inline int copyAs(const char* modeText, const char* source, const char* destination) {
    return copyWith(*findCopyMode(modeText, std::strlen(modeText) + 1), source, destination);
}

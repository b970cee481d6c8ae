// Runs a copy mode's own copy on one file, planned as file replacement plans
// an entry: the tests and benchmarks of the copies go through the table.
#pragma once

#include <cstring>

#include "apply/files/copy_modes.h"
#include "apply/files/file_plan.h"
#include "apply/files/run_folders.h"
#include "platform/platform.h"

// The copy is a run of its own: what it learns of the folders ends with it.
inline int copyWith(const CopyMode& mode, const char* source, const char* destination) {
    RunFolders folders(platform::processId());
    return mode.copy(planCopy(&mode, source, destination, platform::processId()), folders);
}

// `modeText` must name a mode of the table ("0", "1").
inline int copyAs(const char* modeText, const char* source, const char* destination) {
    return copyWith(*findCopyMode(modeText, std::strlen(modeText) + 1), source, destination);
}

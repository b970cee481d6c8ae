// What a failed stage names in its message; written once by the stage that
// fails, read when the outcome is reported.
#pragma once

#include <cstddef>

#include "settings/patch_context.h"

// A completed destination: the path field it was completed in.
constexpr std::size_t FAILED_FILE_SIZE = sizeof FileEntry{}.destPath;
constexpr std::size_t FAILED_REGISTRY_VALUE_SIZE = 1024;

extern char failedFile[FAILED_FILE_SIZE];  // destination path of the file not replaced
extern char failedRegistryValue[FAILED_REGISTRY_VALUE_SIZE];  // root\subKey\valueName
extern char alteredFile[260];  // the first package file that differs from its seal, as the record names it
extern char busyFile[260];  // a package file that another process holds, as the record names it
extern char fullVolume[260];  // the root of a volume the staged copies would not fit on
extern char neededBytes[24];  // what they need there, in decimal

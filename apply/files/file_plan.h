// What file replacement will do with one FILE entry, decided without touching
// the machine: where the source is read, which mode copies it, and where the
// copy is written first. The dry run of the authoring kit asks the same.
#pragma once

#include <cstdint>

#include "apply/files/copy_modes.h"
#include "package/patch_context.h"

enum class FilePlanFault {
    None,
    UnknownMode,          // the mode field is no mode of the table
    SourcePathTooLong,    // moduleDir\SET\platform\sourceName does not fit a path
    NamedLikeTemporary,   // the destination bears a temporary file's name
};

struct FilePlan {
    FilePlanFault fault;
    const CopyMode* mode;  // nullptr with UnknownMode
    char sourcePath[PATH_FIELD];
    char destinationPath[PATH_FIELD];
    // The run's own temporary file beside the destination; empty when its
    // name does not fit a path, and the copy is then written in place.
    char temporaryPath[PATH_FIELD];
    std::uint32_t processId;  // the run whose temporary file it is
    // The destination's attributes as the run read them, once, before any
    // file was replaced (INVALID_ATTRIBUTES: nothing stood there); a plan not
    // yet surveyed reads them when it is carried out.
    bool destinationSurveyed;
    std::uint32_t destinationAttributes;
};

// The plan of `entry`, whose destPath is already completed; `processId` names
// the temporary file.
FilePlan planFileEntry(const PatchContext& context, const FileEntry& entry, std::uint32_t processId);

// The plan of copying `sourcePath` to `destinationPath` by `mode` (nullptr:
// UnknownMode); SourcePathTooLong when either path does not fit a field.
FilePlan planCopy(const CopyMode* mode, const char* sourcePath, const char* destinationPath,
                  std::uint32_t processId);

// A short English phrase for tools.
const char* describeFilePlanFault(FilePlanFault fault);

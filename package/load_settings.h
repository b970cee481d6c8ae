#pragma once

#include "package/load_fault.h"
#include "package/patch_context.h"
#include "package/profile_file.h"
#include "outcome/result_code.h"

// Fills the context from the patch description beside the executable, then
// from the target product's installation record. Returns 0, 2 or 8 (the
// loaders' codes), or -1 for any other failure; `why`, when given, receives
// the fault behind the code (reason None on success). `checkedDescription`:
// the description as the seal check read it, whose bytes are then the only
// ones read; nullptr reads it from the package folder, once.
ResultCode loadSettings(PatchContext& context, LoadFault* why = nullptr,
                        const ProfileFile* checkedDescription = nullptr);

// The two halves; each raises a LoadFault when it refuses its file.
void loadPatchDescription(PatchContext& context, const ProfileFile* checkedDescription = nullptr);
void loadInstallationRecord(PatchContext& context);

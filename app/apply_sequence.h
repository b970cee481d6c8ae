#pragma once

#include "outcome/failure.h"
#include "package/seal/seal_record.h"
#include "package/patch_context.h"

// Finishes what a killed run of the product left, asks for confirmation
// (unless silent), then runs the stages in their fixed order, whole or not
// at all, then writes the detection values (apply/registry/detection_values.h),
// which never change the result. Returns 0 when all passed; 7 when the user
// refuses; or the first stage's failure, with the installation as it was.
Failure applyPatch(PatchContext& context, const PackageSeal& seal);

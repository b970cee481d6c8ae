#pragma once

#include "settings/patch_context.h"
#include "settings/result_code.h"

// Finishes what a killed run of the product left, asks for confirmation
// (unless silent), then runs the stages in their fixed order, whole or not
// at all, then writes the detection values (actions/detection_values.h),
// which never change the result. Returns 0 when all passed; raises 7 when
// the user refuses, or the first stage result that is not 0, with the
// installation as it was.
ResultCode applyPatch(PatchContext& context);

#pragma once

#include "settings/patch_context.h"
#include "settings/result_code.h"

// Asks for confirmation (unless silent), then runs the stages in their fixed
// order, then writes the detection values (actions/detection_values.h), which
// never change the result. Returns 0 when all passed; raises 7 when the user
// refuses, or the first stage result that is not 0.
ResultCode applyPatch(const PatchContext& context);

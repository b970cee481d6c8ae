// The code the patch description's loader raises, for tests that compare it.
#pragma once

#include "package/load_settings.h"

// Runs loadPatchDescription into `context`: the code it raised, 0 when none.
inline int loadDescriptionResult(PatchContext& context) {
    try {
        loadPatchDescription(context);
    } catch (const LoadFault& fault) {
        return resultOf(fault);
    }
    return 0;
}

#pragma once

#include "outcome/failure.h"
#include "package/seal/seal_record.h"
#include "package/patch_context.h"

// Judges the command line (empty, or exactly "/Silent"), loads the settings
// and takes the guards that keep a second applier out (app/run_guard.h).
// Returns 0 when the run may go on; otherwise 13, the seal check's failure,
// the loader's code, 9 or -1.
Failure prepareRun(PatchContext& context, PackageSeal& seal, const char* commandLine);

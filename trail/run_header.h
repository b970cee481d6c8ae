// The first lines of a run log: which applier, when, as whom, and what the
// package and the installation say, so that a log read alone tells the run.
#pragma once

#include "platform/platform.h"
#include "package/patch_context.h"

// Writes each line through `write`. `context` is nullptr when the run never
// read its description.
// `sealed`: the package was checked against its seal.
void writeRunHeader(const PatchContext* context, bool sealed, const platform::LocalTime& startedOn,
                    void (*write)(const char*));

// Every destination looked at once, before any file is replaced: one open
// that tells whether another process holds the file and what its attributes
// are. From session 0 (a deployment run as SYSTEM) the product's windows in a
// user's session cannot be seen, yet its files are open: such a run ends as
// "the product is running" (retry) with nothing replaced, instead of failing
// part-way through the files.
#pragma once

#include <cstdint>
#include <vector>

#include "package/patch_context.h"
#include "outcome/failure.h"

struct DestinationSurvey {
    Failure result;  // RESULT_PRODUCT_RUNNING naming the destination in use, or RESULT_OK
    std::vector<std::uint32_t> attributes;  // per entry, in list order
};

// Looked at by up to `workers` threads side by side; the first destination
// in use in list order is the one named.
DestinationSurvey surveyDestinations(const PatchContext& context, std::uint32_t workers = 1);

// The apply stages that test and change the machine. Each returns a
// ResultCode and lets nothing else out.
#pragma once

#include "settings/patch_context.h"
#include "settings/result_code.h"

ResultCode checkPreconditions(const PatchContext& context);

// Closes the product's windows. Files still in use are found by replaceFiles,
// before it replaces any.
ResultCode closeProduct(const PatchContext& context);
ResultCode closeProductWindow(const char* windowName);

// Every destination is first looked at once: a file open in another process
// ends the stage with RESULT_PRODUCT_RUNNING before any is replaced.
ResultCode replaceFiles(const PatchContext& context);

ResultCode quoteRegistryValues(const PatchContext& context);

// The apply stages that test and change the machine. Each returns a
// ResultCode and lets nothing else out.
#pragma once

#include "settings/patch_context.h"
#include "settings/result_code.h"

ResultCode checkPreconditions(const PatchContext& context);

// Closes the product's windows, then finds its files still in use.
ResultCode closeProduct(const PatchContext& context);
ResultCode closeProductWindow(const char* windowName);
// RESULT_PRODUCT_RUNNING, naming the file in failedFile, when an existing
// destination is open in another process.
ResultCode findFilesInUse(const PatchContext& context);

ResultCode replaceFiles(const PatchContext& context);

ResultCode quoteRegistryValues(const PatchContext& context);

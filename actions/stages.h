// The apply stages that test and change the machine. Each returns a
// ResultCode and lets nothing else out.
#pragma once

#include "settings/patch_context.h"
#include "settings/result_code.h"

ResultCode checkPreconditions(const PatchContext& context);

ResultCode closeProduct(const PatchContext& context);
ResultCode closeProductWindow(const char* windowName);

ResultCode replaceFiles(const PatchContext& context);

ResultCode quoteRegistryValues(const PatchContext& context);

// The apply stages that test and change the machine. Each returns a
// ResultCode and lets nothing else out.
#pragma once

#include "package/patch_context.h"
#include "outcome/failure.h"
#include "outcome/result_code.h"

ResultCode checkPreconditions(const PatchContext& context);

// Closes the product's windows. Files still in use are found by replaceFiles,
// before it replaces any.
ResultCode closeProduct(const PatchContext& context);
ResultCode closeProductWindow(const char* windowName);

// File replacement, staged then swapped: apply/apply_transaction.h.

// RESULT_OK, or 30 naming the value.
Failure quoteRegistryValues(const PatchContext& context);

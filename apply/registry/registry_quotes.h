// The registry stage in two halves, so that a run can undo it: every value
// is read (and its quoted form worked out) before any is written, and each
// written one can be set back to the data it had.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "apply/run_journal.h"
#include "platform/scoped_handles.h"
#include "package/patch_context.h"
#include "outcome/failure.h"
#include "outcome/result_code.h"

// Room for root\subKey\valueName as a failure names it; a longer name is cut.
constexpr std::size_t FAILED_REGISTRY_VALUE_SIZE = 1024;

struct PlannedQuote {
    const RegistryEntry* entry;
    JournalValue former;  // where the value is and what it held
    std::string quoted;   // what the stage writes there, its NUL included
    platform::ScopedRegistryKey key;  // opened once, to read and then to write
};

struct QuotePlan {
    Failure result;  // RESULT_OK, or 30 naming the value
    std::vector<PlannedQuote> quotes;  // the values to change, in list order
};

// Reads every value the description lists for quoting, in list order;
// changes nothing.
QuotePlan planQuotes(const PatchContext& context);

// Writes the planned values in order; 30 naming the first that cannot be
// written, after setting back those written before it.
Failure applyQuotes(const std::vector<PlannedQuote>& quotes);

// Sets each value back to its former data; false when any could not be.
bool restoreValues(const std::vector<JournalValue>& values);

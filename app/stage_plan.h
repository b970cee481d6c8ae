// The stages of a run, in the order they run, decided from the loaded
// settings alone. The apply sequence runs this list; tlvkit can walk the
// same list to say how far a run would get.
#pragma once

#include <cstddef>

#include "package/patch_context.h"

enum class Stage {
    CheckPreconditions,   // checkPreconditions
    StageFiles,           // ApplyTransaction::stageFiles
    CloseProduct,         // closeProduct
    ReplaceFiles,         // ApplyTransaction::swapFiles
    QuoteRegistryValues,  // quoteRegistryValues
    RecordLevel,          // recordAppliedLevel
};

constexpr std::size_t MAX_STAGES = 6;

struct StagePlan {
    Stage stages[MAX_STAGES];
    std::size_t count;
};

// A patch that does not fit is refused before the product is touched; every
// file is staged (and checked against the seal) before the product is asked
// to close, so that a package that cannot be applied never closes it; the
// product is closed before any file is replaced, registry values are quoted
// only when the patch lists any, and the level is recorded last: it marks
// the run done.
StagePlan planStages(const PatchContext& context);

// The stage as the run log names it: "check preconditions", ...
const char* stageName(Stage stage);

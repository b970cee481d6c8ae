#include "app/stage_plan.h"

StagePlan planStages(const PatchContext& context) {
    StagePlan plan{};
    const auto add = [&plan](Stage stage) { plan.stages[plan.count++] = stage; };
    add(Stage::CheckPreconditions);
    add(Stage::StageFiles);
    add(Stage::CloseProduct);
    add(Stage::ReplaceFiles);
    if (context.registryCount > 0) add(Stage::QuoteRegistryValues);
    add(Stage::RecordLevel);
    return plan;
}

const char* stageName(Stage stage) {
    switch (stage) {
        case Stage::CheckPreconditions: return "check preconditions";
        case Stage::StageFiles: return "stage files";
        case Stage::CloseProduct: return "close product";
        case Stage::ReplaceFiles: return "swap files";
        case Stage::QuoteRegistryValues: return "quote registry values";
        case Stage::RecordLevel: return "record level";
    }
    return "unknown";
}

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

// The order of the stages of a run.
#include "app/stage_plan.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<Stage> stagesOf(std::int32_t registryCount) {
    PatchContext context{};
    context.registryCount = registryCount;
    const StagePlan plan = planStages(context);
    return std::vector<Stage>(plan.stages, plan.stages + plan.count);
}

TEST(StagePlanTest, RefusesFirstStagesBeforeClosingClosesBeforeReplacingAndRecordsLast) {
    const std::vector<Stage> withRegistry = {Stage::CheckPreconditions, Stage::StageFiles, Stage::CloseProduct, Stage::ReplaceFiles,
                                             Stage::QuoteRegistryValues, Stage::RecordLevel};
    EXPECT_EQ(stagesOf(1), withRegistry);
    EXPECT_EQ(stagesOf(40), withRegistry);
}

TEST(StagePlanTest, RegistryStageRunsOnlyWhenThePatchListsValues) {
    const std::vector<Stage> withoutRegistry = {Stage::CheckPreconditions, Stage::StageFiles, Stage::CloseProduct, Stage::ReplaceFiles,
                                                Stage::RecordLevel};
    EXPECT_EQ(stagesOf(0), withoutRegistry);
    EXPECT_EQ(stagesOf(-3), withoutRegistry);
}

}  // namespace

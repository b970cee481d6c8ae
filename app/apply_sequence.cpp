#include "app/apply_sequence.h"

#include "actions/stages.h"
#include "app/boxes_shown.h"
#include "app/load_text.h"
#include "app/message_format.h"
#include "app/stage_plan.h"
#include "platform/platform.h"
#include "actions/record_level.h"
#include "trail/run_log.h"

namespace {

constexpr unsigned MESSAGE_CONFIRMATION = 1;
constexpr std::uint32_t CONFIRMATION_BOX_FLAGS = platform::BOX_OKCANCEL | platform::BOX_TOPMOST;

void confirm(const PatchContext& context) {
    char confirmation[MESSAGE_BUFFER_SIZE] = {};
    formatMessage(confirmation, sizeof confirmation, loadText(MESSAGE_CONFIRMATION),
                  {context.moduleName, context.productName});
    // Cancel, the close box, Escape and a box that cannot be shown all refuse.
    if (platform::showMessageBox(confirmation, context.title, CONFIRMATION_BOX_FLAGS) != platform::ANSWER_OK) {
        throw ResultCode{RESULT_REFUSED_BY_USER};
    }
}

ResultCode runStage(Stage stage, const PatchContext& context) {
    switch (stage) {
        case Stage::CheckPreconditions: return checkPreconditions(context);
        case Stage::CloseProduct: return closeProduct(context);
        case Stage::ReplaceFiles: return replaceFiles(context);
        case Stage::QuoteRegistryValues: return quoteRegistryValues(context);
        case Stage::RecordLevel: return recordAppliedLevel(context);
    }
    return RESULT_UNEXPECTED;
}

}  // namespace

ResultCode applyPatch(const PatchContext& context) {
    if (boxesShown()) {
        const StageTimer timer("confirmation");
        confirm(context);
    }
    const StagePlan plan = planStages(context);
    for (std::size_t i = 0; i < plan.count; ++i) {
        StageTimer timer(stageName(plan.stages[i]));
        const ResultCode result = runStage(plan.stages[i], context);
        if (result != RESULT_OK) {
            timer.fail(result);
            throw result;
        }
    }
    return RESULT_OK;
}

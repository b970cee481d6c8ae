#include "app/apply_sequence.h"

#include "apply/apply_transaction.h"
#include "apply/registry/detection_values.h"
#include "apply/interrupted_run.h"
#include "apply/stages.h"
#include "app/boxes_shown.h"
#include "app/load_text.h"
#include "app/message_format.h"
#include "app/stage_plan.h"
#include "platform/platform.h"
#include "trail/run_log.h"

namespace {

constexpr unsigned MESSAGE_CONFIRMATION = 1;
constexpr std::uint32_t CONFIRMATION_BOX_FLAGS = platform::BOX_OKCANCEL | platform::BOX_TOPMOST;

// False when the user refuses.
bool confirmed(const PatchContext& context) {
    char confirmation[MESSAGE_BUFFER_SIZE] = {};
    formatMessage(confirmation, sizeof confirmation, loadText(MESSAGE_CONFIRMATION),
                  {context.moduleName, context.productName});
    // Cancel, the close box, Escape and a box that cannot be shown all refuse.
    return platform::showMessageBox(confirmation, context.title, CONFIRMATION_BOX_FLAGS) == platform::ANSWER_OK;
}

Failure runStage(Stage stage, const PatchContext& context, ApplyTransaction& transaction) {
    switch (stage) {
        case Stage::CheckPreconditions: return checkPreconditions(context);
        case Stage::StageFiles: return transaction.stageFiles();
        case Stage::CloseProduct: return closeProduct(context);
        case Stage::ReplaceFiles: return transaction.swapFiles();
        case Stage::QuoteRegistryValues: return transaction.quoteRegistry();
        case Stage::RecordLevel: return transaction.recordLevel();
    }
    return RESULT_UNEXPECTED;
}

}  // namespace

Failure applyPatch(PatchContext& context, const PackageSeal& seal) {
    // What a killed run left is finished first, whichever patch this is.
    {
        StageTimer timer("recovery");
        Failure recovered = finishInterruptedRun(context);
        if (recovered.failed()) {
            timer.fail(recovered.code);
            return recovered;
        }
    }
    if (boxesShown()) {
        const StageTimer timer("confirmation");
        if (!confirmed(context)) return RESULT_REFUSED_BY_USER;
    }
    const StagePlan plan = planStages(context);
    ApplyTransaction transaction(context, seal);
    for (std::size_t i = 0; i < plan.count; ++i) {
        StageTimer timer(stageName(plan.stages[i]));
        Failure result = runStage(plan.stages[i], context, transaction);
        // A failing stage has put back what the run changed.
        if (result.failed()) {
            timer.fail(result.code);
            // The level is there already: so must be what detection reads.
            if (result.code == RESULT_UP_TO_DATE) writeDetectionValuesIfMissing(context);
            return result;
        }
    }
    transaction.commit();
    // Only now is the level on the machine; a value not written warns.
    writeDetectionValues(context);
    return RESULT_OK;
}

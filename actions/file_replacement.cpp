#include "actions/stages.h"

#include "actions/copy_modes.h"
#include "actions/failure_details.h"
#include "actions/file_plan.h"
#include "actions/link_guard.h"
#include "actions/sealed_replacement.h"
#include "platform/platform.h"
#include "settings/bounded_text.h"

namespace {

bool replaceEntry(const PatchContext& context, const FileEntry& entry) {
    const FilePlan plan = planFileEntry(context, entry, platform::processId());
    if (plan.fault != FilePlanFault::None || planFollowsLink(context, plan)) return false;
    return plan.mode->copy(plan) == 0;
}

}  // namespace

ResultCode replaceFiles(const PatchContext& context) {
    try {
        if (context.seal.sealed) return replaceSealedFiles(context);
        for (const FileEntry& entry : context.files) {
            if (!replaceEntry(context, entry)) {
                copyText(failedFile, entry.destPath);
                throw ResultCode{RESULT_FILE_NOT_REPLACED};
            }
        }
        return RESULT_OK;
    } catch (ResultCode code) {
        return code;
    } catch (...) {
        return RESULT_UNEXPECTED;
    }
}

#include "actions/stages.h"

#include <vector>

#include "actions/copy_modes.h"
#include "actions/destination_survey.h"
#include "actions/failure_details.h"
#include "actions/file_plan.h"
#include "actions/install_folder_warning.h"
#include "actions/link_guard.h"
#include "actions/run_folders.h"
#include "actions/sealed_replacement.h"
#include "platform/platform.h"
#include "settings/bounded_text.h"
#include "trail/run_log.h"

namespace {

bool replaceEntry(const PatchContext& context, const FileEntry& entry, std::uint32_t destinationAttributes,
                  RunFolders& folders) {
    const FilePlan plan = planSurveyedEntry(context, entry, platform::processId(), destinationAttributes);
    if (plan.fault != FilePlanFault::None || planFollowsLink(context, plan, destinationAttributes, folders)) {
        return false;
    }
    // Nothing is made, swapped or removed by a path through a folder not held.
    if (!holdPlanWays(context, plan, folders)) return false;
    if (plan.temporaryPath[0] != '\0') folders.clearLeftoversOnce(plan.temporaryPath);
    return plan.mode->copy(plan, folders) == 0;
}

}  // namespace

ResultCode replaceFiles(const PatchContext& context) {
    try {
        const DestinationSurvey survey = surveyDestinations(context);
        if (survey.result != RESULT_OK) return survey.result;
        // Held from here until the stage ends, on every way out.
        RunFolders folders(platform::processId());
        checkInstallFolderWriters(context, folders);
        if (context.seal.sealed) return replaceSealedFiles(context, survey.attributes, folders);
        // Every folder of every entry is taken before the first copy, so that
        // none can be swapped while an earlier entry is being replaced; each
        // entry is still judged, and refused, in its turn.
        for (std::size_t i = 0; i < context.files.size(); ++i) {
            const std::uint32_t attributes = survey.attributes[i];
            holdPlanWays(context, planSurveyedEntry(context, context.files[i], platform::processId(), attributes),
                         folders);
        }
        for (std::size_t i = 0; i < context.files.size(); ++i) {
            const FileEntry& entry = context.files[i];
            if (!replaceEntry(context, entry, survey.attributes[i], folders)) {
                logFile("refused", entry.destPath, 0);
                copyText(failedFile, entry.destPath);
                throw ResultCode{RESULT_FILE_NOT_REPLACED};
            }
            logFile(copiedAction(survey.attributes[i]), entry.destPath, fileBytes(entry.destPath));
        }
        return RESULT_OK;
    } catch (ResultCode code) {
        return code;
    } catch (...) {
        return RESULT_UNEXPECTED;
    }
}

#include "app/run.h"

#include "apply/registry/detection_values.h"
#include "apply/files/install_folder_warning.h"
#include "app/apply_sequence.h"
#include "app/outcome.h"
#include "app/run_event.h"
#include "app/startup.h"
#include "platform/platform.h"
#include "trail/run_log.h"

int runApplier(const char* commandLine) {
    // Elevated and started from a folder others may write: before any DLL
    // could load, take that folder out of the search.
    platform::restrictDllSearch();
    forgetInstallFolderWarning();  // of an earlier run in this process
    forgetDetectionWarning();
    startRunLog();
    PatchContext context{};  // every text empty, every number 0, both lists empty
    PackageSeal seal;        // filled at start-up, before the description is read
    int exitCode = 0;
    Failure failure;
    try {
        failure = prepareRun(context, seal, commandLine);
        if (!failure.failed()) failure = applyPatch(context, seal);
        const Outcome outcome = describeOutcome(failure, context);
        // Before the event, which says where the log is or why there is none.
        finishRunLog({failure.code, outcome.exitCode, outcome.recordText});
        recordRunEvent(outcome, failure, context);
        exitCode = reportOutcome(outcome, context);
    } catch (...) {
        const Outcome outcome = describeUnexpectedFailure(context);
        finishRunLog({RESULT_UNEXPECTED, outcome.exitCode, outcome.recordText});
        recordRunEvent(outcome, failure, context);
        exitCode = reportOutcome(outcome, context);
    }
    releaseLists(context);
    return exitCode;
}

#include "app/run_event.h"

#include <cstdio>

#include "apply/registry/detection_values.h"
#include "apply/files/install_folder_warning.h"
#include "outcome/outcome_table.h"
#include "trail/escaped_text.h"
#include "trail/run_log.h"

std::uint32_t eventId(int exitCode) { return EVENT_ID_BASE + static_cast<std::uint32_t>(exitCode); }

platform::EventKind eventKind(int exitCode) {
    const OutcomeRow* row = firstRowExitingWith(exitCode);
    return row != nullptr ? row->event : platform::EventKind::Error;
}

namespace {

// Another program held the session mutex while we held the machine-wide
// guard, so no applier could have: worth a look, as it may be there to
// block appliers.
constexpr char SQUATTED_NOTE[] =
    "\r\nNote: another program (not an applier) held the mutex TOLVA_PATCH of this session; the run went on, "
    "as the machine-wide guard was free.";

// What this run found of a killed one, and did with it.
const char* recoveryNote(const RunRecovery& recovery) {
    if (!recovery.found) return "";
    if (!recovery.complete) return "\r\nRecovery: a run interrupted part-way could not be finished; its journal stays: ";
    return recovery.forward ? "\r\nRecovery: a run interrupted part-way had applied its patch; its leftover files were removed: "
                            : "\r\nRecovery: a run interrupted part-way was rolled back; the installation is as it was before it: ";
}

// One field of the event, its control characters escaped.
struct Field {
    explicit Field(const char* value) { escapeControls(value, text, sizeof text); }
    char text[1024];
};

}  // namespace

void formatRunEvent(char (&text)[EVENT_TEXT_SIZE], const Outcome& outcome, const Failure& failure,
                    const PatchContext& context) {
    const char* failed = "";
    const char* failedLabel = "";
    if (failure.named == Named::Destination && !failure.subject.empty()) {
        failedLabel = "\r\nFile: ";
        failed = failure.subject.c_str();
    } else if (failure.named == Named::RegistryValue && !failure.subject.empty()) {
        failedLabel = "\r\nRegistry value: ";
        failed = failure.subject.c_str();
    }
    // A code without a message (a refused confirmation) says so.
    const char* message = outcome.recordText[0] != '\0' ? outcome.recordText : "(no message)";
    // What failed comes first: a reader (or a log that cuts long texts) sees
    // it before the details of the package. A text longer than the event's
    // buffer is cut there.
    const char* warning = installFolderWarning();
    const char* detection = detectionWarning();
    const char* logWarning = runLogWarning();
    const int length = std::snprintf(
        text, sizeof text,
        "Exit code: %d%s%s\r\nOutcome: %s\r\nPackage: %s (%s)\r\nProduct: %s\r\n"
        "Patch level: version %s, service pack %ld, patch %ld%s%s%s%s%s%s%s%s%s",
        outcome.exitCode, failedLabel, Field(failed).text, message, Field(context.moduleDir).text,
        Field(context.moduleName).text, Field(context.productName).text, Field(context.version).text,
        static_cast<long>(context.spNo), static_cast<long>(context.ptNo),
        context.sessionNameSquatted ? SQUATTED_NOTE : "", warning[0] != '\0' ? "\r\n" : "", Field(warning).text,
        recoveryNote(context.recovery), context.recovery.found ? Field(context.recovery.patch).text : "",
        detection[0] != '\0' ? "\r\n" : "", Field(detection).text, logWarning[0] != '\0' ? "\r\n" : "",
        Field(logWarning).text);
    if (length < 0) text[0] = '\0';
}

void recordRunEvent(const Outcome& outcome, const Failure& failure, const PatchContext& context) {
    static char text[EVENT_TEXT_SIZE];
    formatRunEvent(text, outcome, failure, context);
    platform::writeEvent(EVENT_SOURCE, eventKind(outcome.exitCode), eventId(outcome.exitCode), text);
}

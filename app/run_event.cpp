#include "app/run_event.h"

#include <cstdio>

#include "actions/failure_details.h"
#include "actions/install_folder_warning.h"

std::uint32_t eventId(int exitCode) { return EVENT_ID_BASE + static_cast<std::uint32_t>(exitCode); }

platform::EventKind eventKind(int exitCode) {
    switch (exitCode) {
        case 0:
        case 12: return platform::EventKind::Information;
        case 3:
        case 9: return platform::EventKind::Warning;
        default: return platform::EventKind::Error;
    }
}

void formatRunEvent(char (&text)[EVENT_TEXT_SIZE], const Outcome& outcome, const PatchContext& context) {
    const char* failed = "";
    const char* failedLabel = "";
    if (failedFile[0] != '\0') {
        failedLabel = "\r\nFile: ";
        failed = failedFile;
    } else if (failedRegistryValue[0] != '\0') {
        failedLabel = "\r\nRegistry value: ";
        failed = failedRegistryValue;
    }
    // A code without a message (a refused confirmation) says so.
    const char* message = outcome.text[0] != '\0' ? outcome.text : "(no message)";
    // What failed comes first: a reader (or a log that cuts long texts) sees
    // it before the details of the package. A text longer than the event's
    // buffer is cut there.
    const int length =
        std::snprintf(text, sizeof text,
                      "Exit code: %d%s%s\r\nOutcome: %s\r\nPackage: %s (%s)\r\nProduct: %s\r\n"
                      "Patch level: version %s, service pack %ld, patch %ld%s%s",
                      outcome.exitCode, failedLabel, failed, message, context.moduleDir, context.moduleName,
                      context.productName, context.version, static_cast<long>(context.spNo),
                      static_cast<long>(context.ptNo), installFolderWarning()[0] != '\0' ? "\r\n" : "",
                      installFolderWarning());
    if (length < 0) text[0] = '\0';
}

void recordRunEvent(const Outcome& outcome, const PatchContext& context) {
    static char text[EVENT_TEXT_SIZE];
    formatRunEvent(text, outcome, context);
    platform::writeEvent(EVENT_SOURCE, eventKind(outcome.exitCode), eventId(outcome.exitCode), text);
}

// The outcome table: one row for every result code a run can end with, and
// what follows from it: the exit code, what a deployment does, the level of
// the run's event, the message the box shows and what that message names.
// The outcome description, the run's event, `tlvkit check` and the tests
// that compare the documentation all read it.
#pragma once

#include <cstddef>

#include "outcome/exit_codes.h"
#include "platform/platform.h"
#include "outcome/result_code.h"

// What a deployment does with an exit code.
enum class Deployment {
    Changed,    // the patch was applied
    Unchanged,  // nothing to do: a success
    Retry,      // try again after a wait
    Failed,
};

// The message texts an outcome shows (resources/message_texts.h).
enum MessageId : unsigned {
    MESSAGE_NONE = 0,
    MESSAGE_VERSION_ONLY = 2,
    MESSAGE_ALREADY_STARTED = 3,
    MESSAGE_PRODUCT_RUNNING = 4,
    MESSAGE_LOAD_FAILED = 6,
    MESSAGE_EXCEPTION = 7,
    MESSAGE_FILE_FAILED = 8,
    MESSAGE_NOT_INSTALLED = 9,
    MESSAGE_APPLIED = 10,
    MESSAGE_UP_TO_DATE = 12,
    MESSAGE_STANDARD_ONLY = 13,
    MESSAGE_INVALID_PARAMETER = 14,
    MESSAGE_ENHANCED_ONLY = 15,
    WORD_SERVICE_PACK = 16,
    WORD_PATCH = 17,
    MESSAGE_REGISTRY_FAILED = 21,
    MESSAGE_RECORD_NOT_WRITTEN = 22,
    MESSAGE_PACKAGE_ALTERED = 23,
    MESSAGE_SIGNED_UNSEALED = 24,
    MESSAGE_PACKAGE_IN_USE = 25,
    MESSAGE_OTHER_CODE_PAGE = 26,
    MESSAGE_NOT_ENOUGH_SPACE = 27,
};

// What a message's %1 or %2 stands for.
enum class Argument {
    None,
    ModuleName,
    ModuleNameOrDefault,
    ProductName,
    VersionDisp,
    StandardPair,      // the standard edition's words
    EditionWord,       // the enhanced edition's word the patch's version chooses
    LevelWord,         // "service pack" or "patch", from the words 16 and 17
    ProductIniPath,
    // What the failure (outcome/failure.h) names: its subject ...
    FailedFile,        // the destination path of the file not replaced
    FailedRegistryValue,  // root\subKey\valueName
    AlteredFile,       // the first package file that differs from its seal
    BusyFile,          // a package file another process holds
    FullVolume,        // the root of the volume the staged copies do not fit on
    NeededBytes,       // ... and its detail: what they need there, in decimal
    PackageCodePages,  // "932" or "932, 1252"
    SystemCodePage,
};

// The box that reports an outcome.
enum class Box {
    None,     // no box, and no message
    Success,  // after a pause, no icon
    Failure,  // the error icon
};

struct OutcomeRow {
    ResultCode code;
    int exitCode;
    Deployment deployment;
    platform::EventKind event;
    Box box;
    unsigned messageId;
    Argument first;
    Argument second;
};

inline constexpr OutcomeRow OUTCOME_TABLE[] = {
    {RESULT_OK, EXIT_APPLIED, Deployment::Changed, platform::EventKind::Information, Box::Success, MESSAGE_APPLIED,
     Argument::ModuleName, Argument::ProductName},
    // The user said no: nothing was done and nothing is shown.
    {RESULT_REFUSED_BY_USER, EXIT_APPLIED, Deployment::Changed, platform::EventKind::Information, Box::None,
     MESSAGE_NONE, Argument::None, Argument::None},
    {RESULT_UP_TO_DATE, EXIT_UP_TO_DATE, Deployment::Unchanged, platform::EventKind::Information, Box::Failure,
     MESSAGE_UP_TO_DATE, Argument::LevelWord, Argument::None},
    {RESULT_UNEXPECTED, EXIT_UNEXPECTED, Deployment::Failed, platform::EventKind::Error, Box::Failure,
     MESSAGE_EXCEPTION, Argument::ModuleName, Argument::None},
    {RESULT_SETTINGS_UNREADABLE, EXIT_SETTINGS_UNREADABLE, Deployment::Failed, platform::EventKind::Error,
     Box::Failure, MESSAGE_LOAD_FAILED, Argument::ModuleNameOrDefault, Argument::None},
    {RESULT_PRODUCT_RUNNING, EXIT_PRODUCT_RUNNING, Deployment::Retry, platform::EventKind::Warning, Box::Failure,
     MESSAGE_PRODUCT_RUNNING, Argument::ProductName, Argument::ProductName},
    {RESULT_VERSION_MISMATCH, EXIT_VERSION_MISMATCH, Deployment::Failed, platform::EventKind::Error, Box::Failure,
     MESSAGE_VERSION_ONLY, Argument::ProductName, Argument::VersionDisp},
    {RESULT_NOT_INSTALLED, EXIT_NOT_INSTALLED, Deployment::Failed, platform::EventKind::Error, Box::Failure,
     MESSAGE_NOT_INSTALLED, Argument::ProductName, Argument::VersionDisp},
    {RESULT_ALREADY_RUNNING, EXIT_ALREADY_RUNNING, Deployment::Retry, platform::EventKind::Warning, Box::Failure,
     MESSAGE_ALREADY_STARTED, Argument::ModuleName, Argument::None},
    {RESULT_STANDARD_ONLY, EXIT_OTHER_EDITION, Deployment::Failed, platform::EventKind::Error, Box::Failure,
     MESSAGE_STANDARD_ONLY, Argument::StandardPair, Argument::EditionWord},
    {RESULT_ENHANCED_ONLY, EXIT_OTHER_EDITION, Deployment::Failed, platform::EventKind::Error, Box::Failure,
     MESSAGE_ENHANCED_ONLY, Argument::EditionWord, Argument::StandardPair},
    {RESULT_INVALID_COMMAND_LINE, EXIT_INVALID_COMMAND_LINE, Deployment::Failed, platform::EventKind::Error,
     Box::Failure, MESSAGE_INVALID_PARAMETER, Argument::None, Argument::None},
    {RESULT_FILE_NOT_REPLACED, EXIT_FILE_NOT_REPLACED, Deployment::Failed, platform::EventKind::Error, Box::Failure,
     MESSAGE_FILE_FAILED, Argument::FailedFile, Argument::None},
    {RESULT_REGISTRY_FAILED, EXIT_REGISTRY_FAILED, Deployment::Failed, platform::EventKind::Error, Box::Failure,
     MESSAGE_REGISTRY_FAILED, Argument::FailedRegistryValue, Argument::None},
    {RESULT_RECORD_NOT_WRITTEN, EXIT_RECORD_NOT_WRITTEN, Deployment::Failed, platform::EventKind::Error,
     Box::Failure, MESSAGE_RECORD_NOT_WRITTEN, Argument::ProductName, Argument::ProductIniPath},
    {RESULT_PACKAGE_ALTERED, EXIT_PACKAGE_ALTERED, Deployment::Failed, platform::EventKind::Error, Box::Failure,
     MESSAGE_PACKAGE_ALTERED, Argument::AlteredFile, Argument::None},
    {RESULT_SIGNED_UNSEALED, EXIT_PACKAGE_ALTERED, Deployment::Failed, platform::EventKind::Error, Box::Failure,
     MESSAGE_SIGNED_UNSEALED, Argument::None, Argument::None},
    // Held, not changed: a later run may go through, as when a destination is in use.
    {RESULT_PACKAGE_IN_USE, EXIT_PRODUCT_RUNNING, Deployment::Retry, platform::EventKind::Warning, Box::Failure,
     MESSAGE_PACKAGE_IN_USE, Argument::BusyFile, Argument::None},
    // Not a fault of this copy of the package and not passing: a rerun on this machine ends the same way.
    {RESULT_OTHER_CODE_PAGE, EXIT_OTHER_CODE_PAGE, Deployment::Failed, platform::EventKind::Error, Box::Failure,
     MESSAGE_OTHER_CODE_PAGE, Argument::PackageCodePages, Argument::SystemCodePage},
    // No file could be staged whole: a file not replaced, with nothing changed.
    {RESULT_NOT_ENOUGH_SPACE, EXIT_FILE_NOT_REPLACED, Deployment::Failed, platform::EventKind::Error, Box::Failure,
     MESSAGE_NOT_ENOUGH_SPACE, Argument::FullVolume, Argument::NeededBytes},
};

// The row of `code`; nullptr for a code without one.
const OutcomeRow* findOutcomeRow(ResultCode code);

// The first row that ends with `exitCode` (the rows that share an exit code
// agree on what it means to a deployment and on the event's level); nullptr
// for an exit code no row gives.
const OutcomeRow* firstRowExitingWith(int exitCode);

// The row of EXIT_CODES for `exitCode`; nullptr for a code it does not list.
const ExitCodeRow* findExitCodeRow(int exitCode);

// The meaning of `exitCode` as the README's table begins it.
const char* exitCodeMeaning(int exitCode);

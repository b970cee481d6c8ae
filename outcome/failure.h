// How a run ended, as the stage that ended it returns it: the result code
// and what the outcome's message and the run's event name, carried back to
// where the outcome is described instead of noted aside.
#pragma once

#include <string>
#include <utility>

#include "outcome/result_code.h"

// What a failure's subject is, for the event's label and the message.
enum class Named {
    Nothing,
    Destination,    // the destination path of a file not replaced or in use
    RegistryValue,  // root\subKey\valueName
    PackageFile,    // a file of the package as the seal record names it (altered or held)
    Volume,         // the root of a volume the staged copies do not fit on
};

struct Failure {
    ResultCode code = RESULT_OK;
    Named named = Named::Nothing;
    std::string subject;
    std::string detail;  // for a volume: the bytes the staged copies need there, in decimal

    Failure() = default;
    // A code that names nothing: every `return RESULT_...` of a stage.
    Failure(ResultCode result) : code(result) {}  // NOLINT(google-explicit-constructor)
    Failure(ResultCode result, Named what, std::string name, std::string more = {})
        : code(result), named(what), subject(std::move(name)), detail(std::move(more)) {}

    bool failed() const { return code != RESULT_OK; }
};

// A failure compares with a code as the code it carries.
inline bool operator==(const Failure& failure, ResultCode code) { return failure.code == code; }
inline bool operator!=(const Failure& failure, ResultCode code) { return failure.code != code; }

// What a run reports for its result code, as the outcome table
// (outcome/outcome_table.h) says: the exit code, the message with its
// arguments filled in, and the flags of the box that reports it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/message_format.h"
#include "outcome/failure.h"
#include "outcome/outcome_table.h"
#include "package/patch_context.h"
#include "outcome/result_code.h"

constexpr std::uint32_t SUCCESS_PAUSE_MS = 1000;
constexpr std::uint32_t SUCCESS_BOX_FLAGS = 0x50000;     // OK, topmost, foreground, no icon
constexpr std::uint32_t FAILURE_BOX_FLAGS = 0x50010;     // the same with the error icon
constexpr std::uint32_t UNEXPECTED_BOX_FLAGS = 0x51010;  // and system-modal
// Room for the message with each argument's control characters escaped.
constexpr std::size_t RECORD_TEXT_SIZE = 1024;

struct Outcome {
    int exitCode;
    bool hasBox;          // false for a refused confirmation and codes without a row
    std::uint32_t boxFlags;
    std::uint32_t pauseMs;  // wait before the box
    char text[MESSAGE_BUFFER_SIZE];
    // The same message for the event and other records read line by line:
    // its arguments with their control characters escaped.
    char recordText[RECORD_TEXT_SIZE];
};

// What the run reports for `failure`, with what it names and the context;
// shows nothing.
Outcome describeOutcome(const Failure& failure, const PatchContext& context);

// Anything thrown out of the run: exit 99 and message 7, system-modal.
Outcome describeUnexpectedFailure(const PatchContext& context);

// Waits and shows the box unless the run is silent; returns the exit code.
int reportOutcome(const Outcome& outcome, const PatchContext& context);

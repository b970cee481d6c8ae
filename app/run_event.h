// The record every run leaves in the Application log, source "TolvaPatch":
// what a deployment tool's "exit 2" cannot say (which file, which value).
// The id is 100 + the exit code, the level is the outcome table's for the
// exit code: information for a success, warning for one to run again later,
// error for the rest.
#pragma once

#include <cstdint>

#include "app/outcome.h"
#include "outcome/failure.h"
#include "platform/platform.h"
#include "package/patch_context.h"

constexpr char EVENT_SOURCE[] = "TolvaPatch";
constexpr std::uint32_t EVENT_ID_BASE = 100;
constexpr std::size_t EVENT_TEXT_SIZE = 2048;

std::uint32_t eventId(int exitCode);
platform::EventKind eventKind(int exitCode);

// The event's one string: the exit code, the file or registry value that
// `failure` names (when it names one), the outcome's message, the package, the product and
// the patch level; then the notes and warnings of the run (a squatted mutex,
// an installation folder or a run-log folder that others may write). Cut to
// the buffer.
void formatRunEvent(char (&text)[EVENT_TEXT_SIZE], const Outcome& outcome, const Failure& failure,
                    const PatchContext& context);

// Writes the event of `outcome`; written before any box is shown, so that a
// run stopped while its box waits is recorded all the same.
void recordRunEvent(const Outcome& outcome, const Failure& failure, const PatchContext& context);

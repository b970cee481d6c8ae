// The run log: a plain text an administrator can read, one file per run in
// %WINDIR%\Logs\TolvaPatch (a folder of Administrators and SYSTEM only), CR LF
// line ends, ANSI bytes, the last 20 runs kept. It holds what the event
// cannot: each stage with its time, each file and registry value, what was
// put back, and the outcome as the box showed it.
//
// Every layer may write to it, the stages in apply/ as much as the run in
// app/, so it lives below both and knows only package/ and platform/. Lines
// are appended as the run goes, unflushed (a killed run leaves what it
// wrote); lines written before the file is open wait in a bounded buffer.
// Control characters in every text are written as \xHH, as in the event.
#pragma once

#include <cstddef>
#include <cstdint>

#include "package/patch_context.h"

// ---- Lines, from anywhere in the run -----------------------------------------

void logLine(const char* text);

// "started" when `starting`, else "ended after N ms", timed from the same
// name's start.
void logStage(const char* stageName, bool starting);

// A stage from construction to destruction, on every way out.
class StageTimer {
public:
    explicit StageTimer(const char* stageName);
    ~StageTimer();
    StageTimer(const StageTimer&) = delete;
    StageTimer& operator=(const StageTimer&) = delete;

    // The stage ends with this result code instead of 0.
    void fail(int resultCode) { result_ = resultCode; }

private:
    const char* name_;
    int result_ = 0;
};

// `action`: "replaced", "added", "unchanged", "refused", "restored" or
// "removed"; the last two also go into the recovery section.
void logFile(const char* action, const char* destinationPath, std::uint64_t bytes);
// "replaced" when something stood at the destination before the run
// (`attributesBefore`), else "added".
const char* copiedAction(std::uint32_t attributesBefore);
// The size of the file now at `path`; 0 when it cannot be read.
std::uint64_t fileBytes(const char* path);

void logRegistry(const char* action, const char* valueName);

// ---- The run's own calls -----------------------------------------------------

// Starts afresh: the clock and the buffer, any log of an earlier run in this
// process closed.
void startRunLog();

// Opens this run's file and writes the header, then what waited in memory.
// `context` is nullptr when the run never read its description: the file is
// then named "Package-Unread-...". Nothing is opened twice in a run.
void openRunLog(const PatchContext* context, bool sealed = false);

struct RunEnd {
    int resultCode;
    int exitCode;
    const char* message;  // as the box shows it, its arguments escaped; "" for none
};

// The recovery section, the outcome and the total time; then flushed and
// closed. Opens the log first when the run ended before openRunLog.
void finishRunLog(const RunEnd& end);

// For the event: why this run wrote no log ("" when it wrote one), and the
// path of the one it wrote ("" when none).
const char* runLogWarning();
const char* runLogPath();

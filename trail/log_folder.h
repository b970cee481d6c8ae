// Where run logs go and how many stay: %WINDIR%\Logs\TolvaPatch, a folder of
// Administrators and SYSTEM only (standard users cannot create in
// %WINDIR%\Logs, and cannot read or plant a log in ours), one file per run
// named by product, level, time and process, the newest MAX_KEPT_LOGS kept.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "platform/scoped_handles.h"
#include "package/patch_context.h"

constexpr std::size_t MAX_KEPT_LOGS = 20;
constexpr char LOG_FOLDER_NAME[] = "TolvaPatch";

struct LogFolder {
    platform::ScopedFolder handle;  // held; empty when no log may be written there
    char path[PATH_FIELD];
};

// Makes the folder for administrators (or finds it) and holds it. Refused,
// with `warning` saying why, when it cannot be made or held, is a link, or
// lets others than administrators write it: a log there could be read,
// changed or planted by a standard user.
LogFolder openLogFolder(char* warning, std::size_t warningSize);

// "<product>-<level>-YYYYMMDD-HHMMSS-<pid>.log", e.g. "Tolva-SP3-20261213-114502-4242.log";
// "Package-Unread-..." when `context` names no product (the description was not read).
// A later `attempt` (from 1), for a name that stands already, ends "-<pid>.<attempt>.log".
void logFileName(const PatchContext* context, const platform::LocalTime& on, std::uint32_t processId,
                 unsigned attempt, char* name, std::size_t size);

// True when `name` is one this program gives its logs.
bool isRunLogName(const char* name);

// Removes the oldest of our logs in `folder` (by the time in their names)
// until MAX_KEPT_LOGS stand, `ownName` always among them. Only names of our
// pattern are touched, each a file or a link itself, never what a link points at.
void keepNewestLogs(const char* folder, const char* ownName);

// `folder` + "\" + `name` into `path`; false when it does not fit.
bool joinPath(const char* folder, const char* name, char* path, std::size_t size);

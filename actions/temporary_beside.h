// The run's own temporary file beside a destination. A copy is written under
// this name first and replaces the destination in one step only once it is
// whole, so that a copy that fails, or a run that is killed, never leaves the
// destination half-written.
//
// The name is "~tlvpatch.<process id>.tmp": no other run uses it while this
// one lives (the named mutex is per logon session, process ids are not), and
// the file is created only where nothing stands, so nothing planted there is
// opened or followed. A killed run leaves its file behind; a later run
// removes, without following a link, the two names it can know were left:
// the fixed name "~tlvpatch.tmp" of earlier builds, and its own name (a
// process id is free again once its process ended, so a file bearing this
// run's id before the run made it is a leftover).
#pragma once

#include <cstdint>

#include "settings/patch_context.h"

// The folder part of `destinationPath` (up to and including its last
// separator) followed by this run's temporary name; false when that does not
// fit a path.
bool temporaryPathBeside(const char* destinationPath, std::uint32_t processId, char (&temporaryPath)[PATH_FIELD]);

// True when the last name of `path` is a temporary name of any run (the old
// fixed one included), compared without case as Windows does.
bool namedLikeTemporary(const char* path);

// Removes the leftovers described above beside `temporaryPath` (this run's
// name): links are removed themselves, folders are left.
void removeLeftoversBeside(const char* temporaryPath);

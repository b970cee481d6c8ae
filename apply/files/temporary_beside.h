// The run's own temporary file beside a destination. A copy is written under
// this name first and replaces the destination in one step only once it is
// whole, so that a copy that fails, or a run that is killed, never leaves the
// destination half-written.
//
// The name is "~tlvpatch.<process id>.tmp": no other run uses it while this
// one lives (the named mutex is per logon session, process ids are not), and
// the file is created only where nothing stands, so nothing planted there is
// opened or followed. A killed run leaves its file behind; a later run
// removes beside each destination, without following a link, what it can
// tell was left: the fixed name "~tlvpatch.tmp" of earlier builds, names
// with the id of a process that no longer runs, and its own name (made
// before this run made it, so left by an ended process that had this id).
// Folders at these names are left alone.
#pragma once

#include <cstdint>

#include "package/run_names.h"

// Removes the leftovers described above beside `temporaryPath` (the name of
// run `processId`): links are removed themselves, folders are left.
void removeLeftoversBeside(const char* temporaryPath, std::uint32_t processId);

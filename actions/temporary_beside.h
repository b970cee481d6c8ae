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
#include <string>

#include "settings/patch_context.h"

// The folder part of `destinationPath` (up to and including its last
// separator) followed by this run's temporary name; false when that does not
// fit a path.
bool temporaryPathBeside(const char* destinationPath, std::uint32_t processId, char (&temporaryPath)[PATH_FIELD]);

// The same with the name "~tlvpatch.<process id>-<number>.tmp", for a run
// that keeps several temporary files at once, perhaps in one folder;
// numbers start at 1.
bool numberedTemporaryPathBeside(const char* destinationPath, std::uint32_t processId, std::uint32_t number,
                                 char (&temporaryPath)[PATH_FIELD]);

// The folder part of `path`, up to and including its last separator, walked
// by whole characters.
std::string folderOf(const char* path);

// True when the last name of `path` is exactly a temporary name of any run
// (the old fixed one included) or the name of a run's backup, as the
// functions here write them, compared without case as Windows does. The one
// rule for what a run may remove as its own and what it refuses as a
// destination: a name that only starts or ends like one is an ordinary file.
bool namedLikeTemporary(const char* path);

// The backup name of run `processId` beside `path` ("~tlvpatch.<id>.bak" in
// its folder): a replaced file waits there while the new one takes its name.
// Never removed as a leftover: it may be the only whole copy of a file. False
// when it does not fit a path.
bool backupPathBeside(const char* path, std::uint32_t processId, char (&backupPath)[PATH_FIELD]);

// The same with the name "~tlvpatch.<id>-<number>.bak": one backup per
// file, so that each replaced file can be put back on its own.
bool numberedBackupPathBeside(const char* path, std::uint32_t processId, std::uint32_t number,
                              char (&backupPath)[PATH_FIELD]);

// Removes the leftovers described above beside `temporaryPath` (the name of
// run `processId`): links are removed themselves, folders are left.
void removeLeftoversBeside(const char* temporaryPath, std::uint32_t processId);

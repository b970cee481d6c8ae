// The names a run writes beside the files it replaces, and the one rule that
// tells them from every other name.
//
// The temporary name is "~tlvpatch.<process id>.tmp" (numbered
// "~tlvpatch.<id>-<n>.tmp" where a run keeps several at once), the backup
// "~tlvpatch.<id>.bak" or "~tlvpatch.<id>-<n>.bak"; earlier builds used the
// fixed "~tlvpatch.tmp". Paths are walked by whole characters: the trail
// byte of a double-byte character may be 0x5C and is no backslash.
#pragma once

#include <cstdint>
#include <string>

#include "package/patch_context.h"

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

enum class RunNameKind { None, OldTemporary, Temporary, Backup };

struct RunName {
    RunNameKind kind = RunNameKind::None;
    std::uint32_t owner = 0;  // the process id in the name
};

// What `name` (a last name, no folder) is of the run's own names.
RunName runNameOf(const char* name);

// The start of the last name of `path`.
const char* lastNameOf(const char* path);

// The folder from `folderStart` to `folderEnd` (up to its separator) and
// `name` into `path`; false when it does not fit.
bool joinInFolder(const char* folderStart, const char* folderEnd, const char* name, char (&path)[PATH_FIELD]);

// How every name of a run begins.
constexpr char RUN_NAME_START[] = "~tlvpatch.";

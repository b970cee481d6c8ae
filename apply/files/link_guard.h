// Links are not followed out of the package or the installation. A folder
// below either that is a reparse point (a junction, which any user may make
// without privilege, a symbolic link or a mount point) leads anywhere: a
// source read through it could be any file the administrator may read, a
// destination written through it any file he may write. Such an entry is not
// replaced; neither is one whose source or destination is itself a link. In a
// sealed package a link on the way to a source ends the run as a package
// altered since it was built (14); one on the way to a destination does not.
//
// The check and the guarantee are one act: each folder from the package
// folder and from the installation folder down to an entry's folders is held
// open by the run (RunFolders) from the moment it is looked at until the run
// ends, and its attributes are read through that handle. A held folder cannot
// be renamed, removed or swapped for a link, so the paths the run later swaps
// and cleans up by lead where they led when they were checked. An entry whose
// folders cannot all be held (missing, denied) is copied by no path: it fails
// where its copy would begin, as a missing folder always did.
#pragma once

#include <cstdint>

#include "apply/files/file_plan.h"
#include "apply/files/run_folders.h"
#include "package/patch_context.h"

// The way from `base` to the folder of `path`: `base` itself (held, never
// judged: the installation or package folder is where it is), then each
// folder below it, held top down so that each is opened through folders
// already held. Of a path that is not below `base`, every folder below its
// root. The walk stops at the first link: nothing is opened through one.
struct FolderWay {
    bool throughLink;  // a folder below `base` is a reparse point, or the path does not fit
    bool held;         // every folder of the way is held, none a link
};
FolderWay holdWay(const char* base, const char* path, RunFolders& folders);

// True when a folder of `path` below `base` (`base` itself not included), or
// what stands at `path` itself (whose attributes are `pathAttributes`), is a
// reparse point.
bool linkOnTheWay(const char* base, const char* path, std::uint32_t pathAttributes, RunFolders& folders);

// The entry's source below moduleDir, or its destination below installDir
// (whose attributes the run has read), passes through a link: the entry is
// refused. The one place that decides it.
bool planFollowsLink(const PatchContext& context, const FilePlan& plan, std::uint32_t destinationAttributes,
                     RunFolders& folders);

// Holds every folder of the entry's source and destination ways (those taken
// already stay as they were taken); true when all are held, none a link:
// only then may the run create, swap or remove anything by their paths.
bool holdPlanWays(const PatchContext& context, const FilePlan& plan, RunFolders& folders);

// The two halves: in a sealed package a link on the way to a source is a
// change to the package (14), one on the way to a destination is not (2).
bool sourceFollowsLink(const PatchContext& context, const FilePlan& plan, RunFolders& folders);
bool destinationFollowsLink(const PatchContext& context, const FilePlan& plan, std::uint32_t destinationAttributes,
                            RunFolders& folders);

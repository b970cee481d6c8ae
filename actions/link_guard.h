// Links are not followed out of the package or the installation. A folder
// below either that is a reparse point (a junction, which any user may make
// without privilege, a symbolic link or a mount point) leads anywhere: a
// source read through it could be any file the administrator may read, a
// destination written through it any file he may write. Such an entry is not
// replaced; neither is one whose source or destination is itself a link. In a
// sealed package a link on the way to a source ends the run as a package
// altered since it was built. The check reads attributes by path, each folder once per
// run: a folder swapped for a link after it is a race that only the seal
// (for sources) closes.
#pragma once

#include <cstdint>

#include "actions/file_plan.h"
#include "actions/run_folders.h"
#include "settings/patch_context.h"

// True when `attributes` (of something that exists) are a reparse point's.
bool isLinkAttributes(std::uint32_t attributes);

// True when a folder of `path` below `base` (`base` itself not included), or
// what stands at `path` itself (whose attributes are `pathAttributes`), is a
// reparse point. Of a path that is not below `base`, every folder below its
// root counts.
bool linkOnTheWay(const char* base, const char* path, std::uint32_t pathAttributes, RunFolders& folders);

// The entry's source below moduleDir, or its destination below installDir
// (whose attributes the run has read), passes through a link.
bool planFollowsLink(const PatchContext& context, const FilePlan& plan, std::uint32_t destinationAttributes,
                     RunFolders& folders);

// The two halves: in a sealed package a link on the way to a source is a
// change to the package (14), one on the way to a destination is not (2).
bool sourceFollowsLink(const PatchContext& context, const FilePlan& plan, RunFolders& folders);
bool destinationFollowsLink(const PatchContext& context, const FilePlan& plan, std::uint32_t destinationAttributes,
                            RunFolders& folders);

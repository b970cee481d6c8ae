// Links are not followed out of the package or the installation. A folder
// below either that is a reparse point (a junction, which any user may make
// without privilege, a symbolic link or a mount point) leads anywhere: a
// source read through it could be any file the administrator may read, a
// destination written through it any file he may write. Such an entry is not
// replaced, sealed or not; neither is one whose source or destination is
// itself a link. The check reads attributes by path: a folder swapped for a
// link after it is a race that only the seal (for sources) closes.
#pragma once

#include "actions/file_plan.h"
#include "settings/patch_context.h"

// True when a folder of `path` below `base` (`base` itself not included), or
// what stands at `path` itself, is a reparse point. Of a path that is not
// below `base`, every folder below its root counts.
bool linkOnTheWay(const char* base, const char* path);

// The entry's source below moduleDir, or its destination below installDir,
// passes through a link.
bool planFollowsLink(const PatchContext& context, const FilePlan& plan);

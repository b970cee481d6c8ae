// File replacement for a sealed package: nothing is replaced until every
// source has been found to be what the seal says.
//
// Each source is opened so that others may read it but no one change, rename
// or delete it, and stays so until its copy is in place. It is read once:
// streamed into a temporary file beside its destination while it is hashed.
// Only when every source matches the seal record, and every temporary file is
// whole on disk, are they swapped in, one after another. A source that
// differs, or is reached through a link below the package folder, ends the
// stage with RESULT_PACKAGE_ALTERED (alteredFile names it, as the record
// does); one that another process holds with RESULT_PACKAGE_IN_USE (busyFile);
// a file that cannot be copied with 20; all with
// nothing replaced and every temporary file removed. An entry for which no
// temporary name fits beside its destination is not replaced (20): a sealed
// copy is never written in place.
#pragma once

#include <cstdint>
#include <vector>

#include "actions/run_folders.h"
#include "settings/patch_context.h"
#include "settings/result_code.h"

// `destinationAttributes`: per entry, as the run's survey read them;
// `folders`: the run's folders, held until the caller lets them go.
ResultCode replaceSealedFiles(const PatchContext& context, const std::vector<std::uint32_t>& destinationAttributes,
                              RunFolders& folders);

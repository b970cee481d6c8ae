#include "apply/files/temporary_beside.h"

#include <cstdio>

#include "platform/platform.h"

namespace {

struct LeftoverSearch {
    const char* folderStart;
    const char* folderEnd;
    std::uint32_t ownId;
};

// A temporary file whose run has ended is a leftover: the old fixed name
// (earlier builds), this run's own id (not made yet, so left by an ended
// process that had it), and any id of a process that no longer runs.
// Backups are never leftovers.
void removeIfLeftover(const char* name, void* context) {
    const auto* search = static_cast<const LeftoverSearch*>(context);
    const RunName runName = runNameOf(name);
    if (runName.kind != RunNameKind::OldTemporary && runName.kind != RunNameKind::Temporary) return;
    const bool ended = runName.kind == RunNameKind::OldTemporary || runName.owner == search->ownId ||
                       !platform::processRuns(runName.owner);
    char path[PATH_FIELD];
    if (ended && joinInFolder(search->folderStart, search->folderEnd, name, path)) platform::removeFileItself(path);
}

}  // namespace

void removeLeftoversBeside(const char* temporaryPath, std::uint32_t processId) {
    const LeftoverSearch search{temporaryPath, lastNameOf(temporaryPath), processId};
    char wildcard[sizeof RUN_NAME_START + 1];
    std::snprintf(wildcard, sizeof wildcard, "%s*", RUN_NAME_START);
    char pattern[PATH_FIELD];
    if (!joinInFolder(search.folderStart, search.folderEnd, wildcard, pattern)) return;
    platform::listMatchingNames(pattern, removeIfLeftover, const_cast<LeftoverSearch*>(&search));
}

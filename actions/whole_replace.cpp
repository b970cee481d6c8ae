#include "actions/whole_replace.h"

#include "actions/temporary_beside.h"
#include "platform/platform.h"

namespace {

bool exists(const char* path) { return platform::fileAttributes(path) != platform::INVALID_ATTRIBUTES; }

// After a failed ReplaceFileA: the destination may hold the original (1175,
// 1176), or stand empty with the original at the backup name (1177).
WholeReplace recover(const char* destinationPath, const char* temporaryPath, const char* backupPath) {
    if (!exists(destinationPath)) {
        // The original first: it keeps its security and streams.
        if (exists(backupPath) && platform::moveFileReplacing(backupPath, destinationPath)) {
            return WholeReplace::OriginalStands;
        }
        if (!platform::moveFileReplacing(temporaryPath, destinationPath)) return WholeReplace::TemporaryKept;
        if (exists(backupPath)) platform::removeFileItself(backupPath);
        return WholeReplace::Replaced;
    }
    // The destination stands; a backup beside it is a second copy.
    if (exists(backupPath)) platform::removeFileItself(backupPath);
    return WholeReplace::OriginalStands;
}

}  // namespace

WholeReplace replaceKeepingWhole(const char* destinationPath, const char* temporaryPath) {
    char backupPath[PATH_FIELD];
    backupPathFor(temporaryPath, backupPath);
    // A backup of an earlier run under our id would make ReplaceFileA fail.
    if (exists(destinationPath) && exists(backupPath)) platform::removeFileItself(backupPath);
    if (platform::replaceFileWithBackup(destinationPath, temporaryPath, backupPath) != platform::ReplaceResult::Replaced) {
        return recover(destinationPath, temporaryPath, backupPath);
    }
    platform::removeFileItself(backupPath);
    return WholeReplace::Replaced;
}

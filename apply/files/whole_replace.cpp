#include "apply/files/whole_replace.h"

#include "platform/platform.h"

namespace {

bool exists(const char* path) { return platform::fileAttributes(path) != platform::INVALID_ATTRIBUTES; }

// After a failed ReplaceFileA: the destination may hold the original (1175,
// 1176), or stand empty with the original at the backup name (1177). Only a
// call that got as far as moving the replaced file put it at the backup name;
// otherwise what stands there is an earlier swap's and is never put back.
WholeReplace recover(const char* destinationPath, const char* temporaryPath, const char* backupPath,
                     platform::ReplaceResult result) {
    if (!exists(destinationPath)) {
        // The original first: it keeps its security and streams.
        if (result != platform::ReplaceResult::NothingMoved && exists(backupPath) &&
            platform::moveFileReplacing(backupPath, destinationPath)) {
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

WholeReplace replaceKeepingWhole(const char* destinationPath, const char* temporaryPath, const char* backupPath) {
    platform::ReplaceResult result = platform::replaceFileWithBackup(destinationPath, temporaryPath, backupPath);
    // Where the system will not overwrite a backup, the one standing is a
    // second copy beside a standing destination: it goes, and the swap is
    // tried once more. Looked for only then, so that a swap costs no lookups.
    if (result == platform::ReplaceResult::NothingMoved && exists(destinationPath) && exists(backupPath)) {
        platform::removeFileItself(backupPath);
        result = platform::replaceFileWithBackup(destinationPath, temporaryPath, backupPath);
    }
    if (result != platform::ReplaceResult::Replaced) return recover(destinationPath, temporaryPath, backupPath, result);
    return WholeReplace::Replaced;
}

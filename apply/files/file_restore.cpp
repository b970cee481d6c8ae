#include "apply/files/file_restore.h"

#include "apply/files/temporary_beside.h"
#include "platform/platform.h"
#include "trail/run_log.h"

namespace {

bool exists(const std::string& path) {
    return !path.empty() && platform::fileAttributes(path.c_str()) != platform::INVALID_ATTRIBUTES;
}

// Only the run's own names are ever removed, whatever a journal says.
bool removeRunFile(const std::string& path) {
    if (!exists(path)) return true;
    if (!namedLikeTemporary(path.c_str())) return false;
    return platform::removeFileItself(path.c_str());
}

// A file the run put at the destination may carry the package's read-only
// attribute, which a rename onto it would be refused for.
bool moveOntoDestination(const std::string& from, const std::string& destination) {
    if (platform::moveFileReplacing(from.c_str(), destination.c_str())) return true;
    const std::uint32_t attributes = platform::fileAttributes(destination.c_str());
    if (attributes == platform::INVALID_ATTRIBUTES || (attributes & platform::ATTRIBUTE_READONLY) == 0) return false;
    platform::setFileAttributes(destination.c_str(), platform::ATTRIBUTE_NORMAL);
    return platform::moveFileReplacing(from.c_str(), destination.c_str());
}

// A backup kept beside the destination holds the destination's own former
// file; one kept away from it (a copy written in place) a copy of its bytes.
bool putBackupBack(const JournalFile& file) {
    if (!file.temporary.empty()) return moveOntoDestination(file.backup, file.destination);
    platform::setFileAttributes(file.destination.c_str(), platform::ATTRIBUTE_NORMAL);
    return platform::copyFile(file.backup.c_str(), file.destination.c_str()) &&
           removeRunFile(file.backup);
}

}  // namespace

bool restoreFile(const JournalFile& file, bool swapsBegan) {
    const char* destination = file.destination.c_str();
    if (swapsBegan) {
        if (file.existed && exists(file.backup)) {
            if (!putBackupBack(file)) return false;
            logFile("restored", destination, fileBytes(destination));
        } else if (file.existed && !exists(file.destination) && exists(file.temporary)) {
            // The former file is lost already: the new one rather than nothing.
            if (!platform::moveFileReplacing(file.temporary.c_str(), destination)) return false;
            logFile("replaced", destination, fileBytes(destination));
        } else if (!file.existed && !exists(file.temporary) && exists(file.destination)) {
            if (!platform::removeFileItself(destination)) return false;
            logFile("removed", destination, 0);
        }
    }
    return removeRunFile(file.temporary);
}

bool settleFile(const JournalFile& file) {
    const bool temporaryGone = removeRunFile(file.temporary);
    return removeRunFile(file.backup) && temporaryGone;
}

#include "actions/run_folders.h"

#include "actions/link_guard.h"
#include "actions/temporary_beside.h"
#include "platform/platform.h"

RunFolders::~RunFolders() {
    for (const auto& folder : backups_) {
        const Backup& backup = folder.second;
        if (backup.kept || backup.path[0] == '\0') continue;
        if (!platform::deleteFile(backup.path)) platform::removeFileItself(backup.path);
    }
}

const RunFolders::Folder& RunFolders::hold(const std::string& path) {
    const auto [found, added] = folders_.try_emplace(path);
    Folder& folder = found->second;
    if (!added) return folder;
    // One act: the attributes judged are those of the folder now held.
    std::uint32_t attributes = platform::INVALID_ATTRIBUTES;
    folder.handle = platform::ScopedFolder(platform::holdFolder(path.c_str(), &attributes));
    folder.link = folder.handle && isLinkAttributes(attributes);
    return folder;
}

void RunFolders::clearLeftoversOnce(const char* temporaryPath) {
    if (cleared_.insert(folderOf(temporaryPath)).second) removeLeftoversBeside(temporaryPath, processId_);
}

const char* RunFolders::backupBeside(const char* temporaryPath) {
    const auto found = backups_.try_emplace(folderOf(temporaryPath)).first;
    Backup& backup = found->second;
    if (backup.path[0] == '\0' && !backupPathBeside(temporaryPath, processId_, backup.path)) return nullptr;
    return backup.path;
}

void RunFolders::keepBackupBeside(const char* temporaryPath) {
    const auto found = backups_.find(folderOf(temporaryPath));
    if (found != backups_.end()) found->second.kept = true;
}

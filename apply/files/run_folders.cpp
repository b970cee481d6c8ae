#include "apply/files/run_folders.h"

#include "apply/files/temporary_beside.h"
#include "platform/platform.h"

bool isLinkAttributes(std::uint32_t attributes) {
    return attributes != platform::INVALID_ATTRIBUTES && (attributes & platform::ATTRIBUTE_REPARSE_POINT) != 0;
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

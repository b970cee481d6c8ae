#include "apply/files/install_folder_warning.h"

#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace {

char warning[INSTALL_FOLDER_WARNING_SIZE];

}  // namespace

void forgetInstallFolderWarning() { warning[0] = '\0'; }

void checkInstallFolderWriters(const PatchContext& context, RunFolders& folders) {
    forgetInstallFolderWarning();
    if (context.installDir[0] == '\0') return;
    const RunFolders::Folder& folder = folders.hold(std::string(context.installDir));
    if (!folder.handle) return;
    char accounts[512];
    if (platform::folderWriters(folder.handle.get(), accounts, sizeof accounts) != platform::FolderWriters::Others) {
        return;
    }
    std::snprintf(warning, sizeof warning,
                  "Warning: accounts other than administrators may write the installation folder %s (%s): a "
                  "standard user could change the product's files between runs, or race a run. Allow only "
                  "Administrators and SYSTEM to write it.",
                  context.installDir, accounts);
}

const char* installFolderWarning() { return warning; }

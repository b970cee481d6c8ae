#include <cstring>

#include "app/load_text.h"
#include "platform/platform.h"
#include "settings/bounded_text.h"
#include "settings/load_settings.h"
#include "settings/products.h"
#include "settings/read_setting.h"
#include "settings/setting_keys.h"

namespace {

[[noreturn]] void refuse(ResultCode code) { throw code; }

// installDir, a backslash and the destination the FILE line gave; false when
// the whole path does not fit in a path field.
bool completeDestination(const char* installDir, const char* relative, char (&completed)[PATH_FIELD]) {
    return copyText(completed, installDir) && appendText(completed, "\\") && appendText(completed, relative);
}

void completeDestinations(PatchContext& context) {
    // Every destination is checked before any is changed, so a refused load
    // leaves each one as its line gave it.
    char completed[PATH_FIELD];
    for (const FileEntry& entry : context.files) {
        if (!completeDestination(context.installDir, entry.destPath, completed)) {
            refuse(RESULT_SETTINGS_UNREADABLE);
        }
    }
    for (FileEntry& entry : context.files) {
        char relative[PATH_FIELD];
        std::memcpy(relative, entry.destPath, sizeof relative);
        completeDestination(context.installDir, relative, entry.destPath);
    }
}

}  // namespace

void loadInstallationRecord(PatchContext& context) {
    char windowsDir[PATH_FIELD] = {};
    const std::uint32_t windowsDirLength = platform::windowsDirectory(windowsDir, PATH_FIELD);
    windowsDir[PATH_FIELD - 1] = '\0';
    // Too long for the buffer, or for a record path: no cut path is ever used.
    char recordFolder[PATH_FIELD];
    if (windowsDirLength >= PATH_FIELD || !copyText(recordFolder, windowsDir) ||
        !appendText(recordFolder, "\\")) {
        refuse(RESULT_SETTINGS_UNREADABLE);
    }
    copyText(context.productIniPath, recordFolder);

    const Product* product = findProduct(context.target[0]);
    if (product == nullptr) refuse(RESULT_SETTINGS_UNREADABLE);

    char recordPath[PATH_FIELD];
    const bool recordPathFits = copyText(recordPath, recordFolder) && appendText(recordPath, product->recordFile);
    copyText(context.productName,
             product->displayName != nullptr ? product->displayName : loadText(product->nameMessage));
    if (!recordPathFits) refuse(RESULT_SETTINGS_UNREADABLE);
    copyText(context.productIniPath, recordPath);

    if (!fileExists(context.productIniPath)) refuse(RESULT_NOT_INSTALLED);

    readKey(keys::record::VERSION, context.productIniPath, context.installedVersion);
    if (context.installedVersion[0] == '\0') refuse(RESULT_SETTINGS_UNREADABLE);
    readKey(keys::record::PLATFORM, context.productIniPath, context.platform);
    context.installedSpNo = readNumberKey(keys::record::SPNO651, context.productIniPath);
    context.installedPtNo = readNumberKey(keys::record::PTNO, context.productIniPath);
    readKey(keys::record::VORN_INST, context.productIniPath, context.editionMarker);
    readKey(keys::record::DIR, context.productIniPath, context.installDir);
    if (context.installDir[0] == '\0') refuse(RESULT_SETTINGS_UNREADABLE);

    completeDestinations(context);
}

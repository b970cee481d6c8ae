#include <cstring>

#include "platform/platform.h"
#include "package/bounded_text.h"
#include "package/load_settings.h"
#include "package/products.h"
#include "package/read_setting.h"
#include "package/setting_keys.h"

namespace {

// Reads a key the record must hold; refuses it when missing, undecodable or empty.
template <std::size_t N>
void readRequired(const keys::SettingKey& key, const ProfileFile& record, char (&output)[N]) {
    LoadFault fault = readKeyFault(key, record, output);
    if (fault.reason == LoadReason::None && output[0] == '\0') fault.reason = LoadReason::Empty;
    if (fault.reason != LoadReason::None) throw fault;
}

// installDir, a backslash and the destination the FILE line gave; false when
// the whole path does not fit in a path field.
bool completeDestination(const char* installDir, const char* relative, char (&completed)[PATH_FIELD]) {
    return copyText(completed, installDir) && appendText(completed, "\\") && appendText(completed, relative);
}

void completeDestinations(PatchContext& context) {
    // Every destination is checked before any is changed, so a refused load
    // leaves each one as its line gave it.
    char completed[PATH_FIELD];
    for (std::size_t i = 0; i < context.files.size(); ++i) {
        if (!completeDestination(context.installDir, context.files[i].destPath, completed)) {
            refuseLoad(LoadReason::DestinationTooLong, &keys::description::FILE, static_cast<std::int32_t>(i + 1));
        }
    }
    for (FileEntry& entry : context.files) {
        char relative[PATH_FIELD];
        std::memcpy(relative, entry.destPath, sizeof relative);
        completeDestination(context.installDir, relative, entry.destPath);
    }
}

// The name a message shows for the product: its own, or the text of its
// message in the interface language (empty when there is none).
void copyProductName(const Product& product, char (&name)[PATH_FIELD]) {
    if (product.displayName != nullptr) {
        copyText(name, product.displayName);
    } else if (platform::loadString(product.nameMessage, name, PATH_FIELD) <= 0) {
        name[0] = '\0';
    }
}

// The record, read once, whole, like the description; one that is there but
// cannot be read reads as empty, as the profile calls read it.
ProfileFile readRecord(const char* path) {
    if (!fileExists(path)) refuseLoad(LoadReason::NotInstalled);
    ProfileFile record;
    if (readProfileFile(path, &record) == WholeRead::TooLarge) refuseLoad(LoadReason::RecordTooLarge);
    return record;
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
        refuseLoad(LoadReason::WindowsDirectoryTooLong);
    }
    copyText(context.productIniPath, recordFolder);

    const Product* product = findProduct(context.target[0]);
    if (product == nullptr) refuseLoad(LoadReason::UnknownTarget, &keys::description::TARGET);

    char recordPath[PATH_FIELD];
    const bool recordPathFits = copyText(recordPath, recordFolder) && appendText(recordPath, product->recordFile);
    copyProductName(*product, context.productName);
    if (!recordPathFits) refuseLoad(LoadReason::RecordPathTooLong);
    copyText(context.productIniPath, recordPath);

    const ProfileFile record = readRecord(context.productIniPath);

    readRequired(keys::record::VERSION, record, context.installedVersion);
    readKey(keys::record::PLATFORM, record, context.platform);
    context.installedSpNo = readNumberKey(keys::record::SPNO651, record);
    context.installedPtNo = readNumberKey(keys::record::PTNO, record);
    readKey(keys::record::VORN_INST, record, context.editionMarker);
    readRequired(keys::record::DIR, record, context.installDir);

    completeDestinations(context);
}

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "package/bounded_text.h"
#include "package/list_line.h"
#include "package/load_settings.h"
#include "package/number_text.h"
#include "package/read_setting.h"
#include "package/run_names.h"
#include "package/setting_keys.h"

namespace {

// A count of a list: absent reads as 0; present but undecodable, too long or
// not a plain number from 0 up ("-1", "2x") is a damaged package, never an
// empty list (that would record a patch as applied without applying it).
std::int32_t readCount(const ProfileFile& description, const keys::SettingKey& key) {
    char text[PATH_FIELD] = {};
    const LoadFault fault = readKeyFault(key, description, text);
    if (fault.reason == LoadReason::None) {
        std::int32_t count = 0;
        if (!readCountText(text, &count)) refuseLoad(LoadReason::NotACount, &key);
        return count;
    }
    std::string stored;
    if (description.index.find(key.section, key.name, &stored)) throw fault;  // present, even empty
    return 0;
}

// Reads the n-th line of a list (FILE1, FILE2, ..., REGISTRY10, ...) into
// `line`; refuses one that is missing, does not decode or is empty.
template <std::size_t N>
void readListLine(const ProfileFile& description, const keys::ListKey& list, std::int32_t n, char (&line)[N]) {
    static_assert(N >= 1);
    char name[32];
    std::snprintf(name, sizeof name, "%s%ld", list.line->name, static_cast<long>(n));
    const std::size_t width = list.line->width < N ? list.line->width : N;
    LoadFault fault = readValue(list.line->section, name, list.line->defaultValue, line,
                                static_cast<std::int32_t>(width), description);
    if (fault.reason == LoadReason::None && line[0] == '\0') fault.reason = LoadReason::Empty;
    if (fault.reason != LoadReason::None) {
        fault.key = list.line;
        fault.index = n;
        throw fault;
    }
}

// A line's own fault, told of the line's number.
void refuseLine(LoadFault fault, std::int32_t n) {
    if (fault.reason == LoadReason::None) return;
    fault.index = n;
    throw fault;
}

void readFileEntries(PatchContext& context, const ProfileFile& description) {
    // Counted past the 32-bit range, so that the last line's number cannot wrap.
    for (long long line = 1; line <= context.fileCount; ++line) {
        const auto n = static_cast<std::int32_t>(line);
        char text[keys::description::FILE.width] = {};
        readListLine(description, keys::FILE_LIST, n, text);
        FileEntry entry{};
        refuseLine(readFileLine(text, entry), n);
        // Refused here rather than at its turn in the copy, after the files
        // before it were replaced.
        if (namedLikeTemporary(entry.destPath)) {
            LoadFault fault;
            fault.key = keys::FILE_LIST.line;
            fault.reason = LoadReason::NamedLikeTemporary;
            fault.field = 3;
            refuseLine(fault, n);
        }
        appendFile(context, entry);
    }
}

void readRegistryEntries(PatchContext& context, const ProfileFile& description) {
    for (long long line = 1; line <= context.registryCount; ++line) {
        const auto n = static_cast<std::int32_t>(line);
        char text[keys::description::REGISTRY.width] = {};
        readListLine(description, keys::REGISTRY_LIST, n, text);
        RegistryEntry entry{};
        refuseLine(readRegistryLine(text, entry), n);
        appendRegistry(context, entry);
    }
}

// The description beside the executable, read once, whole: every value comes
// from these bytes. One that is there but cannot be read reads as empty, as
// the profile calls read it.
ProfileFile readDescription(const PatchContext& context) {
    if (!fileExists(context.descriptionPath)) refuseLoad(LoadReason::NoDescription);
    ProfileFile description;
    if (readProfileFile(context.descriptionPath, &description) == WholeRead::TooLarge) {
        refuseLoad(LoadReason::DescriptionTooLarge);
    }
    return description;
}

// The module's name and the boxes' title in the interface language.
void readNames(PatchContext& context, const ProfileFile& description) {
    const std::uint16_t language = platform::userInterfaceLanguage();
    if (language == platform::LANGUAGE_JAPANESE) {
        readKey(keys::description::MODULE_NM, description, context.moduleName);
        readKey(keys::description::TITLE_NM, description, context.title);
    } else if (language == platform::LANGUAGE_ENGLISH_US) {
        readKey(keys::description::MODULE_NM_E, description, context.moduleName);
        readKey(keys::description::TITLE_NM_E, description, context.title);
    }
    if (context.title[0] == '\0') copyText(context.title, context.moduleName);
}

}  // namespace

void loadPatchDescription(PatchContext& context, const ProfileFile* checked) {
    const std::int32_t moduleDirResult = getModuleDir(context.moduleDir, PATH_FIELD);
    const bool pathFits = copyText(context.descriptionPath, context.moduleDir) &&
                          appendText(context.descriptionPath, "\\") &&
                          appendText(context.descriptionPath, keys::DESCRIPTION_FILE_NAME);
    if (moduleDirResult != 0) refuseLoad(LoadReason::NoModuleDirectory);
    // A cut path would name another file: refuse it rather than read that.
    if (!pathFits) refuseLoad(LoadReason::DescriptionPathTooLong);
    // Bytes the seal check read and compared are never read again by path.
    ProfileFile own;
    if (checked == nullptr) own = readDescription(context);
    const ProfileFile& description = checked != nullptr ? *checked : own;

    readKey(keys::description::TARGET, description, context.target);
    context.moduleType = readNumberKey(keys::description::MODULE_TYPE, description);

    readNames(context, description);

    readKey(keys::description::VERSION, description, context.version);
    readKey(keys::description::VERSION_DISP, description, context.versionDisp);
    context.spNo = readNumberKey(keys::description::SPNO651, description);
    context.ptNo = readNumberKey(keys::description::PTNO, description);
    context.fileCount = readCount(description, *keys::FILE_LIST.count);
    readFileEntries(context, description);

    context.registryCount = readCount(description, *keys::REGISTRY_LIST.count);
    readRegistryEntries(context, description);
}

#include <cstdio>
#include <cstring>

#include "actions/temporary_beside.h"
#include "platform/platform.h"
#include "settings/bounded_text.h"
#include "settings/list_line.h"
#include "settings/load_settings.h"
#include "settings/number_text.h"
#include "settings/read_setting.h"
#include "settings/setting_keys.h"

namespace {

// A count of a list: absent reads as 0; present but undecodable, too long or
// not a plain number from 0 up ("-1", "2x") is a damaged package, never an
// empty list (that would record a patch as applied without applying it).
std::int32_t readCount(const PatchContext& context, const keys::SettingKey& key) {
    char text[PATH_FIELD] = {};
    const LoadFault fault = readKeyFault(key, context.descriptionPath, text);
    if (fault.reason == LoadReason::None) {
        std::int32_t count = 0;
        if (!readCountText(text, &count)) refuseLoad(LoadReason::NotACount, &key);
        return count;
    }
    // A default no stored value can equal (the codec's alphabet has no control
    // characters) tells an absent key from a present one.
    constexpr char ABSENT[] = "\x01";
    char stored[sizeof ABSENT + 1] = {};
    platform::readProfileString(key.section, key.name, ABSENT, stored, sizeof stored, context.descriptionPath);
    if (std::strcmp(stored, ABSENT) != 0) throw fault;
    return 0;
}

// Reads the n-th line of a list (FILE1, FILE2, ..., REGISTRY10, ...) into
// `line`; refuses one that is missing, does not decode or is empty.
template <std::size_t N>
void readListLine(const PatchContext& context, const keys::ListKey& list, std::int32_t n, char (&line)[N]) {
    static_assert(N >= 1);
    char name[32];
    std::snprintf(name, sizeof name, "%s%ld", list.line->name, static_cast<long>(n));
    const std::size_t width = list.line->width < N ? list.line->width : N;
    LoadFault fault = readValue(list.line->section, name, list.line->defaultValue, line,
                                static_cast<std::int32_t>(width), context.descriptionPath);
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

void readFileEntries(PatchContext& context) {
    // Counted past the 32-bit range, so that the last line's number cannot wrap.
    for (long long line = 1; line <= context.fileCount; ++line) {
        const auto n = static_cast<std::int32_t>(line);
        char text[keys::description::FILE.width] = {};
        readListLine(context, keys::FILE_LIST, n, text);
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

void readRegistryEntries(PatchContext& context) {
    for (long long line = 1; line <= context.registryCount; ++line) {
        const auto n = static_cast<std::int32_t>(line);
        char text[keys::description::REGISTRY.width] = {};
        readListLine(context, keys::REGISTRY_LIST, n, text);
        RegistryEntry entry{};
        refuseLine(readRegistryLine(text, entry), n);
        appendRegistry(context, entry);
    }
}

}  // namespace

void loadPatchDescription(PatchContext& context) {
    const std::int32_t moduleDirResult = getModuleDir(context.moduleDir, PATH_FIELD);
    const bool pathFits = copyText(context.descriptionPath, context.moduleDir) &&
                          appendText(context.descriptionPath, "\\") &&
                          appendText(context.descriptionPath, keys::DESCRIPTION_FILE_NAME);
    if (moduleDirResult != 0) refuseLoad(LoadReason::NoModuleDirectory);
    // A cut path would name another file: refuse it rather than read that.
    if (!pathFits) refuseLoad(LoadReason::DescriptionPathTooLong);
    if (!fileExists(context.descriptionPath)) refuseLoad(LoadReason::NoDescription);

    readKey(keys::description::TARGET, context.descriptionPath, context.target);
    context.moduleType = readNumberKey(keys::description::MODULE_TYPE, context.descriptionPath);

    const std::uint16_t language = platform::userInterfaceLanguage();
    if (language == platform::LANGUAGE_JAPANESE) {
        readKey(keys::description::MODULE_NM, context.descriptionPath, context.moduleName);
        readKey(keys::description::TITLE_NM, context.descriptionPath, context.title);
    } else if (language == platform::LANGUAGE_ENGLISH_US) {
        readKey(keys::description::MODULE_NM_E, context.descriptionPath, context.moduleName);
        readKey(keys::description::TITLE_NM_E, context.descriptionPath, context.title);
    }
    if (context.title[0] == '\0') copyText(context.title, context.moduleName);

    readKey(keys::description::VERSION, context.descriptionPath, context.version);
    readKey(keys::description::VERSION_DISP, context.descriptionPath, context.versionDisp);
    context.spNo = readNumberKey(keys::description::SPNO651, context.descriptionPath);
    context.ptNo = readNumberKey(keys::description::PTNO, context.descriptionPath);
    context.fileCount = readCount(context, *keys::FILE_LIST.count);
    readFileEntries(context);

    context.registryCount = readCount(context, *keys::REGISTRY_LIST.count);
    readRegistryEntries(context);
}

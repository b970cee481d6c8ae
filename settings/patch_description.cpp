#include <cstdio>
#include <cstring>
#include <string_view>

#include "actions/temporary_beside.h"
#include "platform/platform.h"
#include "settings/bounded_text.h"
#include "settings/field_split.h"
#include "settings/load_settings.h"
#include "settings/number_text.h"
#include "settings/read_setting.h"
#include "settings/relative_path.h"
#include "settings/setting_keys.h"

namespace {

constexpr char SECTION[] = "INSTALL";
constexpr std::uint16_t LANGUAGE_JAPANESE = 1041;
constexpr std::uint16_t LANGUAGE_ENGLISH_US = 1033;
constexpr std::size_t FILE_FIELDS = 3;
constexpr std::size_t REGISTRY_FIELDS = 5;
constexpr std::int32_t REGISTRY_LINE_SIZE = 4096;

[[noreturn]] void refuse() { throw ResultCode{RESULT_SETTINGS_UNREADABLE}; }

void readText(const PatchContext& context, const char* key, char* output, std::size_t capacity) {
    readSetting(SECTION, key, "", output, static_cast<std::int32_t>(capacity), context.descriptionPath);
}

// A count of a list: absent reads as 0; present but undecodable, too long or
// not a plain number from 0 up ("-1", "2x") is a damaged package, never an
// empty list (that would record a patch as applied without applying it).
std::int32_t readCount(const PatchContext& context, const keys::SettingKey& key) {
    char text[PATH_FIELD] = {};
    if (readKey(key, context.descriptionPath, text) == 0) {
        std::int32_t count = 0;
        if (!readCountText(text, &count)) refuse();
        return count;
    }
    // A default no stored value can equal (the codec's alphabet has no control
    // characters) tells an absent key from a present one.
    constexpr char ABSENT[] = "\x01";
    char stored[sizeof ABSENT + 1] = {};
    platform::readProfileString(key.section, key.name, ABSENT, stored, sizeof stored, context.descriptionPath);
    if (std::strcmp(stored, ABSENT) != 0) refuse();
    return 0;
}

// The key of the n-th list line: FILE1, FILE2, ..., REGISTRY10, ...
void formListKey(char (&key)[32], const char* name, long long n) {
    std::snprintf(key, sizeof key, "%s%lld", name, n);
}

// Copies one field of a line into an entry's field; false when it does not fit.
template <std::size_t N>
bool copyField(char (&destination)[N], std::string_view field) {
    if (field.size() >= N) return false;
    std::memcpy(destination, field.data(), field.size());
    destination[field.size()] = '\0';
    return true;
}

void readFileEntries(PatchContext& context) {
    for (long long n = 1; n <= context.fileCount; ++n) {
        char key[32];
        formListKey(key, "FILE", n);
        FileEntry entry{};
        char line[PATH_FIELD] = {};
        readText(context, key, line, sizeof line);
        if (line[0] == '\0') refuse();

        std::string_view fields[FILE_FIELDS];
        if (splitFields(line, fields, FILE_FIELDS) < FILE_FIELDS) refuse();
        if (!copyField(entry.mode, fields[0]) || !copyField(entry.sourceName, fields[1]) ||
            !copyField(entry.destPath, fields[2])) {
            refuse();
        }
        // Both are joined to a folder later: anything but names below it
        // (a drive, "..", a device, a stream) would reach outside it.
        if (checkRelativePath(entry.sourceName) != RelativePathFault::None ||
            checkRelativePath(entry.destPath) != RelativePathFault::None) {
            refuse();
        }
        // Refused here rather than at its turn in the copy, after the files
        // before it were replaced.
        if (namedLikeTemporary(entry.destPath)) refuse();
        appendFile(context, entry);
    }
}

void readRegistryEntries(PatchContext& context) {
    for (long long n = 1; n <= context.registryCount; ++n) {
        char key[32];
        formListKey(key, "REGISTRY", n);
        RegistryEntry entry{};
        char line[REGISTRY_LINE_SIZE] = {};
        readText(context, key, line, sizeof line);
        if (line[0] == '\0') refuse();

        std::string_view fields[REGISTRY_FIELDS];
        if (splitFields(line, fields, REGISTRY_FIELDS) < REGISTRY_FIELDS) refuse();
        if (!copyField(entry.action, fields[0]) || !copyField(entry.rootName, fields[1]) ||
            !copyField(entry.subKey, fields[2]) || !copyField(entry.valueName, fields[3]) ||
            !copyField(entry.data, fields[4])) {
            refuse();
        }
        appendRegistry(context, entry);
    }
}

}  // namespace

void loadPatchDescription(PatchContext& context) {
    const std::int32_t moduleDirResult = getModuleDir(context.moduleDir, PATH_FIELD);
    const bool pathFits = copyText(context.descriptionPath, context.moduleDir) &&
                          appendText(context.descriptionPath, "\\") &&
                          appendText(context.descriptionPath, keys::DESCRIPTION_FILE_NAME);
    if (moduleDirResult != 0) refuse();
    // A cut path would name another file: refuse it rather than read that.
    if (!pathFits) refuse();
    if (!fileExists(context.descriptionPath)) refuse();

    readKey(keys::description::TARGET, context.descriptionPath, context.target);
    context.moduleType = readNumberKey(keys::description::MODULE_TYPE, context.descriptionPath);

    const std::uint16_t language = platform::userInterfaceLanguage();
    if (language == LANGUAGE_JAPANESE) {
        readKey(keys::description::MODULE_NM, context.descriptionPath, context.moduleName);
        readKey(keys::description::TITLE_NM, context.descriptionPath, context.title);
    } else if (language == LANGUAGE_ENGLISH_US) {
        readKey(keys::description::MODULE_NM_E, context.descriptionPath, context.moduleName);
        readKey(keys::description::TITLE_NM_E, context.descriptionPath, context.title);
    }
    if (context.title[0] == '\0') copyText(context.title, context.moduleName);

    readKey(keys::description::VERSION, context.descriptionPath, context.version);
    readKey(keys::description::VERSION_DISP, context.descriptionPath, context.versionDisp);
    context.spNo = readNumberKey(keys::description::SPNO651, context.descriptionPath);
    context.ptNo = readNumberKey(keys::description::PTNO, context.descriptionPath);
    context.fileCount = readCount(context, keys::description::FILES);
    readFileEntries(context);

    context.registryCount = readCount(context, keys::description::REGISTRIES);
    readRegistryEntries(context);
}

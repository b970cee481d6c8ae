#include <cstdio>
#include <cstring>
#include <string_view>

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

// One of the single keys, into a field of the key's width (bounded by the field).
template <std::size_t N>
void readKey(const PatchContext& context, const keys::SettingKey& key, char (&output)[N]) {
    const std::size_t width = key.width < N ? key.width : N;
    readSetting(key.section, key.name, key.defaultValue, output, static_cast<std::int32_t>(width),
                context.descriptionPath);
}

std::int32_t readNumberKey(const PatchContext& context, const keys::SettingKey& key) {
    char text[PATH_FIELD] = {};
    readKey(context, key, text);
    return readNumber(text);
}

// A count of a list: absent reads as 0; present but undecodable or too long
// is a damaged package, never an empty list (that would record a patch as
// applied without applying it).
std::int32_t readCount(const PatchContext& context, const keys::SettingKey& key) {
    char text[PATH_FIELD] = {};
    const std::size_t width = key.width < sizeof text ? key.width : sizeof text;
    if (readSetting(key.section, key.name, key.defaultValue, text, static_cast<std::int32_t>(width),
                    context.descriptionPath) == 0) {
        return readNumber(text);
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

    readKey(context, keys::description::TARGET, context.target);
    context.moduleType = readNumberKey(context, keys::description::MODULE_TYPE);

    const std::uint16_t language = platform::userInterfaceLanguage();
    if (language == LANGUAGE_JAPANESE) {
        readKey(context, keys::description::MODULE_NM, context.moduleName);
        readKey(context, keys::description::TITLE_NM, context.title);
    } else if (language == LANGUAGE_ENGLISH_US) {
        readKey(context, keys::description::MODULE_NM_E, context.moduleName);
        readKey(context, keys::description::TITLE_NM_E, context.title);
    }
    if (context.title[0] == '\0') copyText(context.title, context.moduleName);

    readKey(context, keys::description::VERSION, context.version);
    readKey(context, keys::description::VERSION_DISP, context.versionDisp);
    context.spNo = readNumberKey(context, keys::description::SPNO651);
    context.ptNo = readNumberKey(context, keys::description::PTNO);
    context.fileCount = readCount(context, keys::description::FILES);
    readFileEntries(context);

    context.registryCount = readCount(context, keys::description::REGISTRIES);
    readRegistryEntries(context);
}

// Every key the applier reads from its two INI files: the section, the width
// of the field its value is decoded into (NUL counted) and the default it
// reads as when it is missing or unreadable. The loaders, the level record and
// tlvkit read them here; a field of the patch context is as wide as its key.
#pragma once

#include <cstddef>

#include "package/patch_context.h"

namespace keys {

constexpr char DESCRIPTION_SECTION[] = "INSTALL";
constexpr char RECORD_SECTION[] = "LICENSE";
constexpr char DESCRIPTION_FILE_NAME[] = "tlvIni.ini";

// A registry line is read into a text of this width before it is split.
constexpr std::size_t REGISTRY_LINE_WIDTH = 4096;

enum class ValueKind { Text, Number, FileLine, RegistryLine };

struct SettingKey {
    const char* section;
    const char* name;  // "FILE" and "REGISTRY" stand for FILE<n> and REGISTRY<n>
    std::size_t width;
    const char* defaultValue;
    ValueKind kind;    // a number is decoded into a text of its width, then read
    bool required;     // missing, empty or unreadable, the applier refuses the file
};

namespace description {
inline constexpr SettingKey TARGET{DESCRIPTION_SECTION, "TARGET", PATH_FIELD, "", ValueKind::Text, true};
inline constexpr SettingKey MODULE_TYPE{DESCRIPTION_SECTION, "MODULE_TYPE", PATH_FIELD, "", ValueKind::Number, false};
inline constexpr SettingKey MODULE_NM{DESCRIPTION_SECTION, "MODULE_NM", PATH_FIELD, "", ValueKind::Text, false};
inline constexpr SettingKey TITLE_NM{DESCRIPTION_SECTION, "TITLE_NM", PATH_FIELD, "", ValueKind::Text, false};
inline constexpr SettingKey MODULE_NM_E{DESCRIPTION_SECTION, "MODULE_NM_E", PATH_FIELD, "", ValueKind::Text, false};
inline constexpr SettingKey TITLE_NM_E{DESCRIPTION_SECTION, "TITLE_NM_E", PATH_FIELD, "", ValueKind::Text, false};
inline constexpr SettingKey VERSION{DESCRIPTION_SECTION, "VERSION", PATH_FIELD, "", ValueKind::Text, false};
inline constexpr SettingKey VERSION_DISP{DESCRIPTION_SECTION, "VERSION_DISP", PATH_FIELD, "", ValueKind::Text, false};
inline constexpr SettingKey SPNO651{DESCRIPTION_SECTION, "SPNO651", PATH_FIELD, "", ValueKind::Number, false};
inline constexpr SettingKey PTNO{DESCRIPTION_SECTION, "PTNO", PATH_FIELD, "", ValueKind::Number, false};
inline constexpr SettingKey FILES{DESCRIPTION_SECTION, "FILES", PATH_FIELD, "", ValueKind::Number, false};
inline constexpr SettingKey FILE{DESCRIPTION_SECTION, "FILE", PATH_FIELD, "", ValueKind::FileLine, true};
inline constexpr SettingKey REGISTRIES{DESCRIPTION_SECTION, "REGISTRIES", PATH_FIELD, "", ValueKind::Number, false};
inline constexpr SettingKey REGISTRY{DESCRIPTION_SECTION, "REGISTRY", REGISTRY_LINE_WIDTH, "",
                                     ValueKind::RegistryLine, true};
}  // namespace description

namespace record {
inline constexpr SettingKey VERSION{RECORD_SECTION, "VERSION", SHORT_FIELD, "", ValueKind::Text, true};
inline constexpr SettingKey PLATFORM{RECORD_SECTION, "PLATFORM", PATH_FIELD, "x86", ValueKind::Text, false};
inline constexpr SettingKey SPNO651{RECORD_SECTION, "SPNO651", PATH_FIELD, "", ValueKind::Number, false};
inline constexpr SettingKey PTNO{RECORD_SECTION, "PTNO", PATH_FIELD, "0", ValueKind::Number, false};
inline constexpr SettingKey VORN_INST{RECORD_SECTION, "VORN_INST", PATH_FIELD, "", ValueKind::Text, false};
inline constexpr SettingKey DIR{RECORD_SECTION, "DIR", PATH_FIELD, "", ValueKind::Text, true};
}  // namespace record

// A list line's fields, split at commas, each into an entry field of this
// width (NUL counted): a FILE line gives mode, source and destination; a
// REGISTRY line action, root, sub-key, value name and data.
inline constexpr std::size_t FILE_FIELD_WIDTHS[] = {sizeof FileEntry{}.mode, sizeof FileEntry{}.sourceName,
                                                    sizeof FileEntry{}.destPath};
inline constexpr std::size_t REGISTRY_FIELD_WIDTHS[] = {
    sizeof RegistryEntry{}.action, sizeof RegistryEntry{}.rootName, sizeof RegistryEntry{}.subKey,
    sizeof RegistryEntry{}.valueName, sizeof RegistryEntry{}.data};

// One list of the patch description: its lines FILE1..FILE<count> (or
// REGISTRY...) and the key that counts them.
struct ListKey {
    const SettingKey* line;
    const SettingKey* count;
    const std::size_t* fieldWidths;
    std::size_t fields;
};
inline constexpr ListKey FILE_LIST{&description::FILE, &description::FILES, FILE_FIELD_WIDTHS,
                                   sizeof FILE_FIELD_WIDTHS / sizeof FILE_FIELD_WIDTHS[0]};
inline constexpr ListKey REGISTRY_LIST{&description::REGISTRY, &description::REGISTRIES, REGISTRY_FIELD_WIDTHS,
                                       sizeof REGISTRY_FIELD_WIDTHS / sizeof REGISTRY_FIELD_WIDTHS[0]};

// The list whose lines are of `kind` (FileLine or RegistryLine).
constexpr const ListKey& listOf(ValueKind kind) { return kind == ValueKind::RegistryLine ? REGISTRY_LIST : FILE_LIST; }

// Every key above, the patch description's first, for tools that list them.
inline constexpr const SettingKey* ALL[] = {
    &description::TARGET,     &description::MODULE_TYPE, &description::MODULE_NM, &description::TITLE_NM,
    &description::MODULE_NM_E, &description::TITLE_NM_E, &description::VERSION,   &description::VERSION_DISP,
    &description::SPNO651,    &description::PTNO,        &description::FILES,     &description::FILE,
    &description::REGISTRIES, &description::REGISTRY,
    &record::VERSION,         &record::PLATFORM,         &record::SPNO651,        &record::PTNO,
    &record::VORN_INST,       &record::DIR,
};

}  // namespace keys

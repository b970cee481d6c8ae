#pragma once

#include <cstddef>
#include <cstdint>

#include "package/load_fault.h"
#include "package/profile_file.h"
#include "package/setting_keys.h"

// Reads one encoded value from an INI file read whole, decodes it into
// `output` (`capacity` bytes, the width of the receiving field) and returns
// 0; or puts `defaultValue` there and returns -1 when the value is missing,
// empty, fails to decode or does not fit. The file at `iniPath` is read once
// for this one value: for tools and tests; the loaders read their file once
// and take every value from the profile.
std::int32_t readSetting(const char* section, const char* key, const char* defaultValue,
                         char* output, std::int32_t capacity, const char* iniPath);

// As readSetting, from `profile`, and says why the value fell back to
// `defaultValue`: reason None, Empty (missing or empty) or Undecodable (with
// the codec's fault, NoRoom when it does not fit). The fault names no key:
// the caller knows it.
LoadFault readValue(const char* section, const char* key, const char* defaultValue, char* output,
                    std::int32_t capacity, const ProfileFile& profile);

// One key of the keys table from `profile`, with the key's default, into a
// field of the key's width; the field bounds the write whatever the table says.
template <std::size_t N>
LoadFault readKeyFault(const keys::SettingKey& key, const ProfileFile& profile, char (&output)[N]) {
    const std::size_t width = key.width < N ? key.width : N;
    LoadFault fault =
        readValue(key.section, key.name, key.defaultValue, output, static_cast<std::int32_t>(width), profile);
    fault.key = &key;
    return fault;
}

template <std::size_t N>
std::int32_t readKey(const keys::SettingKey& key, const ProfileFile& profile, char (&output)[N]) {
    return readKeyFault(key, profile, output).reason == LoadReason::None ? 0 : -1;
}

// A number key, read through a 260-byte text as every number is.
std::int32_t readNumberKey(const keys::SettingKey& key, const ProfileFile& profile);

// Directory of the running executable, without a trailing backslash: 0, or 2
// when the executable's path cannot be obtained.
std::int32_t getModuleDir(char* output, std::int32_t capacity);

// True when the path's attributes can be read (a folder counts).
bool fileExists(const char* path);

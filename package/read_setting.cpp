#include "package/read_setting.h"

#include "platform/platform.h"
#include "package/bounded_text.h"
#include "package/number_text.h"
#include "package/value_codec.h"

namespace {
// An encoded value is at most 1023 characters; a longer one is cut here
// before it is decoded (and then fails its check).
constexpr std::uint32_t STORED_VALUE_SIZE = 1024;
}  // namespace

LoadFault readValue(const char* section, const char* key, const char* defaultValue, char* output,
                    std::int32_t capacity, const ProfileFile& profile) {
    char stored[STORED_VALUE_SIZE] = {};
    copyProfileString(profile.index, section, key, "", stored, STORED_VALUE_SIZE);
    LoadFault fault;
    if (stored[0] == '\0') {
        fault.reason = LoadReason::Empty;
    } else {
        fault.decode = decodeValue(stored, output, capacity);
        if (fault.decode != DecodeFault::None) fault.reason = LoadReason::Undecodable;
    }
    if (fault.reason != LoadReason::None && capacity > 0) {
        copyText(output, static_cast<std::size_t>(capacity), defaultValue);
    }
    return fault;
}

std::int32_t readSetting(const char* section, const char* key, const char* defaultValue,
                         char* output, std::int32_t capacity, const char* iniPath) {
    ProfileFile profile;
    readProfileFile(iniPath, &profile);  // a file not read holds no value, as Windows reads it
    return readValue(section, key, defaultValue, output, capacity, profile).reason == LoadReason::None ? 0 : -1;
}

bool fileExists(const char* path) {
    return platform::fileAttributes(path) != platform::INVALID_ATTRIBUTES;
}

std::int32_t readNumberKey(const keys::SettingKey& key, const ProfileFile& profile) {
    char text[PATH_FIELD] = {};
    readKey(key, profile, text);
    return readNumber(text);
}

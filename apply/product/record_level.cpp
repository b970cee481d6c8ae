#include "apply/product/record_level.h"

#include <cstdio>
#include <string>

#include "apply/files/whole_file_write.h"
#include "platform/platform.h"
#include "package/profile_text.h"
#include "package/level_rules.h"
#include "package/profile_file.h"
#include "package/setting_keys.h"
#include "package/value_codec.h"

namespace {
constexpr std::size_t LEVEL_TEXT_SIZE = 1024;

// The bytes of the INI file at `path`, when it may be rewritten: Windows'
// profile writer refuses a read-only file, and so does this one.
bool readRewritableProfile(const char* path, std::string* bytes) {
    const std::uint32_t attributes = platform::fileAttributes(path);
    if (attributes == platform::INVALID_ATTRIBUTES ||
        (attributes & (platform::ATTRIBUTE_READONLY | platform::ATTRIBUTE_DIRECTORY)) != 0) {
        return false;
    }
    return readWholeFile(path, PROFILE_SIZE_LIMIT, bytes) == WholeRead::Read;
}

const keys::SettingKey& levelKey(const PatchContext& context) {
    return recordsServicePack(context) ? keys::record::SPNO651 : keys::record::PTNO;
}

// The record as WritePrivateProfileStringA would leave it, but never torn:
// that call empties the file and writes it again, so a run killed meanwhile
// (or a full disk) would lose every value of the product's record.
bool writeProfileValueWhole(const char* path, const char* section, const char* key, const char* value) {
    std::string bytes;
    if (!readRewritableProfile(path, &bytes)) return false;
    return writeFileWhole(path, withProfileValue(bytes, section, key, value), "record");
}

}  // namespace

AppliedLevel appliedLevel(const PatchContext& context) {
    char decimal[LEVEL_TEXT_SIZE] = {};
    char encoded[LEVEL_TEXT_SIZE] = {};
    const keys::SettingKey& key = levelKey(context);
    const std::int32_t level = recordsServicePack(context) ? context.spNo : context.ptNo;
    std::snprintf(decimal, sizeof decimal, "%d", static_cast<int>(level));
    // At most 11 characters of decimal text: 24 encoded, far below the capacity.
    encodeValueInto(decimal, encoded, static_cast<std::int32_t>(sizeof encoded));
    return {key.section, key.name, encoded};
}

ResultCode recordAppliedLevel(const PatchContext& context) {
    try {
        const AppliedLevel level = appliedLevel(context);
        if (!writeProfileValueWhole(context.productIniPath, level.section.c_str(), level.key.c_str(),
                                    level.encoded.c_str())) {
            return RESULT_RECORD_NOT_WRITTEN;
        }
        return RESULT_OK;
    } catch (...) {
        return RESULT_UNEXPECTED;
    }
}

bool recordHoldsLevel(const char* recordPath, const AppliedLevel& level) {
    std::string bytes;
    if (readWholeFile(recordPath, PROFILE_SIZE_LIMIT, &bytes) != WholeRead::Read) return false;
    std::string value;
    return findProfileValue(bytes, level.section.c_str(), level.key.c_str(), &value) && value == level.encoded;
}

ResultCode judgeRecordLevel(const PatchContext& context) {
    std::string bytes;
    return readRewritableProfile(context.productIniPath, &bytes) ? RESULT_OK : RESULT_RECORD_NOT_WRITTEN;
}

#include "actions/record_level.h"

#include <cstdio>
#include <string>

#include "actions/temporary_beside.h"
#include "actions/temporary_copy.h"
#include "platform/platform.h"
#include "platform/profile_text.h"
#include "settings/level_rules.h"
#include "settings/profile_file.h"
#include "settings/setting_keys.h"
#include "settings/value_codec.h"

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
// (or a full disk) would lose every value of the product's record. The new
// bytes go to the run's temporary file beside it, flushed, and take the
// record's name in one rename that keeps its security and attributes.
bool writeProfileValueWhole(const char* path, const char* section, const char* key, const char* value) {
    std::string bytes;
    if (!readRewritableProfile(path, &bytes)) return false;
    const std::string updated = withProfileValue(bytes, section, key, value);

    const std::uint32_t processId = platform::processId();
    char temporaryPath[PATH_FIELD];
    if (!temporaryPathBeside(path, processId, temporaryPath)) return false;
    removeLeftoversBeside(temporaryPath, processId);
    TemporaryFile temporary(temporaryPath);
    if (!temporary.isOpen()) return false;
    if (!platform::writeFile(temporary.handle(), updated.data(), static_cast<std::uint32_t>(updated.size()))) {
        return false;
    }
    return temporary.finish(nullptr) && temporary.swapInOneStep(path);
}

}  // namespace

ResultCode recordAppliedLevel(const PatchContext& context) {
    try {
        char decimal[LEVEL_TEXT_SIZE] = {};
        char encoded[LEVEL_TEXT_SIZE] = {};
        const keys::SettingKey& key = levelKey(context);
        const std::int32_t level = recordsServicePack(context) ? context.spNo : context.ptNo;

        std::snprintf(decimal, sizeof decimal, "%d", static_cast<int>(level));
        // At most 11 characters of decimal text: 24 encoded, far below the capacity.
        encodeValueInto(decimal, encoded, static_cast<std::int32_t>(sizeof encoded));
        if (!writeProfileValueWhole(context.productIniPath, key.section, key.name, encoded)) {
            return RESULT_RECORD_NOT_WRITTEN;
        }
        return RESULT_OK;
    } catch (ResultCode code) {
        return code;
    } catch (...) {
        return RESULT_UNEXPECTED;
    }
}

ResultCode judgeRecordLevel(const PatchContext& context) {
    std::string bytes;
    return readRewritableProfile(context.productIniPath, &bytes) ? RESULT_OK : RESULT_RECORD_NOT_WRITTEN;
}

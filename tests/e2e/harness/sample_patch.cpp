#include "tests/e2e/harness/sample_patch.h"

#include <cstddef>
#include <cstring>

#include "tests/e2e/harness/expected_messages.h"
#include "tests/support/sample_package.h"

namespace e2e {

namespace {

template <std::size_t N>
void addKeys(IniValues& values, const sample::Key (&keys)[N]) {
    for (const sample::Key& key : keys) values.emplace_back(key.name, sample::applierValue(key));
}

}  // namespace

IniValues samplePatch() {
    IniValues values;
    addKeys(values, sample::PATCH_KEYS);
    addKeys(values, sample::DESCRIPTION_ONLY_KEYS);
    return values;
}

IniValues sampleRecord() {
    IniValues values;
    addKeys(values, sample::RECORD_KEYS);
    return values;
}

std::string sampleModuleName(const UiLanguage& language) {
    if (std::strcmp(language.locale, JAPANESE.locale) == 0) return cp932(sample::MODULE_NAME_JAPANESE);
    if (std::strcmp(language.locale, ENGLISH_US.locale) == 0) return sample::MODULE_NAME_ENGLISH;
    return "";
}

std::string sampleTitle(const UiLanguage& language) {
    if (std::strcmp(language.locale, JAPANESE.locale) == 0) return cp932(sample::TITLE_JAPANESE);
    if (std::strcmp(language.locale, ENGLISH_US.locale) == 0) return sample::TITLE_ENGLISH;
    return "";
}

}  // namespace e2e

// The keys the applier reads from its two INI files, as tlvkit looks them up
// by the names an author or a file gives: the table itself (sections, widths,
// defaults) is the applier's own, package/setting_keys.h.
#pragma once

#include <string>

#include "package/setting_keys.h"

namespace tlvkit {

using keys::DESCRIPTION_FILE_NAME;
using keys::DESCRIPTION_SECTION;
using keys::RECORD_SECTION;
using keys::SettingKey;
using keys::ValueKind;

constexpr char APPLIER_FILE_NAME[] = "tlvpatch.exe";

// The key of a section (names compare without ASCII case, as the profile
// calls compare them; "FILE12" is the key "FILE"); nullptr for a key the
// applier does not read.
const SettingKey* findKeyRule(const std::string& section, const std::string& key);

using keys::REGISTRY_FIELD_WIDTHS;

// Section and key names as the profile calls compare them (code page 932).
bool sameName(const std::string& left, const std::string& right);

}  // namespace tlvkit

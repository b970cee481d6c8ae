#include <map>

#include "package/number_text.h"
#include "package/products.h"
#include "tools/tlvkit/plan/package_sections.h"
#include "tools/tlvkit/text/applier_words.h"

namespace tlvkit {

namespace {

constexpr std::size_t VERSION_LIMIT = keys::record::VERSION.width - 1;  // what an installation record holds

bool isCanonicalNumber(const std::string& text) { return std::to_string(readNumber(text.c_str())) == text; }

// Whether the applier reads `bytes` as the value of `key` that the author
// means; an error when not.
bool judgeInstallValue(const std::string& key, const ManifestLine& line, const std::string& where,
                       const std::string& bytes, Judge& judge) {
    if (key == "TARGET") {
        if (bytes.size() == 1 && findProduct(bytes[0]) != nullptr) return true;
        judge.error(line.line, where, "\"" + line.value + "\" is not a target: use " + targetChoices());
        return false;
    }
    if (key == "MODULE_TYPE") {
        if (bytes == "0" || bytes == "1") return true;
        judge.error(line.line, where,
                    "\"" + line.value + "\": use 0 for a patch or 1 for a service pack (the applier refuses any "
                    "other type as already applied)");
        return false;
    }
    if (key == "SPNO651" || key == "PTNO") {
        if (isCanonicalNumber(bytes)) return true;
        judge.error(line.line, where,
                    "\"" + line.value + "\" is not a whole number as the applier reads one (such as 3); it would "
                    "read it as " + std::to_string(readNumber(bytes.c_str())));
        return false;
    }
    if (key == "VERSION") {
        return judge.fits(line.line, where, "the version", bytes, VERSION_LIMIT, "that an installation record can hold");
    }
    return judge.fits(line.line, where, "the value", bytes, PATH_LIMIT, "its field holds");
}

// What the applier reads: a key left out reads as the empty text, and a
// number as 0.
void fillExpected(const std::map<std::string, std::string>& values, ExpectedDescription& expected) {
    auto valueOf = [&values](const char* key) {
        const auto found = values.find(key);
        return found != values.end() ? found->second : std::string();
    };
    expected.target = valueOf("TARGET");
    expected.moduleType = readNumber(valueOf("MODULE_TYPE").c_str());
    expected.moduleName = valueOf("MODULE_NM");
    expected.title = valueOf("TITLE_NM");
    expected.moduleNameEnglish = valueOf("MODULE_NM_E");
    expected.titleEnglish = valueOf("TITLE_NM_E");
    expected.version = valueOf("VERSION");
    expected.versionDisp = valueOf("VERSION_DISP");
    expected.spNo = readNumber(valueOf("SPNO651").c_str());
    expected.ptNo = readNumber(valueOf("PTNO").c_str());
}

}  // namespace

std::vector<const SettingKey*> installKeys() {
    std::vector<const SettingKey*> found;
    for (const SettingKey* key : keys::ALL) {
        if (std::string(key->section) != keys::DESCRIPTION_SECTION) continue;
        if (key->kind != ValueKind::Text && key->kind != ValueKind::Number) continue;
        if (key == &keys::description::FILES || key == &keys::description::REGISTRIES) continue;
        found.push_back(key);
    }
    return found;
}

namespace {

// The key of [INSTALL] that the line names, as the table spells it; nullptr
// (and an error) for any other.
const char* installKeyNamed(const ManifestLine& line, const std::string& where, Judge& judge) {
    std::string keyNames;
    for (const SettingKey* key : installKeys()) {
        if (sameName(line.key, key->name)) return key->name;
        keyNames += std::string(keyNames.empty() ? "" : ", ") + key->name;
    }
    const std::size_t last = keyNames.rfind(", ");
    if (last != std::string::npos) keyNames.replace(last, 2, " and ");
    judge.error(line.line, where,
                findKeyRule(DESCRIPTION_SECTION, line.key) != nullptr
                    ? "is written by tlvkit from the [FILES] and [REGISTRY] lists"
                    : "unknown key: the applier reads " + keyNames);
    return nullptr;
}

}  // namespace

void judgeInstallSection(const Manifest& manifest, Judge& judge, ExpectedDescription& expected,
                         std::map<std::string, std::string>& values) {
    std::map<std::string, int> lines;
    for (const ManifestLine& line : manifest.install) {
        const std::string where = "[INSTALL] " + line.key;
        const char* canonical = installKeyNamed(line, where, judge);
        if (canonical == nullptr) continue;
        if (lines.count(canonical) != 0) {
            judge.error(line.line, where, "given twice (first on line " + std::to_string(lines[canonical]) + ")");
            continue;
        }
        lines[canonical] = line.line;
        if (line.value.empty()) {
            judge.error(line.line, where, "empty: the applier reads an empty value as a missing one; leave the key out");
            continue;
        }
        const auto bytes = judge.stored(line.line, where, line.value);
        if (bytes && judgeInstallValue(canonical, line, where, *bytes, judge)) values[canonical] = *bytes;
    }

    auto require = [&](const char* key, const std::string& why) {
        if (lines.count(key) == 0) judge.error(0, std::string("[INSTALL] ") + key, "missing: " + why);
    };
    require("TARGET", "the applier refuses a description without one");
    require("MODULE_TYPE", "0 for a patch, 1 for a service pack");
    require("VERSION", "the installed version that the patch is for");
    const auto type = values.find("MODULE_TYPE");
    if (type != values.end()) {
        if (type->second == "1") require("SPNO651", "the service-pack number that this service pack brings");
        if (type->second == "0") require("PTNO", "the patch number that this patch brings");
    }
    fillExpected(values, expected);
}

}  // namespace tlvkit

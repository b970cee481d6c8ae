#include "tools/tlvkit/manifest/key_rules.h"

#include "package/windows_text_rules.h"

namespace tlvkit {

namespace {

// "FILE12" as the list key "FILE": digits without a leading zero, from 1.
bool isListKey(const std::string& key, const std::string& listName) {
    if (key.size() <= listName.size() || !sameName(key.substr(0, listName.size()), listName)) return false;
    const std::string number = key.substr(listName.size());
    if (number[0] < '1' || number[0] > '9') return false;
    for (const char digit : number) {
        if (digit < '0' || digit > '9') return false;
    }
    return true;
}

}  // namespace

bool sameName(const std::string& left, const std::string& right) {
    return windows_text::sameAnsiName(left, right, true);
}

const SettingKey* findKeyRule(const std::string& section, const std::string& key) {
    for (const SettingKey* rule : keys::ALL) {
        if (!sameName(section, rule->section)) continue;
        const bool list = rule->kind == ValueKind::FileLine || rule->kind == ValueKind::RegistryLine;
        if (list ? isListKey(key, rule->name) : sameName(key, rule->name)) return rule;
    }
    return nullptr;
}

}  // namespace tlvkit

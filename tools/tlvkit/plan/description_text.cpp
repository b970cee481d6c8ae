#include "tools/tlvkit/plan/package_sections.h"
#include "tools/tlvkit/text/stored_value.h"

namespace tlvkit {

std::string descriptionText(const std::map<std::string, std::string>& values, const ExpectedDescription& expected) {
    std::string text = std::string("[") + DESCRIPTION_SECTION + "]\r\n";
    auto add = [&text](const std::string& key, const std::string& value) {
        text += key + "=" + encodeText(value) + "\r\n";
    };
    for (const SettingKey* key : installKeys()) {
        const auto value = values.find(key->name);
        if (value != values.end()) add(key->name, value->second);
    }
    add(keys::description::FILES.name, std::to_string(expected.files.size()));
    for (std::size_t i = 0; i < expected.files.size(); ++i) {
        const auto& fields = expected.files[i];
        add(keys::description::FILE.name + std::to_string(i + 1), fields[0] + "," + fields[1] + "," + fields[2]);
    }
    add(keys::description::REGISTRIES.name, std::to_string(expected.registries.size()));
    for (std::size_t i = 0; i < expected.registries.size(); ++i) {
        std::string line;
        for (const std::string& field : expected.registries[i]) line += (line.empty() ? "" : ",") + field;
        add(keys::description::REGISTRY.name + std::to_string(i + 1), line);
    }
    return text;
}

}  // namespace tlvkit

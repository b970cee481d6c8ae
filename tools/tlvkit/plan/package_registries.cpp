#include <map>

#include "package/windows_text_rules.h"
#include "tools/tlvkit/plan/package_sections.h"
#include "tools/tlvkit/text/stored_value.h"

namespace tlvkit {

namespace {

constexpr std::size_t REGISTRY_LINE_LIMIT = (STORED_VALUE_LIMIT - 2) / 2;  // 510 bytes once decoded
const char* const REGISTRY_FIELD_NAMES[] = {"action", "root", "key", "value name", "data"};

}  // namespace

void judgeRegistries(const Manifest& manifest, Judge& judge, PackagePlan& plan) {
    std::map<std::u32string, int> values;  // root, key and value name, as Windows compares names
    for (const ManifestLine& line : manifest.registries) {
        const std::string where = "[REGISTRY] " + line.key;
        if (!sameName(line.key, "registry")) {
            judge.error(line.line, where, "unknown key: each line of [REGISTRY] is \"registry = action, root, key, "
                                          "value name, data\"");
            continue;
        }
        const auto fields = judgeListFields(line, where, REGISTRY_FIELD_NAMES, 5, NO_HOST_FIELD, judge);
        if (!fields) continue;
        bool good = true;
        // The action and the root are judged by the applier's own registry
        // plan once the description reads back.
        std::string registryLine;
        for (std::size_t i = 0; i < 5; ++i) {
            good = judge.fits(line.line, where + " " + REGISTRY_FIELD_NAMES[i], "the field", (*fields)[i],
                              REGISTRY_FIELD_WIDTHS[i] - 1, "its field holds") && good;
            registryLine += (i == 0 ? "" : ",") + (*fields)[i];
        }
        good = judge.fits(line.line, where, "the line", registryLine, REGISTRY_LINE_LIMIT,
                          "that a value can hold once encoded") && good;
        const std::u32string valueKey = windows_text::foldedAnsiName((*fields)[1] + "\\" + (*fields)[2] + "\\" + (*fields)[3], true);
        const auto sameValue = values.emplace(valueKey, line.line);
        if (good && !sameValue.second) {
            judge.error(line.line, where,
                        "the value is already quoted by line " + std::to_string(sameValue.first->second) +
                            ": leave this line out");
            good = false;
        }
        if (good) {
            plan.expected.registries.push_back(*fields);
            plan.registryLines.push_back(line.line);
        }
    }
}

}  // namespace tlvkit

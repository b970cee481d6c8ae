#include "tools/tlvkit/manifest/ini_listing.h"

#include <set>

#include "package/profile_text.h"
#include "package/windows_text_rules.h"
#include "tools/tlvkit/manifest/key_rules.h"

namespace tlvkit {

namespace {

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::u32string folded(const std::string& name) { return windows_text::foldedAnsiName(name, true); }

}  // namespace

std::vector<IniEntry> listIniEntries(const std::string& content) {
    std::vector<IniEntry> entries;
    const ProfileIndex index(content);
    std::set<std::u32string> sectionsSeen;  // folded names
    std::set<std::u32string> keysSeen;      // of the current section
    std::string section;
    bool sectionRead = false;
    int lineNumber = 0;
    std::size_t begin = 0;
    while (begin < content.size()) {
        const std::size_t newline = content.find('\n', begin);
        const std::size_t end = newline == std::string::npos ? content.size() : newline;
        std::string line = content.substr(begin, end - begin);
        begin = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = trimmed(line);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[' && line.find(']') != std::string::npos) {
            section = trimmed(line.substr(1, line.find(']') - 1));
            sectionRead = sectionsSeen.insert(folded(section)).second;
            keysSeen.clear();
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        IniEntry entry{lineNumber, section, trimmed(line.substr(0, equals)), "", false};
        entry.read = sectionRead && keysSeen.insert(folded(entry.key)).second;
        // The value the applier gets is the profile model's; a hidden entry
        // is shown as it stands.
        if (!entry.read || !index.find(section.c_str(), entry.key.c_str(), &entry.value)) {
            entry.value = trimmed(line.substr(equals + 1));
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace tlvkit

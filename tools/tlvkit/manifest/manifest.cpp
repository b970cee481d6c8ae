#include "tools/tlvkit/manifest/manifest.h"

#include "tools/tlvkit/host/code_page.h"
#include "tools/tlvkit/manifest/ini_listing.h"
#include "tools/tlvkit/manifest/key_rules.h"
#include "tools/tlvkit/text/json_text.h"

namespace tlvkit {

namespace {

constexpr char UTF8_BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The next line from `begin` on, without its line break and outer blanks;
// `begin` moves past it.
std::string nextLine(const std::string& text, std::size_t& begin) {
    const std::size_t newline = text.find('\n', begin);
    const std::size_t end = newline == std::string::npos ? text.size() : newline;
    std::string line = text.substr(begin, end - begin);
    begin = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return trimmed(line);
}

// The section that "[name]" opens; nullptr for a name that is none of them.
std::vector<ManifestLine>* sectionNamed(Manifest& manifest, const std::string& name) {
    if (sameName(name, "INSTALL")) return &manifest.install;
    if (sameName(name, "FILES")) return &manifest.files;
    if (sameName(name, "REGISTRY")) return &manifest.registries;
    if (sameName(name, "PACKAGE")) return &manifest.package;
    return nullptr;
}

// A "key = value" line, added to `section`. A line under an unknown section
// (`inUnknownSection`) is not told of again: its header was.
void addEntry(const std::string& line, int number, std::vector<ManifestLine>* section, bool inUnknownSection,
              std::vector<ManifestError>& errors) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
        errors.push_back({number, "expected \"[SECTION]\" or \"key = value\""});
        return;
    }
    const std::string key = trimmed(line.substr(0, equals));
    if (key.empty()) {
        errors.push_back({number, "a key is missing before '='"});
        return;
    }
    if (section == nullptr) {
        if (!inUnknownSection) errors.push_back({number, key + ": outside any section"});
        return;
    }
    section->push_back({number, key, trimmed(line.substr(equals + 1))});
}

}  // namespace

Manifest parseManifest(const std::string& path, const std::string& text, std::vector<ManifestError>& errors) {
    Manifest manifest;
    manifest.path = path;
    std::vector<ManifestLine>* section = nullptr;
    bool inUnknownSection = false;
    std::size_t begin = text.compare(0, 3, UTF8_BYTE_ORDER_MARK) == 0 ? 3 : 0;
    int number = 0;
    while (begin < text.size()) {
        const std::string line = nextLine(text, begin);
        ++number;
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            const std::string name = trimmed(line.substr(1, line.size() - 2));
            section = sectionNamed(manifest, name);
            inUnknownSection = section == nullptr;
            if (inUnknownSection) {
                errors.push_back({number, "unknown section [" + name + "]: the sections are [INSTALL], [FILES], "
                                          "[REGISTRY] and [PACKAGE]"});
            }
            continue;
        }
        addEntry(line, number, section, inUnknownSection, errors);
    }
    return manifest;
}

std::vector<std::string> splitManifestFields(const std::string& value) {
    std::vector<std::string> fields;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t comma = value.find(',', begin);
        fields.push_back(trimmed(value.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin)));
        if (comma == std::string::npos) break;
        begin = comma + 1;
    }
    return fields;
}

std::string manifestSection(const std::string& content) {
    for (const IniEntry& entry : listIniEntries(content)) {
        for (const char* section : {"FILES", "REGISTRY", "PACKAGE"}) {
            if (sameName(entry.section, section)) return entry.section;
        }
    }
    return "";
}

std::string manifestEncodingProblem(const std::string& bytes) {
    const bool utf16Mark = bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0;
    if (utf16Mark || bytes.find('\0') != std::string::npos) {
        return "is saved as UTF-16 (as PowerShell 5's '>' saves a file): save it as UTF-8";
    }
    bool escaped = false;
    validUtf8(bytes, &escaped);
    if (!escaped) return "";
    std::string utf8;
    if (host::utf8FromCp932(bytes, &utf8)) return "is saved as Shift-JIS (code page 932), not UTF-8: save it as UTF-8";
    return "is not UTF-8: save it as UTF-8";
}

}  // namespace tlvkit

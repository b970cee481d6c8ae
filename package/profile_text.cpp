#include "package/profile_text.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "package/windows_text_rules.h"

namespace {

struct Line {
    std::size_t begin;
    std::size_t end;   // before the line end (CR LF, LF or none)
    std::size_t next;  // where the following line begins
};

enum class LineKind { Skipped, Section, Entry };

struct ParsedLine {
    LineKind kind = LineKind::Skipped;
    std::string name;   // of the section or the key
    std::string value;  // of an entry, trimmed but still quoted
};

bool isBlank(char character) { return character == ' ' || character == '\t'; }

std::string trimmed(const std::string& text, std::size_t begin, std::size_t end) {
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Sections and keys compare as Windows compares names; the product's files
// are in code page 932, so a trail byte is never taken for a letter.
bool sameName(const std::string& name, const char* wanted) { return windows_text::sameAnsiName(name, wanted, true); }

std::vector<Line> splitLines(const std::string& content) {
    std::vector<Line> lines;
    std::size_t begin = 0;
    while (begin < content.size()) {
        const std::size_t newline = content.find('\n', begin);
        const std::size_t next = newline == std::string::npos ? content.size() : newline + 1;
        std::size_t end = newline == std::string::npos ? content.size() : newline;
        if (end > begin && content[end - 1] == '\r') --end;
        lines.push_back({begin, end, next});
        begin = next;
    }
    return lines;
}

ParsedLine parseLine(const std::string& content, const Line& line) {
    const std::string text = trimmed(content, line.begin, line.end);
    ParsedLine parsed;
    if (text.empty() || text[0] == ';') return parsed;
    if (text[0] == '[') {
        const std::size_t close = text.find(']');
        if (close != std::string::npos) {
            parsed.kind = LineKind::Section;
            parsed.name = trimmed(text, 1, close);
            return parsed;
        }
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) return parsed;
    parsed.kind = LineKind::Entry;
    parsed.name = trimmed(text, 0, equals);
    parsed.value = trimmed(text, equals + 1, text.size());
    return parsed;
}

std::string withoutOuterQuotes(const std::string& value) {
    const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                        value.back() == value.front();
    return quoted ? value.substr(1, value.size() - 2) : value;
}

}  // namespace

bool findProfileValue(const std::string& content, const char* section, const char* key, std::string* value) {
    bool inSection = false;
    for (const Line& line : splitLines(content)) {
        const ParsedLine parsed = parseLine(content, line);
        if (parsed.kind == LineKind::Section) {
            if (inSection) return false;  // a later section of the same name is never searched
            inSection = sameName(parsed.name, section);
        } else if (inSection && parsed.kind == LineKind::Entry && sameName(parsed.name, key)) {
            *value = withoutOuterQuotes(parsed.value);
            return true;
        }
    }
    return false;
}

namespace {

std::u32string indexKey(const char* section, const char* key) {
    return windows_text::foldedAnsiName(section, true) + U"\n" + windows_text::foldedAnsiName(key, true);
}

}  // namespace

ProfileIndex::ProfileIndex(const std::string& content) {
    std::map<std::u32string, bool> sectionsSeen;
    bool searched = false;  // only the first section of a name is ever searched
    std::u32string section;
    for (const Line& line : splitLines(content)) {
        const ParsedLine parsed = parseLine(content, line);
        if (parsed.kind == LineKind::Section) {
            section = windows_text::foldedAnsiName(parsed.name, true);
            searched = sectionsSeen.emplace(section, true).second;
        } else if (searched && parsed.kind == LineKind::Entry) {
            // The first of equal keys wins.
            values_.emplace(section + U"\n" + windows_text::foldedAnsiName(parsed.name, true),
                            withoutOuterQuotes(parsed.value));
        }
    }
}

bool ProfileIndex::find(const char* section, const char* key, std::string* value) const {
    const auto found = values_.find(indexKey(section, key));
    if (found == values_.end()) return false;
    *value = found->second;
    return true;
}

namespace {

template <typename Source>
std::uint32_t copyFound(const Source& source, const char* section, const char* key, const char* defaultValue,
                        char* buffer, std::uint32_t size) {
    if (size == 0) return 0;
    std::string text;
    if (!source(section, key, &text)) {
        text = defaultValue != nullptr ? defaultValue : "";
        while (!text.empty() && text.back() == ' ') text.pop_back();
    }
    const std::size_t count = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return static_cast<std::uint32_t>(count);
}

}  // namespace

std::uint32_t copyProfileString(const std::string& content, const char* section, const char* key,
                                const char* defaultValue, char* buffer, std::uint32_t size) {
    const auto search = [&content](const char* s, const char* k, std::string* v) {
        return findProfileValue(content, s, k, v);
    };
    return copyFound(search, section, key, defaultValue, buffer, size);
}

std::uint32_t copyProfileString(const ProfileIndex& index, const char* section, const char* key,
                                const char* defaultValue, char* buffer, std::uint32_t size) {
    const auto search = [&index](const char* s, const char* k, std::string* v) { return index.find(s, k, v); };
    return copyFound(search, section, key, defaultValue, buffer, size);
}

std::string withProfileValue(const std::string& content, const char* section, const char* key,
                             const char* value) {
    const std::string entry = std::string(key) + "=" + value;
    const std::vector<Line> lines = splitLines(content);
    bool inSection = false;
    std::size_t lastFilledLine = 0;  // of the section: its header at least
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        const ParsedLine parsed = parseLine(content, line);
        if (parsed.kind == LineKind::Section) {
            if (inSection) break;
            inSection = sameName(parsed.name, section);
            lastFilledLine = i;
            continue;
        }
        if (!inSection) continue;
        if (parsed.kind == LineKind::Entry && sameName(parsed.name, key)) {
            return content.substr(0, line.begin) + entry + content.substr(line.end);
        }
        if (!trimmed(content, line.begin, line.end).empty()) lastFilledLine = i;
    }

    if (inSection) {
        const std::size_t at = lines[lastFilledLine].next;
        const bool endsWithNewline = content[at - 1] == '\n';
        return content.substr(0, at) + (endsWithNewline ? "" : "\r\n") + entry + "\r\n" + content.substr(at);
    }
    std::string result = content;
    if (!result.empty() && result.back() != '\n') result += "\r\n";
    return result + "[" + section + "]\r\n" + entry + "\r\n";
}

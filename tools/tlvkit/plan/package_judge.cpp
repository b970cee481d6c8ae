#include "tools/tlvkit/plan/package_sections.h"

#include "tools/tlvkit/text/stored_text.h"

namespace tlvkit {

namespace {

std::string ordinal(std::size_t n) {
    static const char* const NAMES[] = {"1st", "2nd", "3rd", "4th", "5th"};
    return n >= 1 && n <= 5 ? NAMES[n - 1] : std::to_string(n) + "th";
}

// The first character of a UTF-8 text that code page 932 has no code for,
// with its code point.
std::string firstUnstorable(const std::string& utf8) {
    for (const Utf8Character& character : utf8Characters(utf8)) {
        if (!storedFromUtf8(character.bytes)) return describeCharacter(character);
    }
    return "a character";
}

}  // namespace

void Judge::error(int line, const std::string& where, const std::string& message) {
    std::string text = manifest_.path + ":";
    if (line > 0) text += std::to_string(line) + ":";
    errors_.push_back(text + " " + where + ": " + message);
}

std::optional<std::string> Judge::stored(int line, const std::string& where, const std::string& utf8) {
    for (const char character : utf8) {
        if (static_cast<unsigned char>(character) < 0x20 || character == 0x7F) {
            error(line, where, "holds a control character");
            return std::nullopt;
        }
    }
    std::optional<std::string> bytes = storedFromUtf8(utf8);
    if (!bytes) error(line, where, "holds " + firstUnstorable(utf8) + ", which code page 932 cannot store");
    return bytes;
}

bool Judge::fits(int line, const std::string& where, const std::string& what, const std::string& bytes,
                 std::size_t limit, const std::string& why) {
    if (bytes.size() <= limit) return true;
    error(line, where,
          what + " is " + std::to_string(bytes.size()) + " bytes in code page 932, more than the " +
              std::to_string(limit) + " " + why);
    return false;
}

std::optional<std::vector<std::string>> judgeListFields(const ManifestLine& line, const std::string& where,
                                                        const char* const* names, std::size_t count,
                                                        std::size_t hostField, Judge& judge) {
    const std::vector<std::string> fields = splitManifestFields(line.value);
    std::string expectedFields;
    for (std::size_t i = 0; i < count; ++i) expectedFields += (i == 0 ? "" : ", ") + std::string(names[i]);
    if (fields.size() > count) {
        judge.error(line.line, where,
                    "has " + std::to_string(fields.size()) + " fields, not " + std::to_string(count) + " (" +
                        expectedFields + "): no field can hold a comma, since the applier splits the line at "
                        "every comma and ignores what follows its last field");
        return std::nullopt;
    }
    if (fields.size() < count) {
        judge.error(line.line, where,
                    "has " + std::to_string(fields.size()) + " field(s), not " + std::to_string(count) + " (" +
                        expectedFields + ")");
        return std::nullopt;
    }
    std::vector<std::string> stored;
    for (std::size_t i = 0; i < count; ++i) {
        if (fields[i].empty()) {
            judge.error(line.line, where,
                        "its " + ordinal(i + 1) + " field (" + names[i] +
                            ") is empty: the applier drops empty fields and would shift the rest");
            return std::nullopt;
        }
        if (i == hostField) {
            stored.push_back(fields[i]);
            continue;
        }
        const auto bytes = judge.stored(line.line, where + " " + names[i], fields[i]);
        if (!bytes) return std::nullopt;
        stored.push_back(*bytes);
    }
    return stored;
}

}  // namespace tlvkit

#include "tools/tlvkit/text/stored_text.h"

#include <cstdio>

#include "tools/tlvkit/host/code_page.h"
#include "package/windows_text_rules.h"

namespace tlvkit {

namespace {

bool isControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

void appendEscaped(std::string& text, std::string_view bytes) {
    for (const char byte : bytes) {
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(byte)));
        text += escape;
    }
}

}  // namespace

std::optional<std::string> storedFromUtf8(std::string_view utf8) {
    std::string stored;
    if (!host::cp932FromUtf8(utf8, &stored)) return std::nullopt;
    return stored;
}

std::optional<std::string> utf8FromStored(std::string_view stored) {
    std::string utf8;
    if (!host::utf8FromCp932(stored, &utf8)) return std::nullopt;
    return utf8;
}

std::vector<Utf8Character> utf8Characters(std::string_view utf8) {
    std::vector<Utf8Character> characters;
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t start = at;
        const char32_t code = windows_text::nextUtf8Character(utf8, at);
        characters.push_back({utf8.substr(start, at - start), code});
    }
    return characters;
}

std::string describeCharacter(const Utf8Character& character) {
    char number[16];
    std::snprintf(number, sizeof number, "U+%04lX", static_cast<unsigned long>(character.code));
    return "\"" + std::string(character.bytes) + "\" (" + number + ")";
}

std::string displayText(std::string_view stored) {
    std::string text;
    std::size_t i = 0;
    while (i < stored.size()) {
        const auto byte = static_cast<unsigned char>(stored[i]);
        const std::size_t length = windows_text::isCp932LeadByte(byte) && i + 1 < stored.size() ? 2 : 1;
        const std::string_view character = stored.substr(i, length);
        std::string utf8;
        if (length == 1 && isControl(byte)) {
            appendEscaped(text, character);
        } else if (host::utf8FromCp932(character, &utf8)) {
            text += utf8;
        } else {
            appendEscaped(text, character);
        }
        i += length;
    }
    return text;
}

}  // namespace tlvkit

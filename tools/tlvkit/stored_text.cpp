#include "tools/tlvkit/stored_text.h"

#include <cstdio>

#include "platform/host/code_page.h"
#include "platform/windows_text_rules.h"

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
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = lead < 0xC0 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (i + length > utf8.size()) length = 1;
        char32_t code = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        characters.push_back({utf8.substr(i, length), code});
        i += length;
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

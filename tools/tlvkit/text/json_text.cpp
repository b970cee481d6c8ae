#include "tools/tlvkit/text/json_text.h"

#include <cstdio>

namespace tlvkit {

std::string jsonString(std::string_view utf8) {
    std::string text = "\"";
    for (const char character : utf8) {
        switch (character) {
            case '"': text += "\\\""; break;
            case '\\': text += "\\\\"; break;
            case '\n': text += "\\n"; break;
            case '\r': text += "\\r"; break;
            case '\t': text += "\\t"; break;
            default:
                if (static_cast<unsigned char>(character) < 0x20) {
                    char escape[7];
                    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(character));
                    text += escape;
                } else {
                    text += character;
                }
        }
    }
    return text + "\"";
}

std::string validUtf8(std::string_view bytes, bool* escaped) {
    std::string text;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
                                           : (lead & 0xF8) == 0xF0 ? 4 : 0;
        bool good = length != 0 && i + length <= bytes.size();
        for (std::size_t k = 1; good && k < length; ++k) {
            good = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
        }
        // Overlong forms, surrogates and code points past U+10FFFF are no text either.
        if (good && length == 2) good = lead >= 0xC2;
        if (good && length == 3) {
            const auto second = static_cast<unsigned char>(bytes[i + 1]);
            good = !(lead == 0xE0 && second < 0xA0) && !(lead == 0xED && second >= 0xA0);
        }
        if (good && length == 4) {
            const auto second = static_cast<unsigned char>(bytes[i + 1]);
            good = !(lead == 0xF0 && second < 0x90) && !(lead == 0xF4 && second >= 0x90) && lead <= 0xF4;
        }
        if (good) {
            text.append(bytes.substr(i, length));
            i += length;
            continue;
        }
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(lead));
        text += escape;
        if (escaped != nullptr) *escaped = true;
        ++i;
    }
    return text;
}

}  // namespace tlvkit

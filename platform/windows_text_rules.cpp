#include "platform/windows_text_rules.h"

#include <cstring>

#include "resources/message_texts.h"

namespace windows_text {

bool isCp932LeadByte(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

std::size_t characterLength(std::string_view text, std::size_t at, bool cp932) {
    const bool doubleByte = cp932 && isCp932LeadByte(static_cast<unsigned char>(text[at])) &&
                            at + 1 < text.size() && text[at + 1] != '\0';
    return doubleByte ? 2 : 1;
}

const char* nextCharacter(const char* text, bool cp932) {
    if (text == nullptr || *text == '\0') return text;
    const bool doubleByte = cp932 && isCp932LeadByte(static_cast<unsigned char>(text[0])) && text[1] != '\0';
    return text + (doubleByte ? 2 : 1);
}

std::size_t copyCut(std::string_view text, char* buffer, std::size_t size, bool cp932) {
    if (buffer == nullptr || size == 0) return 0;
    std::size_t count = 0;
    while (count < text.size()) {
        const std::size_t length = characterLength(text, count, cp932);
        if (count + length > size - 1) break;
        count += length;
    }
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return count;
}

int loadStringResult(std::string_view text, char* buffer, int capacity, bool cp932) {
    if (buffer == nullptr || capacity <= 0) return 0;
    return static_cast<int>(copyCut(text, buffer, static_cast<std::size_t>(capacity), cp932));
}

std::uint32_t moduleFileNameResult(std::string_view path, char* buffer, std::uint32_t size, bool cp932) {
    if (path.empty() || buffer == nullptr || size == 0) return 0;
    const std::size_t copied = copyCut(path, buffer, size, cp932);
    return copied < path.size() ? size : static_cast<std::uint32_t>(copied);
}

std::uint32_t windowsDirectoryResult(std::string_view path, char* buffer, std::uint32_t size) {
    if (buffer == nullptr || path.size() >= size) return static_cast<std::uint32_t>(path.size() + 1);
    std::memcpy(buffer, path.data(), path.size());
    buffer[path.size()] = '\0';
    return static_cast<std::uint32_t>(path.size());
}

const char* messageText(std::uint32_t id, bool japanese) {
    switch (id) {
#define TOLVA_MESSAGE_CASE(number) \
    case number:                   \
        return japanese ? MESSAGE_JA_##number : MESSAGE_EN_##number;
        MESSAGE_IDS(TOLVA_MESSAGE_CASE)
#undef TOLVA_MESSAGE_CASE
        default: return nullptr;
    }
}

}  // namespace windows_text

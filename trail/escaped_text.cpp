#include "trail/escaped_text.h"

#include <cstring>

#include "platform/platform.h"

namespace {

bool isControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

}  // namespace

const char* escapeControls(const char* text, char* buffer, std::size_t capacity) {
    if (capacity == 0) return buffer;
    std::size_t used = 0;
    for (const char* at = text; *at != '\0';) {
        const char* next = platform::nextChar(at);
        const auto byte = static_cast<unsigned char>(*at);
        const std::size_t length = static_cast<std::size_t>(next - at);
        const std::size_t needed = length == 1 && isControl(byte) ? 4 : length;
        if (used + needed >= capacity) break;
        if (needed == 4) {
            const char escape[] = {'\\', 'x', HEX_DIGITS[byte >> 4], HEX_DIGITS[byte & 0x0F]};
            std::memcpy(buffer + used, escape, sizeof escape);
        } else {
            std::memcpy(buffer + used, at, length);
        }
        used += needed;
        at = next;
    }
    buffer[used] = '\0';
    return buffer;
}

#include "package/windows_text_rules.h"

#include <cstring>

#include "platform/platform.h"
#include "resources/message_texts.h"

namespace windows_text {

std::uint32_t codePageOfLanguage(std::uint16_t language) {
    return language == platform::LANGUAGE_JAPANESE ? platform::CODE_PAGE_JAPANESE
                                                   : platform::CODE_PAGE_WESTERN_EUROPEAN;
}

bool isCp932LeadByte(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

std::size_t characterLength(std::string_view text, std::size_t at, bool cp932) {
    const bool doubleByte = cp932 && isCp932LeadByte(static_cast<unsigned char>(text[at])) &&
                            at + 1 < text.size() && text[at + 1] != '\0';
    return doubleByte ? 2 : 1;
}

char32_t upcase(char32_t code) {
    struct Range {
        char32_t first, last;  // lower-case letters
        int shift;             // to their capitals
        bool alternate;        // only every second code point, from `first`
    };
    static const Range RANGES[] = {
        {U'a', U'z', -32, false},         {0xB5, 0xB5, 0x39C - 0xB5, false},  // µ
        {0xE0, 0xF6, -32, false},         {0xF8, 0xFE, -32, false},
        {0xFF, 0xFF, 0x178 - 0xFF, false},  // ÿ
        {0x101, 0x12F, -1, true},         {0x133, 0x137, -1, true},
        {0x13A, 0x148, -1, true},         {0x14B, 0x177, -1, true},
        {0x17A, 0x17E, -1, true},         {0x3AC, 0x3AC, 0x386 - 0x3AC, false},
        {0x3AD, 0x3AF, -37, false},       {0x3B1, 0x3C1, -32, false},
        {0x3C2, 0x3C2, -31, false},       {0x3C3, 0x3CB, -32, false},
        {0x3CC, 0x3CC, -64, false},       {0x3CD, 0x3CE, -63, false},
        {0x430, 0x44F, -32, false},       {0x450, 0x45F, -80, false},
        {0x2170, 0x217F, -16, false},     {0x24D0, 0x24E9, -26, false},
        {0xFF41, 0xFF5A, -32, false},
    };
    for (const Range& range : RANGES) {
        if (code < range.first || code > range.last) continue;
        if (range.alternate && (code - range.first) % 2 != 0) return code;
        return static_cast<char32_t>(static_cast<long>(code) + range.shift);
    }
    return code;
}

std::u32string foldedName(std::u32string_view name) {
    std::u32string folded;
    folded.reserve(name.size());
    for (const char32_t code : name) folded.push_back(upcase(code));
    return folded;
}

char32_t nextUtf8Character(std::string_view utf8, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    std::size_t length = lead < 0xC0 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (at + length > utf8.size()) length = 1;
    char32_t code = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(utf8[at + k]) & 0x3F);
    at += length;
    return code;
}

std::u32string codePointsOfUtf8(std::string_view utf8) {
    std::u32string codes;
    for (std::size_t at = 0; at < utf8.size();) codes.push_back(nextUtf8Character(utf8, at));
    return codes;
}

namespace {

// The code point of a single-byte character; an undefined byte stays apart
// from every character, above the last code point.
char32_t singleByteCodePoint(unsigned char byte, bool cp932) {
    static const char16_t WESTERN_80_9F[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    constexpr char32_t APART = 0x110000;
    if (byte < 0x80) return byte;
    if (cp932) return byte >= 0xA1 && byte <= 0xDF ? char32_t{0xFF61} + (byte - 0xA1) : APART + byte;
    if (byte >= 0xA0) return byte;
    const char16_t code = WESTERN_80_9F[byte - 0x80];
    return code != 0 ? char32_t{code} : APART + byte;
}

}  // namespace

std::u32string foldedAnsiName(std::string_view name, bool cp932) {
    constexpr char32_t DOUBLE_BYTE = 0x120000;  // above every code point and every byte kept apart
    std::u32string folded;
    for (std::size_t at = 0; at < name.size();) {
        const auto lead = static_cast<unsigned char>(name[at]);
        if (characterLength(name, at, cp932) == 2) {
            folded.push_back(DOUBLE_BYTE + (char32_t{lead} << 8) + static_cast<unsigned char>(name[at + 1]));
            at += 2;
        } else {
            folded.push_back(upcase(singleByteCodePoint(lead, cp932)));
            at += 1;
        }
    }
    return folded;
}

bool sameAnsiName(std::string_view left, std::string_view right, bool cp932) {
    return foldedAnsiName(left, cp932) == foldedAnsiName(right, cp932);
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

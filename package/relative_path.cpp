#include "package/relative_path.h"

#include <cstddef>
#include <cstring>

#include "platform/platform.h"

namespace {

bool isSeparator(const char* character) { return *character == '\\' || *character == '/'; }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameLetters(const char* name, const char* word, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (upper(name[i]) != word[i]) return false;
    }
    return true;
}

// The digit of a COM or LPT port: 0 to 9, and the superscripts one, two and
// three of code page 1252 (0xB9, 0xB2, 0xB3), which Windows takes for 1, 2, 3.
bool isPortDigit(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (c >= '0' && c <= '9') || byte == 0xB9 || byte == 0xB2 || byte == 0xB3;
}

// Windows opens the device whatever extension follows its name ("nul.txt" is
// NUL), and ignores the blanks before that extension ("NUL .txt" is NUL).
// `stem` is the name up to its first dot.
bool isDeviceStem(const char* stem, std::size_t length) {
    while (length > 0 && stem[length - 1] == ' ') --length;
    static const char* const WORDS[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* word : WORDS) {
        const std::size_t wordLength = std::strlen(word);
        if (length == wordLength && sameLetters(stem, word, wordLength)) return true;
    }
    if (length == 4 && (sameLetters(stem, "COM", 3) || sameLetters(stem, "LPT", 3))) return isPortDigit(stem[3]);
    return false;
}

// One name between separators: [begin, end), `last` its last character.
RelativePathFault checkName(const char* begin, const char* end, const char* last) {
    if (begin == end) return RelativePathFault::EmptyName;
    const std::size_t length = static_cast<std::size_t>(end - begin);
    if ((length == 1 && begin[0] == '.') || (length == 2 && begin[0] == '.' && begin[1] == '.')) {
        return RelativePathFault::DotName;
    }
    std::size_t stemLength = length;
    for (const char* c = begin; c < end; c = platform::nextChar(c)) {
        if (*c == '.') {
            stemLength = static_cast<std::size_t>(c - begin);
            break;
        }
    }
    if (isDeviceStem(begin, stemLength)) return RelativePathFault::DeviceName;
    if (*last == '.' || *last == ' ') return RelativePathFault::TrailingDotOrBlank;
    return RelativePathFault::None;
}

}  // namespace

RelativePathFault checkRelativePath(const char* path) {
    if (path == nullptr || *path == '\0') return RelativePathFault::Empty;
    if (isSeparator(path)) return RelativePathFault::LeadingSeparator;

    const char* nameBegin = path;
    const char* last = path;  // first byte of the name's last character
    for (const char* c = path;; c = platform::nextChar(c)) {
        const bool atEnd = *c == '\0';
        if (atEnd || isSeparator(c)) {
            const RelativePathFault fault = checkName(nameBegin, c, last);
            if (fault != RelativePathFault::None) return fault;
            if (atEnd) return RelativePathFault::None;
            nameBegin = platform::nextChar(c);
            continue;
        }
        if (*c == ':') return RelativePathFault::Colon;
        last = c;
    }
}

const char* describeRelativePathFault(RelativePathFault fault) {
    switch (fault) {
        case RelativePathFault::None: return "is usable";
        case RelativePathFault::Empty: return "is empty";
        case RelativePathFault::LeadingSeparator: return "starts with a separator";
        case RelativePathFault::EmptyName: return "has an empty name";
        case RelativePathFault::DotName: return "has a name . or ..";
        case RelativePathFault::Colon: return "names a drive or a stream";
        case RelativePathFault::DeviceName: return "names a device";
        case RelativePathFault::TrailingDotOrBlank: return "has a name ending in a dot or a blank";
    }
    return "is not usable";
}

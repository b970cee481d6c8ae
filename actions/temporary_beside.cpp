#include "actions/temporary_beside.h"

#include <cstddef>
#include <cstdio>

#include "platform/platform.h"
#include "settings/bounded_text.h"

namespace {

constexpr char NAME_START[] = "~tlvpatch.";
constexpr char NAME_END[] = "tmp";
constexpr char OLD_FIXED_NAME[] = "~tlvpatch.tmp";

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares `text` with the lower-case `word` without case; the end of the
// match, or nullptr.
const char* skipWord(const char* text, const char* word) {
    for (; *word != '\0'; ++word, ++text) {
        if (lower(*text) != *word) return nullptr;
    }
    return text;
}

// Start of the last name of `path`, walked by whole characters: the trail byte
// of a double-byte character may be 0x5C and is no backslash.
const char* lastName(const char* path) {
    const char* name = path;
    for (const char* cursor = path; *cursor != '\0';) {
        if (*cursor == '\\' || *cursor == '/') name = cursor + 1;
        const char* next = platform::nextChar(cursor);
        if (next <= cursor) break;
        cursor = next;
    }
    return name;
}

// `folder` (up to its separator) and `name` into `path`; false when it does not fit.
bool join(const char* folderStart, const char* folderEnd, const char* name, char (&path)[PATH_FIELD]) {
    const std::size_t folderLength = static_cast<std::size_t>(folderEnd - folderStart);
    if (folderLength >= sizeof path) return false;
    for (std::size_t i = 0; i < folderLength; ++i) path[i] = folderStart[i];
    path[folderLength] = '\0';
    return appendText(path, name);
}

}  // namespace

bool temporaryPathBeside(const char* destinationPath, std::uint32_t processId, char (&temporaryPath)[PATH_FIELD]) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%lu.%s", NAME_START, static_cast<unsigned long>(processId), NAME_END);
    return join(destinationPath, lastName(destinationPath), name, temporaryPath);
}

bool namedLikeTemporary(const char* path) {
    const char* rest = skipWord(lastName(path), NAME_START);
    if (rest == nullptr) return false;
    const char* digits = rest;
    while (*rest >= '0' && *rest <= '9') ++rest;
    if (rest != digits) {
        if (*rest != '.') return false;
        ++rest;
    }
    rest = skipWord(rest, NAME_END);
    return rest != nullptr && *rest == '\0';
}

void removeLeftoversBeside(const char* temporaryPath) {
    platform::removeFileItself(temporaryPath);
    char oldPath[PATH_FIELD];
    // Shorter than this run's name: it fits wherever that one does.
    if (join(temporaryPath, lastName(temporaryPath), OLD_FIXED_NAME, oldPath)) platform::removeFileItself(oldPath);
}

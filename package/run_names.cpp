#include "package/run_names.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "package/bounded_text.h"

namespace {

// "~tlvpatch.<id>.tmp"; earlier builds used the fixed "~tlvpatch.tmp", the
// same two parts without an id between them.
constexpr const char* NAME_START = RUN_NAME_START;
constexpr char NAME_END[] = "tmp";
constexpr char BACKUP_END[] = "bak";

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

// "~tlvpatch.<id>-<number>.<end>" in the folder of `path`.
bool numberedPathBeside(const char* path, std::uint32_t processId, std::uint32_t number, const char* end,
                        char (&namedPath)[PATH_FIELD]) {
    char name[48];
    std::snprintf(name, sizeof name, "%s%lu-%lu.%s", NAME_START, static_cast<unsigned long>(processId),
                  static_cast<unsigned long>(number), end);
    return join(path, lastName(path), name, namedPath);
}

// "~tlvpatch.<id>.<end>" in the folder of `path`.
bool pathBeside(const char* path, std::uint32_t processId, const char* end, char (&namedPath)[PATH_FIELD]) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%lu.%s", NAME_START, static_cast<unsigned long>(processId), end);
    return join(path, lastName(path), name, namedPath);
}

}  // namespace

bool temporaryPathBeside(const char* destinationPath, std::uint32_t processId, char (&temporaryPath)[PATH_FIELD]) {
    return pathBeside(destinationPath, processId, NAME_END, temporaryPath);
}

bool numberedTemporaryPathBeside(const char* destinationPath, std::uint32_t processId, std::uint32_t number,
                                 char (&temporaryPath)[PATH_FIELD]) {
    return numberedPathBeside(destinationPath, processId, number, NAME_END, temporaryPath);
}

namespace {

// A number as "%lu" writes a 32-bit one: digits without a leading zero ("0"
// itself aside), at most 4294967295. The end of it, or nullptr.
const char* skipNumber(const char* text, std::uint32_t* value) {
    if (*text < '0' || *text > '9' || (text[0] == '0' && text[1] >= '0' && text[1] <= '9')) return nullptr;
    std::uint64_t number = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        number = number * 10 + static_cast<std::uint64_t>(*text - '0');
        if (number > UINT32_MAX) return nullptr;
    }
    *value = static_cast<std::uint32_t>(number);
    return text;
}

// True when `text` is the lower-case `word` and nothing after it, without case.
bool isWholeWord(const char* text, const char* word) {
    const char* end = skipWord(text, word);
    return end != nullptr && *end == '\0';
}

}  // namespace

// The one rule of the run's own names: exactly a name this code writes
// ("~tlvpatch.<id>.tmp", "~tlvpatch.<id>-<number>.tmp", the same with "bak",
// each number as "%lu" writes it, a file's number from 1) or the old fixed
// "~tlvpatch.tmp", compared without case. Anything else that merely starts
// or ends like one ("~tlvpatch.tmp.keep", "~tlvpatch.007.tmp") is someone
// else's file: never removed, never refused as a destination.
RunName runNameOf(const char* name) {
    const char* rest = skipWord(name, NAME_START);
    if (rest == nullptr) return {};
    if (isWholeWord(rest, NAME_END)) return {RunNameKind::OldTemporary, 0};
    std::uint32_t owner = 0;
    rest = skipNumber(rest, &owner);
    if (rest == nullptr) return {};
    if (*rest == '-') {
        std::uint32_t number = 0;
        rest = skipNumber(rest + 1, &number);
        if (rest == nullptr || number == 0) return {};
    }
    if (*rest != '.') return {};
    ++rest;
    if (isWholeWord(rest, NAME_END)) return {RunNameKind::Temporary, owner};
    if (isWholeWord(rest, BACKUP_END)) return {RunNameKind::Backup, owner};
    return {};
}

const char* lastNameOf(const char* path) { return lastName(path); }

bool joinInFolder(const char* folderStart, const char* folderEnd, const char* name, char (&path)[PATH_FIELD]) {
    return join(folderStart, folderEnd, name, path);
}

std::string folderOf(const char* path) { return std::string(path, lastName(path)); }

bool namedLikeTemporary(const char* path) { return runNameOf(lastName(path)).kind != RunNameKind::None; }

bool backupPathBeside(const char* path, std::uint32_t processId, char (&backupPath)[PATH_FIELD]) {
    return pathBeside(path, processId, BACKUP_END, backupPath);
}

bool numberedBackupPathBeside(const char* path, std::uint32_t processId, std::uint32_t number,
                              char (&backupPath)[PATH_FIELD]) {
    return numberedPathBeside(path, processId, number, BACKUP_END, backupPath);
}

#include "actions/link_guard.h"

#include <cstring>

#include "platform/platform.h"

namespace {

bool isLink(const char* path) {
    const std::uint32_t attributes = platform::fileAttributes(path);
    return attributes != platform::INVALID_ATTRIBUTES && (attributes & platform::ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

bool linkOnTheWay(const char* base, const char* path) {
    char prefix[PATH_FIELD];
    const std::size_t length = std::strlen(path);
    if (length >= sizeof prefix) return true;
    std::memcpy(prefix, path, length + 1);
    // Folders from below `base`; of a path elsewhere, every folder below its root.
    const std::size_t baseLength = std::strlen(base);
    const bool below = baseLength > 0 && std::strncmp(path, base, baseLength) == 0 && path[baseLength] == '\\';
    char* start = prefix + (below ? baseLength + 1 : 0);
    if (!below) {
        while (*start != '\0' && *start != '\\') ++start;
        if (*start == '\\') ++start;
    }
    // Whole characters: the trail byte of a double-byte character may be 0x5C.
    for (char* cursor = start; *cursor != '\0';) {
        char* next = prefix + (platform::nextChar(cursor) - prefix);
        if (next <= cursor) break;
        if (*cursor == '\\') {
            *cursor = '\0';
            const bool link = isLink(prefix);
            *cursor = '\\';
            if (link) return true;
        }
        cursor = next;
    }
    return isLink(path);
}

bool planFollowsLink(const PatchContext& context, const FilePlan& plan) {
    return linkOnTheWay(context.moduleDir, plan.sourcePath) || linkOnTheWay(context.installDir, plan.destinationPath);
}

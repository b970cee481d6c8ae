#include "actions/link_guard.h"

#include <cstring>
#include <string>

#include "platform/platform.h"

bool isLinkAttributes(std::uint32_t attributes) {
    return attributes != platform::INVALID_ATTRIBUTES && (attributes & platform::ATTRIBUTE_REPARSE_POINT) != 0;
}

bool linkOnTheWay(const char* base, const char* path, std::uint32_t pathAttributes, RunFolders& folders) {
    const std::size_t length = std::strlen(path);
    if (length >= PATH_FIELD) return true;
    // Folders from below `base`; of a path elsewhere, every folder below its root.
    const std::size_t baseLength = std::strlen(base);
    const bool below = baseLength > 0 && std::strncmp(path, base, baseLength) == 0 && path[baseLength] == '\\';
    const char* start = path + (below ? baseLength + 1 : 0);
    if (!below) {
        while (*start != '\0' && *start != '\\') ++start;
        if (*start == '\\') ++start;
    }
    // Whole characters: the trail byte of a double-byte character may be 0x5C.
    for (const char* cursor = start; *cursor != '\0';) {
        const char* next = platform::nextChar(cursor);
        if (next <= cursor) break;
        if (*cursor == '\\' && folders.isLink(std::string(path, cursor))) return true;
        cursor = next;
    }
    return isLinkAttributes(pathAttributes);
}

bool sourceFollowsLink(const PatchContext& context, const FilePlan& plan, RunFolders& folders) {
    return linkOnTheWay(context.moduleDir, plan.sourcePath, platform::fileAttributes(plan.sourcePath), folders);
}

bool destinationFollowsLink(const PatchContext& context, const FilePlan& plan, std::uint32_t destinationAttributes,
                            RunFolders& folders) {
    return linkOnTheWay(context.installDir, plan.destinationPath, destinationAttributes, folders);
}

bool planFollowsLink(const PatchContext& context, const FilePlan& plan, std::uint32_t destinationAttributes,
                     RunFolders& folders) {
    return sourceFollowsLink(context, plan, folders) ||
           destinationFollowsLink(context, plan, destinationAttributes, folders);
}

#include "apply/files/link_guard.h"

#include <cstring>
#include <string>

#include "platform/platform.h"

FolderWay holdWay(const char* base, const char* path, RunFolders& folders) {
    const std::size_t length = std::strlen(path);
    if (length >= PATH_FIELD) return {true, false};
    const std::size_t baseLength = std::strlen(base);
    const bool below = baseLength > 0 && std::strncmp(path, base, baseLength) == 0 && path[baseLength] == '\\';
    const char* start = path + (below ? baseLength + 1 : 0);
    bool held = true;
    if (below) {
        held = static_cast<bool>(folders.hold(std::string(base)).handle);
    } else {
        while (*start != '\0' && *start != '\\') ++start;
        if (*start == '\\') ++start;
    }
    // Whole characters: the trail byte of a double-byte character may be 0x5C.
    for (const char* cursor = start; *cursor != '\0';) {
        const char* next = platform::nextChar(cursor);
        if (next <= cursor) break;
        if (*cursor == '\\') {
            const RunFolders::Folder& folder = folders.hold(std::string(path, cursor));
            if (folder.link) return {true, false};
            held = held && folder.handle;
        }
        cursor = next;
    }
    return {false, held};
}

bool linkOnTheWay(const char* base, const char* path, std::uint32_t pathAttributes, RunFolders& folders) {
    return holdWay(base, path, folders).throughLink || isLinkAttributes(pathAttributes);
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

bool holdPlanWays(const PatchContext& context, const FilePlan& plan, RunFolders& folders) {
    return holdWay(context.moduleDir, plan.sourcePath, folders).held &&
           holdWay(context.installDir, plan.destinationPath, folders).held;
}

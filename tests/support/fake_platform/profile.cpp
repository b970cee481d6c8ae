// Profile writes over the mapped files, through platform/profile_text.h.
#include "tests/support/fake_platform/state.h"

#include <gtest/gtest.h>

#include "platform/profile_text.h"

using namespace fake::internal;

namespace {

// A file name without a folder lives in the Windows directory.
std::string profilePath(const std::string& path) {
    for (std::size_t at = 0; at < path.size(); at += characterLength(path, at)) {
        if (path[at] == '\\' || path[at] == '/') return path;
    }
    return live().windowsDirectory + "\\" + path;
}

}  // namespace

namespace platform {

bool writeProfileString(const char* section, const char* key, const char* value, const char* path) {
    if (section == nullptr || key == nullptr || value == nullptr || path == nullptr) {
        ADD_FAILURE() << "writeProfileString: the double does not model deleting keys or sections";
        return false;
    }
    const std::optional<std::string> file = keyOf(profilePath(path));
    if (!file || live().failingProfileWrites.count(*file) != 0) return false;
    if (!folderExists(*file) || isDirectory(*file)) return false;
    const bool existed = isFile(*file);
    if (existed && (inUse(*file) || hasAttribute(*file, ATTRIBUTE_READONLY))) return false;
    const std::string content = existed ? readWhole(*file) : std::string();
    if (!writeWhole(*file, withProfileValue(content, section, key, value))) return false;
    if (existed) {
        stampWritten(*file);
    } else {
        stampCreated(*file);
    }
    return true;
}

}  // namespace platform

namespace fake {

void failProfileWrites(const std::string& windowsPath) {
    live().failingProfileWrites.insert(requireKey(profilePath(windowsPath)));
}

}  // namespace fake

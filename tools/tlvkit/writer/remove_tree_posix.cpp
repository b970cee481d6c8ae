#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tools/tlvkit/writer/remove_tree.h"

namespace fs = std::filesystem;

namespace tlvkit {

namespace {

void keepFirst(std::error_code& first, int number) {
    if (number != 0 && !first) first = std::error_code(number, std::generic_category());
}

// A folder opened once, never through a link: every entry is then named
// relative to the open folder, so renaming the folder or a parent, or
// swapping an entry for a link, cannot lead the removal anywhere else.
int openFolder(int parent, const char* name) {
    return openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

std::vector<std::string> entryNames(int folder, std::error_code& error) {
    std::vector<std::string> names;
    const int listing = dup(folder);
    DIR* directory = listing < 0 ? nullptr : fdopendir(listing);
    if (directory == nullptr) {
        keepFirst(error, errno);
        if (listing >= 0) close(listing);
        return names;
    }
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(directory);
    return names;
}

// Empties the open `folder`, then takes `name` itself out of `parent`.
void removeEntry(int parent, const char* name, std::error_code& error) {
    const int folder = openFolder(parent, name);
    if (folder < 0) {
        // Not a folder (a file, or a link, which is removed itself), or gone.
        if (errno != ENOTDIR && errno != ELOOP && errno != ENOENT) keepFirst(error, errno);
        if (unlinkat(parent, name, 0) != 0 && errno != ENOENT) keepFirst(error, errno);
        return;
    }
    for (const std::string& entry : entryNames(folder, error)) removeEntry(folder, entry.c_str(), error);
    close(folder);
    if (unlinkat(parent, name, AT_REMOVEDIR) != 0 && errno != ENOENT) keepFirst(error, errno);
}

}  // namespace

void removeTree(const fs::path& path, std::error_code& error) {
    // The parent is taken as it is; what lies below `path` is never followed.
    const fs::path parentPath = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const int parent = open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) {
        if (errno != ENOENT) keepFirst(error, errno);
        return;
    }
    removeEntry(parent, path.filename().c_str(), error);
    close(parent);
}

void removeTree(const fs::path& path) {
    std::error_code error;
    removeTree(path, error);
    if (error) throw fs::filesystem_error("cannot remove", path, error);
}

}  // namespace tlvkit

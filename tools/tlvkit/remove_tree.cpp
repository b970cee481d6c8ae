#include "tools/tlvkit/remove_tree.h"

#include <vector>

#include "platform/host/file_attributes.h"

namespace fs = std::filesystem;

namespace tlvkit {

namespace {

void keepFirst(std::error_code& first, const std::error_code& error) {
    if (error && !first) first = error;
}

}  // namespace

void removeTree(const fs::path& path, std::error_code& error) {
    std::error_code step;
    const fs::file_status status = fs::symlink_status(path, step);
    if (step || !fs::exists(status)) {
        if (status.type() != fs::file_type::not_found) keepFirst(error, step);
        return;
    }
    // A link is never entered; fs::remove takes the link itself away (a
    // junction with RemoveDirectoryW, which leaves its target).
    if (!host::isLink(path) && fs::is_directory(status)) {
        std::vector<fs::path> entries;
        for (fs::directory_iterator it(path, step), end; !step && it != end; it.increment(step)) {
            entries.push_back(it->path());
        }
        keepFirst(error, step);
        for (const fs::path& entry : entries) removeTree(entry, error);
    }
    fs::remove(path, step);
    keepFirst(error, step);
}

void removeTree(const fs::path& path) {
    std::error_code error;
    removeTree(path, error);
    if (error) throw fs::filesystem_error("cannot remove", path, error);
}

}  // namespace tlvkit

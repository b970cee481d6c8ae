#include "platform/host/file_attributes.h"

#include <system_error>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace host {

std::uint32_t fileAttributesOf(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status)) return platform::INVALID_ATTRIBUTES;
    if (fs::is_directory(status)) return platform::ATTRIBUTE_DIRECTORY;
    const bool writable = (status.permissions() & fs::perms::owner_write) != fs::perms::none;
    return writable ? platform::ATTRIBUTE_ARCHIVE : platform::ATTRIBUTE_ARCHIVE | platform::ATTRIBUTE_READONLY;
}

bool isLink(const fs::path& path) {
    std::error_code error;
    return fs::is_symlink(fs::symlink_status(path, error));
}

}  // namespace host

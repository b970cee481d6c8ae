#include "tools/tlvkit/host/file_attributes.h"

#include <sys/xattr.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace host {

namespace {

// Hidden and system, as Wine keeps them for a file: the extended attribute
// user.DOSATTRIB, holding the attributes as hexadecimal text ("0x6").
std::uint32_t storedDosAttributes(const fs::path& path) {
    char text[32] = {};
    const ssize_t length = getxattr(path.c_str(), "user.DOSATTRIB", text, sizeof text - 1);
    if (length <= 0) return 0;
    const unsigned long stored = std::strtoul(std::string(text, static_cast<std::size_t>(length)).c_str(), nullptr, 16);
    return static_cast<std::uint32_t>(stored) & (platform::ATTRIBUTE_HIDDEN | platform::ATTRIBUTE_SYSTEM);
}

}  // namespace

std::uint32_t fileAttributesOf(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status)) return platform::INVALID_ATTRIBUTES;
    if (fs::is_directory(status)) return platform::ATTRIBUTE_DIRECTORY | storedDosAttributes(path);
    const bool writable = (status.permissions() & fs::perms::owner_write) != fs::perms::none;
    return (writable ? platform::ATTRIBUTE_ARCHIVE : platform::ATTRIBUTE_ARCHIVE | platform::ATTRIBUTE_READONLY) |
           storedDosAttributes(path);
}

bool isLink(const fs::path& path) {
    std::error_code error;
    return fs::is_symlink(fs::symlink_status(path, error));
}

}  // namespace host

#include <windows.h>

#include "platform/host/file_attributes.h"
#include "platform/platform.h"

namespace host {

std::uint32_t fileAttributesOf(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES ? platform::INVALID_ATTRIBUTES : static_cast<std::uint32_t>(attributes);
}

bool isLink(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace host

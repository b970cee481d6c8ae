#include <windows.h>

#include "tools/tlvkit/host/file_attributes.h"
#include "platform/platform.h"

namespace host {

// Read through a handle of the file itself, as the applier's write probe
// reads a destination: Wine reports a dot-file hidden by its path but not
// through its handle, and check must judge what the applier will see.
std::uint32_t fileAttributesOf(const std::filesystem::path& path) {
    const HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION information;
        const BOOL read = GetFileInformationByHandle(file, &information);
        CloseHandle(file);
        if (read != FALSE) return static_cast<std::uint32_t>(information.dwFileAttributes);
    }
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES ? platform::INVALID_ATTRIBUTES : static_cast<std::uint32_t>(attributes);
}

bool isLink(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace host

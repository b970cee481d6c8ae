#include <windows.h>

#include <string>
#include <vector>

#include "tools/tlvkit/writer/remove_tree.h"

namespace fs = std::filesystem;

namespace tlvkit {

namespace {

void keepFirst(std::error_code& first, DWORD number) {
    if (number != ERROR_SUCCESS && !first) first = std::error_code(static_cast<int>(number), std::system_category());
}

bool gone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// What stands at `path`, opened itself (a link is not followed) with the
// right to delete it, and shared with readers and writers but not with
// another delete or rename: while it is open, neither it nor a folder above
// it can be renamed, so the names below it lead where they led when it was
// opened.
HANDLE openItself(const fs::path& path) {
    return CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY | SYNCHRONIZE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// The names in the open folder, read through its handle: a listing by path
// would open the folder anew, and may be refused while it is held.
std::vector<fs::path> entriesOf(HANDLE folder, const fs::path& path, std::error_code& error) {
    std::vector<fs::path> entries;
    alignas(8) unsigned char block[64 * 1024];
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(folder, kind, block, sizeof block)) {
        kind = FileIdBothDirectoryInfo;
        for (std::size_t at = 0;;) {
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(block + at);
            const std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") entries.push_back(path / name);
            if (entry->NextEntryOffset == 0) break;
            at += entry->NextEntryOffset;
        }
    }
    const DWORD why = GetLastError();
    if (why != ERROR_NO_MORE_FILES) keepFirst(error, why);
    return entries;
}

// Marks the open item for deletion: it goes when its last handle closes, the
// link itself for a link, a folder only once it is empty.
void deleteOnClose(HANDLE item, std::error_code& error) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (!SetFileInformationByHandle(item, FileDispositionInfo, &disposition, sizeof disposition)) {
        keepFirst(error, GetLastError());
    }
}

void removeItem(const fs::path& path, std::error_code& error) {
    const HANDLE item = openItself(path);
    if (item == INVALID_HANDLE_VALUE) {
        const DWORD why = GetLastError();
        if (!gone(why)) keepFirst(error, why);
        return;
    }
    BY_HANDLE_FILE_INFORMATION facts;
    if (!GetFileInformationByHandle(item, &facts)) {
        keepFirst(error, GetLastError());
        CloseHandle(item);
        return;
    }
    const DWORD attributes = facts.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        // A read-only item refuses deletion; the attribute goes first.
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    const bool folder =
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    if (folder) {
        for (const fs::path& entry : entriesOf(item, path, error)) removeItem(entry, error);
    }
    deleteOnClose(item, error);
    CloseHandle(item);
}

}  // namespace

void removeTree(const fs::path& path, std::error_code& error) { removeItem(path, error); }

void removeTree(const fs::path& path) {
    std::error_code error;
    removeTree(path, error);
    if (error) throw fs::filesystem_error("cannot remove", path, error);
}

}  // namespace tlvkit

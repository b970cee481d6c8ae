#include <windows.h>

#include <string>
#include <vector>

#include "tools/tlvkit/remove_tree.h"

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
    return CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

std::vector<fs::path> entriesOf(const fs::path& folder, std::error_code& error) {
    std::vector<fs::path> entries;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder / L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD why = GetLastError();
        if (why != ERROR_FILE_NOT_FOUND) keepFirst(error, why);
        return entries;
    }
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") entries.push_back(folder / name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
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
        for (const fs::path& entry : entriesOf(path, error)) removeItem(entry, error);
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

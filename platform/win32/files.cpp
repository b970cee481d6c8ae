#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/owned_handle.h"

namespace platform {

std::uint32_t fileAttributes(const char* path) { return GetFileAttributesA(path); }

bool setFileAttributes(const char* path, std::uint32_t attributes) {
    return SetFileAttributesA(path, attributes) != FALSE;
}

bool copyFile(const char* source, const char* destination) {
    return CopyFileA(source, destination, FALSE) != FALSE;
}

bool moveFileReplacing(const char* source, const char* destination) {
    return MoveFileExA(source, destination, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

ReplaceResult replaceFileWithBackup(const char* replaced, const char* replacement, const char* backup) {
    if (ReplaceFileA(replaced, replacement, backup, 0, nullptr, nullptr) != FALSE) return ReplaceResult::Replaced;
    switch (GetLastError()) {
        case ERROR_UNABLE_TO_MOVE_REPLACEMENT: return ReplaceResult::ReplacementNotMoved;
        case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2: return ReplaceResult::ReplacementNotMovedKept;
        default: return ReplaceResult::NothingMoved;
    }
}

ReplaceResult replaceFileInOneStep(const char* replaced, const char* replacement) {
    if (ReplaceFileA(replaced, replacement, nullptr, 0, nullptr, nullptr) != FALSE) return ReplaceResult::Replaced;
    return GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT ? ReplaceResult::ReplacementNotMoved
                                                              : ReplaceResult::NothingMoved;
}

WriteProbe probeExclusiveWrite(const char* path, std::uint32_t* attributes) {
    const KernelHandle file(CreateFileA(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file) {
        BY_HANDLE_FILE_INFORMATION information;
        *attributes = GetFileInformationByHandle(file.get(), &information) != FALSE ? information.dwFileAttributes
                                                                                     : GetFileAttributesA(path);
        return WriteProbe::Free;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        *attributes = INVALID_FILE_ATTRIBUTES;
        return WriteProbe::Refused;
    }
    *attributes = GetFileAttributesA(path);
    return (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) ? WriteProbe::InUse
                                                                                : WriteProbe::Refused;
}

bool deleteFile(const char* path) { return DeleteFileA(path) != FALSE; }

bool volumeFreeBytes(const char* folder, char* volume, std::uint32_t size, std::uint64_t* freeBytes) {
    if (GetVolumePathNameA(folder, volume, size) == FALSE) return false;
    ULARGE_INTEGER available{};
    if (GetDiskFreeSpaceExA(volume, &available, nullptr, nullptr) == FALSE) return false;
    *freeBytes = available.QuadPart;
    return true;
}

namespace {

// Through a handle on the name itself: attributes and deletion never go
// through the path again once it is open.
bool removeThroughHandle(const char* path) {
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link, not its target; a folder
    // does not open without FILE_FLAG_BACKUP_SEMANTICS.
    const KernelHandle file(CreateFileA(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return false;
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileInformationByHandle(file.get(), &information) == FALSE ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
    }
    FILE_BASIC_INFO basic = {};
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;  // times of 0 stay as they are
    SetFileInformationByHandle(file.get(), FileBasicInfo, &basic, sizeof basic);
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

}  // namespace

void listMatchingNames(const char* pattern, NameVisitor visit, void* context) {
    WIN32_FIND_DATAA found;
    const FindHandle search(FindFirstFileA(pattern, &found));
    if (!search) return;
    do {
        visit(found.cFileName, context);
    } while (FindNextFileA(search.get(), &found) != FALSE);
}

bool removeFileItself(const char* path) {
    if (removeThroughHandle(path)) return true;
    // Wine opens a read-only file for attribute changes only as a writer, and
    // refuses: by path then, but only a plain file (GetFileAttributesA reports
    // a link's own attributes), whose read-only attribute is cleared first.
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    return DeleteFileA(path) != FALSE;
}

}  // namespace platform

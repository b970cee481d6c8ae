#include <windows.h>

#include "platform/platform.h"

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

bool replaceFile(const char* replaced, const char* replacement) {
    return ReplaceFileA(replaced, replacement, nullptr, 0, nullptr, nullptr) != FALSE;
}

bool deleteFile(const char* path) { return DeleteFileA(path) != FALSE; }

bool removeFileItself(const char* path) {
    // The name itself is opened (a link, not its target); a folder does not
    // open without FILE_FLAG_BACKUP_SEMANTICS. Attributes and deletion then go
    // through this handle, never through the path again.
    HANDLE file = CreateFileA(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION information;
    bool removed = false;
    if (GetFileInformationByHandle(file, &information) != FALSE &&
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        FILE_BASIC_INFO basic = {};
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;  // times of 0 stay as they are
        SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
        FILE_DISPOSITION_INFO disposition = {};
        disposition.DeleteFile = TRUE;
        removed = SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
    }
    CloseHandle(file);
    return removed;
}

}  // namespace platform

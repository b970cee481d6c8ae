#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/owned_handle.h"

namespace {

// The seam's "no file" is nullptr; CreateFileA's is INVALID_HANDLE_VALUE.
platform::FileHandle fromWin32(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

HANDLE toWin32(platform::FileHandle file) { return static_cast<HANDLE>(file); }

// Exclusive opens: no other process may read or change the file meanwhile.
platform::FileHandle openUnshared(const char* path, DWORD access, DWORD disposition) {
    return fromWin32(CreateFileA(path, access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::uint64_t toTicks(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME toFileTime(std::uint64_t ticks) {
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

}  // namespace

namespace platform {

FileHandle openFileForReading(const char* path) {
    // Readers are let in, writers kept out: machines applying from one share,
    // or a scanner reading the file, must not make each other fail.
    return fromWin32(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                 nullptr));
}

FileHandle createFileForWriting(const char* path) { return openUnshared(path, GENERIC_WRITE, CREATE_ALWAYS); }

FileHandle createNewFile(const char* path) {
    return fromWin32(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

bool readFile(FileHandle file, void* buffer, std::uint32_t size, std::uint32_t* bytesRead) {
    DWORD read = 0;
    const bool ok = ReadFile(toWin32(file), buffer, size, &read, nullptr) != FALSE;
    if (bytesRead != nullptr) *bytesRead = ok ? read : 0;
    return ok;
}

bool writeFile(FileHandle file, const void* data, std::uint32_t size) {
    // WriteFile may accept less than asked; a short write that makes no
    // progress at all is a failure, not a reason to loop forever.
    const auto* cursor = static_cast<const unsigned char*>(data);
    std::uint32_t remaining = size;
    while (remaining > 0) {
        DWORD written = 0;
        if (WriteFile(toWin32(file), cursor, remaining, &written, nullptr) == FALSE || written == 0) return false;
        cursor += written;
        remaining -= written;
    }
    return true;
}

bool flushFile(FileHandle file) { return FlushFileBuffers(toWin32(file)) != FALSE; }

bool getFileFacts(FileHandle file, FileFacts* facts) {
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileInformationByHandle(toWin32(file), &information) == FALSE) return false;
    facts->times.creation = toTicks(information.ftCreationTime);
    facts->times.lastAccess = toTicks(information.ftLastAccessTime);
    facts->times.lastWrite = toTicks(information.ftLastWriteTime);
    facts->attributes = information.dwFileAttributes;
    return true;
}

bool setFileTimes(FileHandle file, const FileTimes& times) {
    const FILETIME creation = toFileTime(times.creation);
    const FILETIME lastAccess = toFileTime(times.lastAccess);
    const FILETIME lastWrite = toFileTime(times.lastWrite);
    return SetFileTime(toWin32(file), &creation, &lastAccess, &lastWrite) != FALSE;
}

void closeFile(FileHandle file) {
    if (file != nullptr) CloseHandle(toWin32(file));
}

}  // namespace platform

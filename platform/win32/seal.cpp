// The executable's own resources and headers, and the opens that verify a package.
#include <windows.h>

#include <cstring>

#include "platform/platform.h"
#include "platform/win32/instance.h"

namespace platform {

namespace {

// The headers open the image's first page, which the loader always maps.
constexpr std::size_t HEADER_PAGE_SIZE = 4096;

}  // namespace

const unsigned char* ownResource(const char* name, std::size_t* size) {
    const HINSTANCE module = win32::instanceHandle();
    const HRSRC found = FindResourceA(module, name, MAKEINTRESOURCEA(10));  // RT_RCDATA
    const HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr) return nullptr;
    *size = SizeofResource(module, found);
    return static_cast<const unsigned char*>(bytes);
}

const unsigned char* ownImageHeaders(std::size_t* size) {
    *size = HEADER_PAGE_SIZE;
    return reinterpret_cast<const unsigned char*>(win32::instanceHandle());
}

FileHandle openFileSharingReads(const char* path, OpenFailure* failure) {
    const HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        if (failure != nullptr) *failure = OpenFailure::None;
        return file;
    }
    if (failure != nullptr) {
        const DWORD error = GetLastError();
        const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
        *failure = held ? OpenFailure::InUse : OpenFailure::Refused;
    }
    return nullptr;
}

}  // namespace platform

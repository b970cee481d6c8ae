// The seal resource of the executable and the opens that verify a package.
#include <windows.h>

#include <cstring>

#include "platform/platform.h"
#include "platform/win32/instance.h"
#include "seal/image_signature.h"
#include "seal/seal_resource.h"

namespace platform {

namespace {

// The headers open the image's first page, which the loader always maps.
constexpr std::size_t HEADER_PAGE_SIZE = 4096;

bool sealResource(HINSTANCE module, unsigned char (&digest)[SHA256_SIZE]) {
    const HRSRC found = FindResourceA(module, SEAL_RESOURCE_NAME, MAKEINTRESOURCEA(10));  // RT_RCDATA
    if (found == nullptr || SizeofResource(module, found) < SEAL_RESOURCE_SIZE) return false;
    const HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr) return false;
    return readSealResource(static_cast<const unsigned char*>(bytes), digest);
}

}  // namespace

ExecutableSeal executableSeal(unsigned char (&digest)[SHA256_SIZE]) {
    // The image as loaded: the bytes that the signature vouched for. Its
    // headers say whether a signature is attached, without opening the file.
    const HINSTANCE module = win32::instanceHandle();
    if (sealResource(module, digest)) return ExecutableSeal::Sealed;
    return imageCarriesSignature(reinterpret_cast<const unsigned char*>(module), HEADER_PAGE_SIZE)
               ? ExecutableSeal::SignedUnsealed
               : ExecutableSeal::Unsealed;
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

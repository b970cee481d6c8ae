// The platform's own SHA-256 (platform/win32/hash.cpp): the same CNG calls
// the applier makes, so the figure is the provider's and nothing more.
#include "bench/provider_hash.h"

#include <windows.h>

#include <vector>

#include "platform/platform.h"
#include "platform/scoped_handles.h"

namespace bench {

namespace {

constexpr DWORD BLOCK_SIZE = 256 * 1024;

bool hashOpenFile(HANDLE file) {
    platform::ScopedHash hash(platform::beginSha256());
    if (!hash) return false;
    std::vector<unsigned char> block(BLOCK_SIZE);
    for (DWORD read = 0;;) {
        if (ReadFile(file, block.data(), BLOCK_SIZE, &read, nullptr) == FALSE) return false;
        if (read == 0) break;
        if (!platform::hashBytes(hash.get(), block.data(), read)) return false;
    }
    unsigned char digest[platform::SHA256_SIZE];
    return platform::finishSha256(hash.get(), digest);
}

}  // namespace

bool providerSha256OfFile(const std::string& path) {
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool ok = hashOpenFile(file);
    CloseHandle(file);
    return ok;
}

}  // namespace bench

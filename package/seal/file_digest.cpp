#include "package/seal/file_digest.h"

#include <memory>

#include "platform/scoped_handles.h"

bool digestOfOpenFile(platform::FileHandle file, FileDigest* result) {
    platform::ScopedHash hash(platform::beginSha256());
    if (!hash) return false;
    const std::unique_ptr<unsigned char[]> block(new unsigned char[SEAL_BLOCK_SIZE]);
    result->size = 0;
    for (;;) {
        std::uint32_t bytesRead = 0;
        if (!platform::readFile(file, block.get(), SEAL_BLOCK_SIZE, &bytesRead) || bytesRead > SEAL_BLOCK_SIZE) {
            return false;
        }
        if (bytesRead == 0) break;
        if (!platform::hashBytes(hash.get(), block.get(), bytesRead)) return false;
        result->size += bytesRead;
    }
    return platform::finishSha256(hash.get(), result->digest);
}

bool digestOfBytes(const void* data, std::uint64_t size, unsigned char (&digest)[platform::SHA256_SIZE]) {
    platform::ScopedHash hash(platform::beginSha256());
    if (!hash) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The provider takes 32-bit lengths.
    while (size > 0) {
        const std::uint32_t part = size > 0x40000000u ? 0x40000000u : static_cast<std::uint32_t>(size);
        if (!platform::hashBytes(hash.get(), bytes, part)) return false;
        bytes += part;
        size -= part;
    }
    return platform::finishSha256(hash.get(), digest);
}

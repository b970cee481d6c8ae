// SHA-256 of what is read through an open file, from where it stands to its end.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Block through which sealed files are read and hashed: large enough that a
// big file costs few calls, small enough to keep memory flat.
constexpr std::uint32_t SEAL_BLOCK_SIZE = 64u << 10;

struct FileDigest {
    std::uint64_t size = 0;
    unsigned char digest[platform::SHA256_SIZE] = {};
};

// False when a read or the hash fails.
bool digestOfOpenFile(platform::FileHandle file, FileDigest* result);

// The digest of bytes in memory; false when the hash fails.
bool digestOfBytes(const void* data, std::uint64_t size, unsigned char (&digest)[platform::SHA256_SIZE]);

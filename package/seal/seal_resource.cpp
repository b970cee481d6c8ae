#include "package/seal/seal_resource.h"

#include <cstring>

bool readSealResource(const unsigned char* resource, unsigned char (&digest)[platform::SHA256_SIZE]) {
    std::memcpy(digest, resource + SEAL_MARKER_SIZE, sizeof digest);
    for (unsigned char byte : digest) {
        if (byte != 0) return true;
    }
    return false;
}

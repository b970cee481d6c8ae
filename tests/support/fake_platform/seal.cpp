// The executable's seal resource and headers, as a test sets them, and SHA-256 from the
// host's libcrypto (what Windows' CNG computes, checked against the same
// published test vectors).
#include "tests/support/fake_platform/state.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <cstring>

#include "resources/seal_marker.h"
#include "package/seal/seal_resource.h"
#include "tests/support/pe_headers.h"

using namespace fake::internal;

namespace platform {

HashHandle beginSha256() {
    const auto callLock = lockCalls();
    if (ask(&fake::FaultLayer::hashing).fails) return nullptr;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (context == nullptr || EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(context);
        return nullptr;
    }
    ++live().hashesOpen;
    return context;
}

bool hashBytes(HashHandle hash, const void* data, std::uint32_t size) {
    const auto callLock = lockCalls();
    if (hash == nullptr) return false;
    return EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(hash), data, size) == 1;
}

bool finishSha256(HashHandle hash, unsigned char (&digest)[SHA256_SIZE]) {
    const auto callLock = lockCalls();
    if (hash == nullptr) return false;
    unsigned int length = 0;
    return EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(hash), digest, &length) == 1 && length == SHA256_SIZE;
}

void endHash(HashHandle hash) {
    const auto callLock = lockCalls();
    if (hash == nullptr) return;
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(hash));
    --live().hashesOpen;
}

const unsigned char* ownResource(const char* name, std::size_t* size) {
    if (std::strcmp(name, SEAL_RESOURCE_NAME) != 0 || live().sealResource.empty()) return nullptr;
    *size = live().sealResource.size();
    return reinterpret_cast<const unsigned char*>(live().sealResource.data());
}

const unsigned char* ownImageHeaders(std::size_t* size) {
    live().imageHeaders = pe_headers::make({false, live().executableSigned ? 0x1000u : 0u, 16});
    *size = live().imageHeaders.size();
    return reinterpret_cast<const unsigned char*>(live().imageHeaders.data());
}

}  // namespace platform

namespace fake {

void setExecutableSeal(const unsigned char (&digest)[platform::SHA256_SIZE]) {
    live().sealResource = std::string(SEAL_MARKER, SEAL_MARKER_SIZE) +
                          std::string(reinterpret_cast<const char*>(digest), platform::SHA256_SIZE);
}

void setExecutableSigned(bool executableSigned) { live().executableSigned = executableSigned; }

int openHashCount() { return live().hashesOpen; }

}  // namespace fake

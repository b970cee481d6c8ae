// SHA-256 for tlvkit on Linux, from OpenSSL's libcrypto.
#include <openssl/evp.h>

#include "platform/platform.h"

namespace platform {

HashHandle beginSha256() {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (context == nullptr || EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(context);
        return nullptr;
    }
    return context;
}

bool hashBytes(HashHandle hash, const void* data, std::uint32_t size) {
    return hash != nullptr && EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(hash), data, size) == 1;
}

bool finishSha256(HashHandle hash, unsigned char (&digest)[SHA256_SIZE]) {
    unsigned int length = 0;
    return hash != nullptr && EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(hash), digest, &length) == 1 &&
           length == SHA256_SIZE;
}

void endHash(HashHandle hash) { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(hash)); }

}  // namespace platform

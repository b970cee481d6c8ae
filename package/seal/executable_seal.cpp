#include "package/seal/executable_seal.h"

#include "package/seal/image_signature.h"
#include "package/seal/seal_resource.h"

ExecutableSeal executableSeal(unsigned char (&digest)[platform::SHA256_SIZE]) {
    std::size_t size = 0;
    const unsigned char* resource = platform::ownResource(SEAL_RESOURCE_NAME, &size);
    if (resource != nullptr && size >= SEAL_RESOURCE_SIZE && readSealResource(resource, digest)) {
        return ExecutableSeal::Sealed;
    }
    const unsigned char* headers = platform::ownImageHeaders(&size);
    return headers != nullptr && imageCarriesSignature(headers, size) ? ExecutableSeal::SignedUnsealed
                                                                      : ExecutableSeal::Unsealed;
}

#include "package/seal/executable_file_seal.h"

#include "resources/seal_marker.h"
#include "package/seal/image_signature.h"
#include "package/seal/seal_resource.h"

std::optional<std::size_t> sealDigestOffset(const std::string& executable) {
    const std::string marker(SEAL_MARKER, SEAL_MARKER_SIZE);
    const std::size_t found = executable.find(marker);
    if (found == std::string::npos || executable.find(marker, found + 1) != std::string::npos) return std::nullopt;
    const std::size_t offset = found + SEAL_MARKER_SIZE;
    if (offset + platform::SHA256_SIZE > executable.size()) return std::nullopt;
    return offset;
}

ExecutableSeal executableFileSeal(const std::string& executable,
                                            unsigned char (&digest)[platform::SHA256_SIZE]) {
    const std::optional<std::size_t> offset = sealDigestOffset(executable);
    if (offset && readSealResource(reinterpret_cast<const unsigned char*>(executable.data()) + *offset -
                                       SEAL_MARKER_SIZE,
                                   digest)) {
        return ExecutableSeal::Sealed;
    }
    return imageCarriesSignature(reinterpret_cast<const unsigned char*>(executable.data()), executable.size())
               ? ExecutableSeal::SignedUnsealed
               : ExecutableSeal::Unsealed;
}

// The seal resource of the applier: the marker of resources/seal_marker.h
// (16 bytes), then the SHA-256 of the package's seal record (32 bytes). An
// unsealed executable carries 32 zero bytes there; `tlvkit build` writes the
// digest in place, so signing the package's executable afterwards covers it.
#pragma once

#include <cstddef>

#include "platform/platform.h"

#define SEAL_RESOURCE_NAME "TLVSEAL"

constexpr std::size_t SEAL_MARKER_SIZE = 16;
constexpr std::size_t SEAL_RESOURCE_SIZE = SEAL_MARKER_SIZE + platform::SHA256_SIZE;

// The digest of a resource of SEAL_RESOURCE_SIZE bytes; false when it is the
// unsealed one (all zero).
bool readSealResource(const unsigned char* resource, unsigned char (&digest)[platform::SHA256_SIZE]);

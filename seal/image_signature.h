// Whether an executable carries an Authenticode signature, read from its PE
// headers: the optional header's certificate-table entry (data directory 4)
// has a size. The headers are the same bytes in the file and in the loaded
// image, so one reading serves the applier (its own image in memory) and
// tlvkit (a package's tlvpatch.exe on disk).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/platform.h"

// False for bytes that are not PE headers, or name no certificate table.
bool imageCarriesSignature(const unsigned char* headers, std::size_t size);

// Where the seal resource's digest lies in the executable's bytes; nothing
// unless the marker occurs exactly once, with room for the digest after it.
std::optional<std::size_t> sealDigestOffset(const std::string& executable);

// What the applier built from these bytes finds in itself: its seal (the
// digest filled in), a signature without one, or neither.
platform::ExecutableSeal executableFileSeal(const std::string& executable,
                                            unsigned char (&digest)[platform::SHA256_SIZE]);

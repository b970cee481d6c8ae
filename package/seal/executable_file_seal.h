// An executable file as the applier built from it would judge itself: its
// seal resource found by its marker, and its signature. Kept apart from
// image_signature.cpp, which the applier links: the marker must occur nowhere
// in the applier but in its seal resource.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "package/seal/executable_seal.h"

// Where the seal resource's digest lies in the executable's bytes; nothing
// unless the marker occurs exactly once, with room for the digest after it.
std::optional<std::size_t> sealDigestOffset(const std::string& executable);

// What the applier built from these bytes finds in itself: its seal (the
// digest filled in), a signature without one, or neither.
ExecutableSeal executableFileSeal(const std::string& executable,
                                            unsigned char (&digest)[platform::SHA256_SIZE]);

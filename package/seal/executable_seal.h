// What this executable carries: the digest of the package's seal record that
// `tlvkit build` wrote into its seal resource (in bytes its signature covers),
// and whether an Authenticode signature is attached to it.
#pragma once

#include "platform/platform.h"

enum class ExecutableSeal {
    Sealed,          // the digest is filled in
    Unsealed,        // no seal and no signature: a plain build, run as such
    SignedUnsealed,  // signed without a seal: someone signed an applier that was never sealed
};

ExecutableSeal executableSeal(unsigned char (&digest)[platform::SHA256_SIZE]);

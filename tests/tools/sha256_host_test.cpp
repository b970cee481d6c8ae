// tlvkit's SHA-256 (libcrypto on Linux, CNG on Windows) gives the published
// digests, in one piece and in many.
#include <gtest/gtest.h>

#include "tests/support/sha256_vectors.h"

TEST(HostSha256Test, GivesThePublishedDigests) {
    for (const Sha256Vector& vector : sha256Vectors()) {
        SCOPED_TRACE(vector.name);
        EXPECT_EQ(platformSha256(vector.message, vector.message.size() + 1), vector.digest);
        EXPECT_EQ(platformSha256(vector.message, 64), vector.digest);
        EXPECT_EQ(platformSha256(vector.message, 63), vector.digest);
    }
}

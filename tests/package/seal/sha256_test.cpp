// The test double's SHA-256 gives the published digests; the seal's helpers
// hash what they are given, through the platform.
#include <gtest/gtest.h>

#include "package/seal/file_digest.h"
#include "tests/support/fake_platform.h"
#include "tests/support/sha256_vectors.h"

TEST(Sha256Test, TheDoubleGivesThePublishedDigests) {
    fake::reset();
    for (const Sha256Vector& vector : sha256Vectors()) {
        SCOPED_TRACE(vector.name);
        EXPECT_EQ(platformSha256(vector.message, 1000), vector.digest);
        EXPECT_EQ(platformSha256(vector.message, 7), vector.digest);
    }
    EXPECT_EQ(fake::openHashCount(), 0);
}

TEST(Sha256Test, AnOpenFileIsHashedToItsEndWithItsSize) {
    fake::reset();
    const std::string content(3 * SEAL_BLOCK_SIZE + 5, 'a');
    fake::writeFile("C:\\package\\big.bin", content);
    platform::ScopedFile file(platform::openFileSharingReads("C:\\package\\big.bin"));
    ASSERT_TRUE(file);
    FileDigest read;
    ASSERT_TRUE(digestOfOpenFile(file.get(), &read));
    EXPECT_EQ(read.size, content.size());
    EXPECT_EQ(digestHex(read.digest), platformSha256(content, content.size()));
    file.reset();
    EXPECT_EQ(fake::openHashCount(), 0);
}

TEST(Sha256Test, NoProviderMeansNoDigest) {
    fake::reset();
    fake::failHashing();
    unsigned char digest[platform::SHA256_SIZE];
    EXPECT_FALSE(digestOfBytes("abc", 3, digest));
}

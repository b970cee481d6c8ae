// Whether an executable is signed, from its PE headers alone: the applier
// reads its own image's, tlvkit a package's tlvpatch.exe. The real programs
// are signed and judged under Wine (tests/e2e/signed_applier_test.cpp).
#include <gtest/gtest.h>

#include <cstring>

#include "resources/seal_marker.h"
#include "package/seal/executable_file_seal.h"
#include "package/seal/image_signature.h"
#include "tests/support/pe_headers.h"

namespace {

bool carriesSignature(const std::string& bytes) {
    return imageCarriesSignature(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

TEST(ImageSignature, TheCertificateTablesSizeSaysSigned) {
    const struct {
        const char* why;
        pe_headers::Headers headers;
        bool expected;
    } cases[] = {
        {"PE32, signed", {false, 0x1A8, 16}, true},
        {"PE32+, signed", {true, 0x1A8, 16}, true},
        {"PE32, no certificate table", {false, 0, 16}, false},
        {"PE32+, no certificate table", {true, 0, 16}, false},
        // Directories past the count are not the image's, whatever bytes stand there.
        {"a count that stops before the certificate table", {false, 0x1A8, 4}, false},
        {"a count that just reaches it", {false, 0x1A8, 5}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(carriesSignature(pe_headers::make(c.headers)), c.expected);
    }
}

TEST(ImageSignature, BytesThatAreNoPeHeadersAreNotSigned) {
    const std::string signedHeaders = pe_headers::make({false, 0x1A8, 16});
    std::string notMz = signedHeaders;
    notMz[0] = 'X';
    std::string noPe = signedHeaders;
    noPe[0x80] = 'Q';
    std::string farAway = signedHeaders;
    pe_headers::putLittle(farAway, 0x3C, 0xFFFFFFF0u, 4);
    std::string otherMagic = signedHeaders;
    pe_headers::putLittle(otherMagic, 0x80 + 24, 0x107, 2);
    std::string shortOptional = signedHeaders;
    pe_headers::putLittle(shortOptional, 0x80 + 4 + 16, 96, 2);
    const struct {
        const char* why;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not MZ", notMz},
        {"no PE signature where the DOS header points", noPe},
        {"a DOS header pointing past the end", farAway},
        {"an optional header of another kind", otherMagic},
        {"an optional header too short to hold the entry", shortOptional},
        {"cut inside the certificate entry", signedHeaders.substr(0, 0x80 + 24 + 96 + 4 * 8 + 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(carriesSignature(c.bytes));
    }
}

TEST(ImageSignature, AnExecutableFileIsSealedSignedWithoutASealOrNeither) {
    const std::string zeros(platform::SHA256_SIZE, '\0');
    const std::string digest(platform::SHA256_SIZE, '\x5A');
    const struct {
        const char* why;
        std::string bytes;
        ExecutableSeal expected;
    } cases[] = {
        {"unsigned, unsealed", pe_headers::make({}) + SEAL_MARKER + zeros, ExecutableSeal::Unsealed},
        {"signed, unsealed", pe_headers::make({false, 0x1A8, 16}) + SEAL_MARKER + zeros,
         ExecutableSeal::SignedUnsealed},
        {"signed, no seal resource at all", pe_headers::make({false, 0x1A8, 16}),
         ExecutableSeal::SignedUnsealed},
        {"signed, sealed", pe_headers::make({false, 0x1A8, 16}) + SEAL_MARKER + digest,
         ExecutableSeal::Sealed},
        {"unsigned, sealed", pe_headers::make({}) + SEAL_MARKER + digest, ExecutableSeal::Sealed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        unsigned char read[platform::SHA256_SIZE] = {};
        EXPECT_EQ(executableFileSeal(c.bytes, read), c.expected);
        if (c.expected == ExecutableSeal::Sealed) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(read), sizeof read), digest);
        }
    }
}

}  // namespace

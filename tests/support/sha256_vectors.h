// The SHA-256 test vectors that NIST publishes (FIPS 180-2 examples), for
// every implementation behind the platform's hash: each is checked by
// hashing the message in pieces, so that a state carried badly between
// calls shows.
#pragma once

#include <string>
#include <vector>

#include "platform/scoped_handles.h"
#include "package/seal/seal_record.h"

struct Sha256Vector {
    const char* name;
    std::string message;
    const char* digest;
};

inline std::vector<Sha256Vector> sha256Vectors() {
    return {
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"one million a", std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
}

// The digest of `message` through the platform, fed `piece` bytes at a time;
// "" when any call fails.
inline std::string platformSha256(const std::string& message, std::size_t piece) {
    platform::ScopedHash hash(platform::beginSha256());
    if (!hash) return "";
    for (std::size_t at = 0; at < message.size(); at += piece) {
        const std::size_t size = message.size() - at < piece ? message.size() - at : piece;
        if (!platform::hashBytes(hash.get(), message.data() + at, static_cast<std::uint32_t>(size))) return "";
    }
    unsigned char digest[platform::SHA256_SIZE];
    if (!platform::finishSha256(hash.get(), digest)) return "";
    return digestHex(digest);
}

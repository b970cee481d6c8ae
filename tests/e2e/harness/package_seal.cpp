#include "tests/e2e/harness/package_seal.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "resources/seal_marker.h"
#include "package/seal/seal_record.h"
#include "tests/e2e/harness/file_bytes.h"

namespace fs = std::filesystem;

namespace e2e {

namespace {

void sha256(const std::string& bytes, unsigned char (&digest)[platform::SHA256_SIZE]) {
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
}

SealEntry entryOf(const std::string& name, const fs::path& file) {
    SealEntry entry;
    entry.name = name;
    const std::string bytes = readBytes(file).value_or("");
    entry.size = bytes.size();
    sha256(bytes, entry.digest);
    return entry;
}

}  // namespace

void sealPackageFolder(const fs::path& folder, const std::vector<std::uint32_t>& codePages) {
    std::vector<SealEntry> entries{entryOf("tlvIni.ini", folder / "tlvIni.ini")};
    for (const auto& item : fs::recursive_directory_iterator(folder / "SET")) {
        if (!item.is_regular_file()) continue;
        std::string name = "SET";
        for (const fs::path& part : fs::relative(item.path(), folder / "SET")) name += "\\" + part.string();
        entries.push_back(entryOf(name, item.path()));
    }
    const std::string record = formatSealRecord(entries, codePages);
    writeBytes(folder / "tlvSeal.txt", record);

    std::string executable = readBytes(folder / "tlvpatch.exe").value_or("");
    const std::size_t marker = executable.find(SEAL_MARKER);
    ASSERT_NE(marker, std::string::npos) << "tlvpatch.exe has no seal resource";
    ASSERT_EQ(executable.find(SEAL_MARKER, marker + 1), std::string::npos) << "the seal marker occurs twice";
    unsigned char digest[platform::SHA256_SIZE];
    sha256(record, digest);
    std::memcpy(&executable[marker + std::strlen(SEAL_MARKER)], digest, sizeof digest);
    writeBytes(folder / "tlvpatch.exe", executable);
}

}  // namespace e2e

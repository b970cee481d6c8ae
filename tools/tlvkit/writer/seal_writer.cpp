#include "tools/tlvkit/writer/seal_writer.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>

#include "tools/tlvkit/host/code_page.h"
#include "platform/scoped_handles.h"
#include "package/windows_text_rules.h"
#include "resources/seal_marker.h"
#include "package/seal/executable_file_seal.h"
#include "package/seal/image_signature.h"
#include "package/seal/seal_resource.h"
#include "tools/tlvkit/file_io.h"
#include "tools/tlvkit/manifest/key_rules.h"
#include "tools/tlvkit/writer/package_writer.h"

namespace fs = std::filesystem;

namespace tlvkit {

static_assert(sizeof SEAL_MARKER - 1 == SEAL_MARKER_SIZE, "the marker fills its place in the resource");

std::string sealResourceProblem(const fs::path& applier) {
    const std::optional<std::string> bytes = readFileBytes(applier);
    if (!bytes) return "";  // the plan reports an applier it cannot read
    if (!sealDigestOffset(*bytes)) {
        return "the applier " + textOf(applier) +
               " has no seal resource (a tlvpatch.exe from before packages were sealed?): it cannot be sealed";
    }
    if (imageCarriesSignature(reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size())) {
        return "the applier " + textOf(applier) +
               " is already signed: sealing it would break its signature. Build from the unsigned tlvpatch.exe, "
               "then sign the package's own tlvpatch.exe";
    }
    return "";
}

std::optional<FileDigest> digestOfHostFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    platform::ScopedHash hash(platform::beginSha256());
    if (!hash) throw std::runtime_error("this system offers no SHA-256");
    FileDigest result;
    const std::unique_ptr<char[]> block(new char[SEAL_BLOCK_SIZE]);
    while (in) {
        in.read(block.get(), SEAL_BLOCK_SIZE);
        const auto count = static_cast<std::uint32_t>(in.gcount());
        if (count > 0 && !platform::hashBytes(hash.get(), block.get(), count)) return std::nullopt;
        result.size += count;
    }
    if (in.bad() || !platform::finishSha256(hash.get(), result.digest)) return std::nullopt;
    return result;
}

namespace {

std::uint32_t readLittle32(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

// The PE image checksum, which the linker filled in, is made true again for
// the stamped bytes (signing leaves it out of the signature, but tools that
// check it should find it right). A checksum of 0, meaning none, stays 0.
void updateImageChecksum(std::string& image) {
    if (image.size() < 0x40 || image.compare(0, 2, "MZ") != 0) return;
    const std::size_t header = readLittle32(image, 0x3C);
    const std::size_t field = header + 4 + 20 + 64;  // "PE\0\0", the file header, then CheckSum
    if (field + 4 > image.size() || image.compare(header, 4, std::string("PE\0\0", 4)) != 0) return;
    if (readLittle32(image, field) == 0) return;
    std::uint64_t sum = 0;
    for (std::size_t at = 0; at < image.size(); at += 2) {
        if (at == field || at == field + 2) continue;
        std::uint32_t word = static_cast<unsigned char>(image[at]);
        if (at + 1 < image.size()) word |= static_cast<std::uint32_t>(static_cast<unsigned char>(image[at + 1])) << 8;
        sum += word;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    const auto checksum = static_cast<std::uint32_t>(sum + image.size());
    for (int i = 0; i < 4; ++i) image[field + i] = static_cast<char>((checksum >> (8 * i)) & 0xFF);
}

SealEntry entryOf(const std::string& name, const fs::path& path) {
    const std::optional<FileDigest> digest = digestOfHostFile(path);
    if (!digest) throw std::runtime_error("cannot read " + textOf(path) + " to seal it");
    SealEntry entry;
    entry.name = name;
    entry.size = digest->size;
    std::memcpy(entry.digest, digest->digest, sizeof entry.digest);
    return entry;
}

bool outsideAscii(const std::vector<std::vector<std::string>>& lines) {
    for (const std::vector<std::string>& fields : lines) {
        for (const std::string& field : fields) {
            for (const char c : field) {
                if (static_cast<unsigned char>(c) >= 0x80) return true;
            }
        }
    }
    return false;
}

}  // namespace

std::vector<std::uint32_t> sealedCodePages(const PackagePlan& plan) {
    std::vector<std::uint32_t> codePages;
    if (!outsideAscii(plan.expected.files) && !outsideAscii(plan.expected.registries)) return codePages;
    for (const std::uint16_t language : plan.languages) {
        const std::uint32_t codePage = windows_text::codePageOfLanguage(language);
        if (std::find(codePages.begin(), codePages.end(), codePage) == codePages.end()) codePages.push_back(codePage);
    }
    return codePages;
}

void sealPackage(const PackagePlan& plan, const fs::path& folder) {
    std::vector<SealEntry> entries{entryOf(DESCRIPTION_FILE_NAME, folder / DESCRIPTION_FILE_NAME)};
    std::set<std::string> sealed;
    for (const PackageFile& file : plan.files) {
        // The name as the applier forms it from the description: code page 932.
        std::string name;
        if (!host::cp932FromUtf8(file.nameInPackage, &name)) {
            throw std::runtime_error("cannot seal " + file.nameInPackage + ": no code page 932 name");
        }
        name = "SET\\" + file.platform + "\\" + name;
        if (sealed.insert(name).second) entries.push_back(entryOf(name, packagePath(folder, file)));
    }
    const std::string record = formatSealRecord(entries, sealedCodePages(plan));
    writeFileBytes(folder / SEAL_RECORD_FILE_NAME, record);

    unsigned char digest[platform::SHA256_SIZE];
    if (!digestOfBytes(record.data(), record.size(), digest)) throw std::runtime_error("this system offers no SHA-256");
    const fs::path applier = folder / APPLIER_FILE_NAME;
    std::optional<std::string> executable = readFileBytes(applier);
    const std::optional<std::size_t> offset = executable ? sealDigestOffset(*executable) : std::nullopt;
    if (!offset) throw std::runtime_error("the applier in " + textOf(folder) + " has no seal resource");
    std::memcpy(&(*executable)[*offset], digest, sizeof digest);
    updateImageChecksum(*executable);
    replaceFileBytes(applier, *executable);
}

}  // namespace tlvkit

#include "package/seal/image_signature.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t NEW_HEADER_FIELD = 0x3C;  // e_lfanew of the DOS header
constexpr std::size_t SIGNATURE_SIZE = 4;       // "PE\0\0"
constexpr std::size_t FILE_HEADER_SIZE = 20;
constexpr std::size_t OPTIONAL_SIZE_FIELD = 16;  // within the file header
constexpr std::uint16_t PE32_MAGIC = 0x10B;
constexpr std::uint16_t PE32_PLUS_MAGIC = 0x20B;
// Within the optional header: NumberOfRvaAndSizes, then the directories.
constexpr std::size_t PE32_DIRECTORY_COUNT = 92;
constexpr std::size_t PE32_PLUS_DIRECTORY_COUNT = 108;
constexpr std::size_t CERTIFICATE_DIRECTORY = 4;
constexpr std::size_t DIRECTORY_ENTRY_SIZE = 8;  // address, size

std::uint32_t little(const unsigned char* bytes, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = count; i > 0; --i) value = value << 8 | bytes[i - 1];
    return value;
}

}  // namespace

bool imageCarriesSignature(const unsigned char* headers, std::size_t size) {
    if (size < NEW_HEADER_FIELD + 4 || headers[0] != 'M' || headers[1] != 'Z') return false;
    const std::size_t pe = little(headers + NEW_HEADER_FIELD, 4);
    const std::size_t optional = pe + SIGNATURE_SIZE + FILE_HEADER_SIZE;
    if (pe >= size || size - pe < SIGNATURE_SIZE + FILE_HEADER_SIZE + 2) return false;
    if (std::memcmp(headers + pe, "PE\0\0", SIGNATURE_SIZE) != 0) return false;
    const std::size_t optionalSize = little(headers + pe + SIGNATURE_SIZE + OPTIONAL_SIZE_FIELD, 2);
    const std::uint32_t magic = little(headers + optional, 2);
    if (magic != PE32_MAGIC && magic != PE32_PLUS_MAGIC) return false;
    const std::size_t countField = magic == PE32_MAGIC ? PE32_DIRECTORY_COUNT : PE32_PLUS_DIRECTORY_COUNT;
    const std::size_t entry = countField + 4 + CERTIFICATE_DIRECTORY * DIRECTORY_ENTRY_SIZE;
    const std::size_t end = entry + DIRECTORY_ENTRY_SIZE;
    if (optionalSize < end || size - optional < end) return false;
    if (little(headers + optional + countField, 4) <= CERTIFICATE_DIRECTORY) return false;
    return little(headers + optional + entry + 4, 4) != 0;
}

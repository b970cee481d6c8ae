// The start of a PE file as a linker and a signing tool leave it: a DOS
// header pointing at "PE\0\0", a file header and an optional header whose
// certificate-table entry (data directory 4) has the size given (0: not
// signed). Enough for what the seal reads of an executable's headers.
#pragma once

#include <cstdint>
#include <string>

namespace pe_headers {

struct Headers {
    bool pe32Plus = false;                // the x86_64 layout
    std::uint32_t certificateSize = 0;    // the signature's size; 0: none
    std::uint32_t directoryCount = 16;    // NumberOfRvaAndSizes
};

inline void putLittle(std::string& bytes, std::size_t at, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

inline std::string make(const Headers& headers) {
    const std::size_t pe = 0x80;
    const std::size_t optional = pe + 4 + 20;
    const std::size_t optionalSize = headers.pe32Plus ? 240 : 224;
    std::string bytes(optional + optionalSize, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    putLittle(bytes, 0x3C, pe, 4);
    bytes.replace(pe, 4, std::string("PE\0\0", 4));
    putLittle(bytes, pe + 4, headers.pe32Plus ? 0x8664 : 0x14C, 2);  // machine
    putLittle(bytes, pe + 4 + 16, optionalSize, 2);
    putLittle(bytes, optional, headers.pe32Plus ? 0x20B : 0x10B, 2);
    const std::size_t count = optional + (headers.pe32Plus ? 108 : 92);
    putLittle(bytes, count, headers.directoryCount, 4);
    const std::size_t certificate = count + 4 + 4 * 8;
    putLittle(bytes, certificate, 0x4000, 4);  // a file offset, as signing tools write it
    putLittle(bytes, certificate + 4, headers.certificateSize, 4);
    return bytes;
}

}  // namespace pe_headers

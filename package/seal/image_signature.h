// Whether an executable carries an Authenticode signature, read from its PE
// headers: the optional header's certificate-table entry (data directory 4)
// has a size. The headers are the same bytes in the file and in the loaded
// image, so one reading serves the applier (its own image in memory) and
// tlvkit (a package's tlvpatch.exe on disk).
#pragma once

#include <cstddef>

// False for bytes that are not PE headers, or name no certificate table.
bool imageCarriesSignature(const unsigned char* headers, std::size_t size);

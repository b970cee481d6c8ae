// SHA-256 of a file by the system's own provider (CNG), the file read and
// hashed in 256 KiB blocks: the least that checking a sealed file costs on
// the system the benchmarks run on.
#pragma once

#include <string>

namespace bench {

// Hashes the whole file at `path`; false when the provider cannot be loaded
// or the file cannot be read. Safe to call from several threads at once.
bool providerSha256OfFile(const std::string& path);

}  // namespace bench

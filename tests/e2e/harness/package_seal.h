// Seals a package folder as `tlvkit build` does: tlvSeal.txt records
// tlvIni.ini and every file under SET, and the package's tlvpatch.exe
// carries the record's digest in its seal resource.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace e2e {

// Seals the package in `folder` as it stands now, its record bound to
// `codePages` (none: the record's first form); fails the test when its
// tlvpatch.exe has no seal resource.
void sealPackageFolder(const std::filesystem::path& folder, const std::vector<std::uint32_t>& codePages = {});

}  // namespace e2e

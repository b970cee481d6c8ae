// Seals a package folder as `tlvkit build` does: tlvSeal.txt records
// tlvIni.ini and every file under SET, and the package's tlvpatch.exe
// carries the record's digest in its seal resource.
#pragma once

#include <filesystem>

namespace e2e {

// Seals the package in `folder` as it stands now; fails the test when its
// tlvpatch.exe has no seal resource.
void sealPackageFolder(const std::filesystem::path& folder);

}  // namespace e2e

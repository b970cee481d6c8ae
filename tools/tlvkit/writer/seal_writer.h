// Sealing a package as `tlvkit build` writes it: the SHA-256 of tlvIni.ini
// and of every file under SET\ go into the seal record (tlvSeal.txt), and the
// digest of that record into the package's own tlvpatch.exe, in its seal
// resource. Signing that executable afterwards then vouches for every byte of
// the package; the applier checks them all before it changes anything.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "package/seal/file_digest.h"
#include "package/seal/seal_record.h"
#include "tools/tlvkit/plan/package_plan.h"

namespace tlvkit {

// Why `applier` cannot carry a seal ("" when it can): it must hold the seal
// resource exactly once, and no signature (sealing would break it).
std::string sealResourceProblem(const std::filesystem::path& applier);

// The ANSI code pages the package's names are read as built under, for its
// seal record: those of the languages it is built for, when a FILE or
// REGISTRY line holds a byte outside ASCII; none (no bound) when every such
// line is ASCII, which every ANSI code page reads alike.
std::vector<std::uint32_t> sealedCodePages(const PackagePlan& plan);

// Seals the package being written in `folder`, whose files are all there:
// writes its seal record and the record's digest into its tlvpatch.exe.
// Throws std::runtime_error when it cannot.
void sealPackage(const PackagePlan& plan, const std::filesystem::path& folder);

// Size and SHA-256 of a file on this host; nothing when it cannot be read.
std::optional<FileDigest> digestOfHostFile(const std::filesystem::path& path);

}  // namespace tlvkit

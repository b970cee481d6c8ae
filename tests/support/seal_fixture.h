// Seals a package in the test double as `tlvkit build` would: a record of the
// files given, written beside the executable, its digest set as the
// executable's seal.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "package/seal/file_digest.h"
#include "package/seal/seal_record.h"
#include "package/patch_context.h"
#include "tests/support/fake_platform.h"

// The record entry of a package file, from its content as stored.
inline SealEntry sealEntryOf(const std::string& name, const std::string& stored) {
    SealEntry entry;
    entry.name = name;
    entry.size = stored.size();
    digestOfBytes(stored.data(), stored.size(), entry.digest);
    return entry;
}

// Writes C:\package\tlvSeal.txt for `names` (relative to C:\package, as the
// record names them) from their present content, and seals the executable
// with its digest; the record binds the package to `codePages` (none: the
// first form of the record). Returns the record's entries.
inline std::vector<SealEntry> sealPackageInDouble(const std::vector<std::string>& names,
                                                  const std::vector<std::uint32_t>& codePages = {}) {
    std::vector<SealEntry> entries;
    for (const std::string& name : names) entries.push_back(sealEntryOf(name, fake::readFile("C:\\package\\" + name)));
    const std::string record = formatSealRecord(entries, codePages);
    fake::writeFile("C:\\package\\tlvSeal.txt", record);
    unsigned char digest[platform::SHA256_SIZE];
    digestOfBytes(record.data(), record.size(), digest);
    fake::setExecutableSeal(digest);
    std::vector<SealEntry> parsed;
    parseSealRecord(record, &parsed);
    return parsed;
}

// A fresh double, no failure noted, and a context for the package in
// C:\package installing into C:\Tolva on x86: where the replacement tests start.
inline void startReplacementRun(PatchContext& context) {
    fake::reset();
    context = PatchContext{};
    std::strcpy(context.moduleDir, "C:\\package");
    std::strcpy(context.installDir, "C:\\Tolva");
    std::strcpy(context.platform, "x86");
    std::strcpy(context.productIniPath, "C:\\Windows\\Tolva.ini");  // the journal goes beside it
}

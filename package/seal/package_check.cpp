#include "package/seal/package_check.h"

#include "package/seal/executable_seal.h"
#include "package/seal/file_digest.h"
#include "package/bounded_text.h"
#include "package/setting_keys.h"

namespace {

// moduleDir\name; false when it does not fit.
bool besideExecutable(const char* moduleDir, const char* name, char (&path)[PATH_FIELD]) {
    return copyText(path, moduleDir) && appendText(path, "\\") && appendText(path, name);
}

// The code for a package file `name` that was not read whole; RESULT_OK when it was.
Failure unreadFile(WholeRead read, const char* name) {
    switch (read) {
        case WholeRead::Read: return RESULT_OK;
        case WholeRead::InUse: return packageFileInUse(name);
        case WholeRead::Refused:
        case WholeRead::TooLarge: break;
    }
    return packageAltered(name);
}

// The record, checked against the digest the executable carries.
Failure checkRecord(const char* moduleDir, const unsigned char (&expected)[platform::SHA256_SIZE],
                       PackageSeal* seal) {
    char path[PATH_FIELD];
    if (!besideExecutable(moduleDir, SEAL_RECORD_FILE_NAME, path)) return packageAltered(SEAL_RECORD_FILE_NAME);
    std::string record;
    Failure read = unreadFile(readWholeFile(path, SEAL_RECORD_LIMIT, &record), SEAL_RECORD_FILE_NAME);
    if (read.failed()) return read;
    unsigned char actual[platform::SHA256_SIZE];
    if (!digestOfBytes(record.data(), record.size(), actual)) return RESULT_UNEXPECTED;
    if (!sameDigest(actual, expected) || !parseSealRecord(record, &seal->entries, &seal->codePages)) {
        return packageAltered(SEAL_RECORD_FILE_NAME);
    }
    return RESULT_OK;
}

// The description, read once and compared; its bytes go to the loader.
Failure checkDescription(const char* moduleDir, const PackageSeal& seal, ProfileFile* description) {
    const char* name = keys::DESCRIPTION_FILE_NAME;
    char path[PATH_FIELD];
    if (!besideExecutable(moduleDir, name, path)) return packageAltered(name);
    std::string bytes;
    const WholeRead read = readWholeFile(path, PROFILE_SIZE_LIMIT, &bytes);
    const SealEntry* entry = findSealEntry(seal.entries, name);
    // Sealed so large, the package is whole but no description of ours.
    if (read == WholeRead::TooLarge && entry != nullptr && entry->size > PROFILE_SIZE_LIMIT) {
        return RESULT_SETTINGS_UNREADABLE;
    }
    Failure unread = unreadFile(read, name);
    if (unread.failed()) return unread;
    Failure compared = compareWithSeal(seal, name, bytes);
    if (compared.failed()) return compared;
    *description = profileOf(std::move(bytes));
    return RESULT_OK;
}

}  // namespace

Failure packageAltered(const char* name) { return {RESULT_PACKAGE_ALTERED, Named::PackageFile, name}; }

Failure packageFileInUse(const char* name) { return {RESULT_PACKAGE_IN_USE, Named::PackageFile, name}; }

Failure compareWithSeal(const PackageSeal& seal, const char* name, const std::string& bytes) {
    const SealEntry* entry = findSealEntry(seal.entries, name);
    unsigned char digest[platform::SHA256_SIZE];
    if (entry != nullptr && !digestOfBytes(bytes.data(), bytes.size(), digest)) return RESULT_UNEXPECTED;
    if (entry == nullptr || entry->size != bytes.size() || !sameDigest(digest, entry->digest)) {
        return packageAltered(name);
    }
    return RESULT_OK;
}

Failure otherCodePageRefusal(const std::vector<std::uint32_t>& codePages) {
    std::string listed;
    for (const std::uint32_t codePage : codePages) {
        if (!listed.empty()) listed += ", ";
        listed += std::to_string(codePage);
    }
    return Failure(RESULT_OTHER_CODE_PAGE, Named::Nothing, "", listed);
}

Failure checkPackageSeal(const char* moduleDir, PackageSeal* seal, ProfileFile* description) {
    try {
        seal->sealed = false;
        seal->entries.clear();
        seal->codePages.clear();
        unsigned char expected[platform::SHA256_SIZE];
        const ExecutableSeal carried = executableSeal(expected);
        // Signed but unsealed: the signer's name would vouch for whatever package lies beside it.
        if (carried == ExecutableSeal::SignedUnsealed) return RESULT_SIGNED_UNSEALED;
        if (carried == ExecutableSeal::Unsealed) return RESULT_OK;
        seal->sealed = true;
        Failure record = checkRecord(moduleDir, expected, seal);
        if (record.failed()) return record;
        Failure read = checkDescription(moduleDir, *seal, description);
        if (read.failed()) return read;
        // Whole, but its names would be read as other names here.
        if (!runsUnderCodePage(seal->codePages, platform::ansiCodePage())) return otherCodePageRefusal(seal->codePages);
        return RESULT_OK;
    } catch (...) {
        return RESULT_UNEXPECTED;
    }
}

#include "seal/package_check.h"

#include <memory>

#include "actions/failure_details.h"
#include "seal/file_digest.h"
#include "settings/bounded_text.h"
#include "settings/setting_keys.h"

namespace {

// moduleDir\name; false when it does not fit.
bool besideExecutable(const char* moduleDir, const char* name, char (&path)[PATH_FIELD]) {
    return copyText(path, moduleDir) && appendText(path, "\\") && appendText(path, name);
}

// The record's bytes, read whole from a file others may only read meanwhile;
// false when it is missing, unreadable or too long to be ours.
bool readRecord(const char* path, std::string* text) {
    platform::ScopedFile file(platform::openFileSharingReads(path));
    if (!file) return false;
    const std::unique_ptr<char[]> block(new char[SEAL_BLOCK_SIZE]);
    for (;;) {
        std::uint32_t bytesRead = 0;
        if (!platform::readFile(file.get(), block.get(), SEAL_BLOCK_SIZE, &bytesRead)) return false;
        if (bytesRead == 0) return true;
        text->append(block.get(), bytesRead);
        if (text->size() > SEAL_RECORD_LIMIT) return false;
    }
}

}  // namespace

ResultCode packageAltered(const char* name) {
    copyText(alteredFile, name);
    return RESULT_PACKAGE_ALTERED;
}

bool matchesSeal(const PackageSeal& seal, const char* name, platform::FileHandle file) {
    const SealEntry* entry = findSealEntry(seal.entries, name);
    if (entry == nullptr) {
        packageAltered(name);
        return false;
    }
    FileDigest read;
    if (!digestOfOpenFile(file, &read)) throw ResultCode{RESULT_UNEXPECTED};
    if (read.size != entry->size || !sameDigest(read.digest, entry->digest)) {
        packageAltered(name);
        return false;
    }
    return true;
}

ResultCode checkPackageSeal(const char* moduleDir, PackageSeal* seal, platform::ScopedFile* descriptionHold) {
    try {
        seal->sealed = false;
        seal->entries.clear();
        unsigned char expected[platform::SHA256_SIZE];
        const platform::ExecutableSeal carried = platform::executableSeal(expected);
        // Signed but unsealed: the signer's name would vouch for whatever package lies beside it.
        if (carried == platform::ExecutableSeal::SignedUnsealed) return RESULT_SIGNED_UNSEALED;
        if (carried == platform::ExecutableSeal::Unsealed) return RESULT_OK;
        seal->sealed = true;

        char path[PATH_FIELD];
        std::string record;
        if (!besideExecutable(moduleDir, SEAL_RECORD_FILE_NAME, path) || !readRecord(path, &record)) {
            return packageAltered(SEAL_RECORD_FILE_NAME);
        }
        unsigned char actual[platform::SHA256_SIZE];
        if (!digestOfBytes(record.data(), record.size(), actual)) return RESULT_UNEXPECTED;
        if (!sameDigest(actual, expected) || !parseSealRecord(record, &seal->entries)) {
            return packageAltered(SEAL_RECORD_FILE_NAME);
        }

        if (!besideExecutable(moduleDir, keys::DESCRIPTION_FILE_NAME, path)) {
            return packageAltered(keys::DESCRIPTION_FILE_NAME);
        }
        platform::ScopedFile description(platform::openFileSharingReads(path));
        if (!description || !matchesSeal(*seal, keys::DESCRIPTION_FILE_NAME, description.get())) {
            return packageAltered(keys::DESCRIPTION_FILE_NAME);
        }
        *descriptionHold = std::move(description);
        return RESULT_OK;
    } catch (ResultCode code) {
        return code;
    } catch (...) {
        return RESULT_UNEXPECTED;
    }
}

#include "actions/sealed_replacement.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "actions/byte_shift.h"
#include "actions/failure_details.h"
#include "actions/file_plan.h"
#include "actions/link_guard.h"
#include "actions/stream_copy.h"
#include "actions/temporary_beside.h"
#include "actions/whole_replace.h"
#include "platform/platform.h"
#include "platform/scoped_handles.h"
#include "seal/file_digest.h"
#include "seal/package_check.h"
#include "seal/seal_record.h"
#include "settings/bounded_text.h"

namespace {

struct StagedCopy {
    const FileEntry* entry = nullptr;
    FilePlan plan{};
    char sealName[PATH_FIELD] = {};  // SET\<platform>\<sourceName>, as the record names it
    char temporaryPath[PATH_FIELD] = {};
    platform::ScopedFile source;  // open, sharing reads only, until the copy is in
    bool created = false;
    bool swappedIn = false;
    bool onlyCopy = false;  // nothing stands at the destination: the temporary file must stay
    bool haveTimes = false;
    platform::FileTimes times{};
};

// Every temporary file not swapped in goes, on every way out.
struct StagedCopies {
    std::vector<std::unique_ptr<StagedCopy>> copies;
    ~StagedCopies() {
        for (const auto& copy : copies) {
            copy->source.reset();
            if (copy->created && !copy->swappedIn && !copy->onlyCopy) platform::deleteFile(copy->temporaryPath);
        }
    }
};

[[noreturn]] void notReplaced(const FileEntry& entry) {
    copyText(failedFile, entry.destPath);
    throw ResultCode{RESULT_FILE_NOT_REPLACED};
}

// What can be decided before any file is opened; the entry is not replaced otherwise.
std::unique_ptr<StagedCopy> stage(const PatchContext& context, const FileEntry& entry, std::uint32_t number) {
    auto copy = std::make_unique<StagedCopy>();
    copy->entry = &entry;
    copy->plan = planFileEntry(context, entry, platform::processId());
    const FilePlan& plan = copy->plan;
    copy->sealName[0] = '\0';
    const bool named = appendText(copy->sealName, "SET\\") && appendText(copy->sealName, context.platform) &&
                       appendText(copy->sealName, "\\") && appendText(copy->sealName, entry.sourceName);
    if (!named || plan.fault != FilePlanFault::None || planFollowsLink(context, plan) || destinationRefused(plan) ||
        !numberedTemporaryPathBeside(plan.destinationPath, plan.processId, number, copy->temporaryPath)) {
        notReplaced(entry);
    }
    return copy;
}

// Streams the source into the temporary file through one block, hashing the
// bytes as the package stores them and writing them as the mode installs them.
bool copyHashing(StagedCopy& copy, platform::FileHandle temporary, FileDigest* read) {
    platform::ScopedHash hash(platform::beginSha256());
    if (!hash) throw ResultCode{RESULT_UNEXPECTED};
    const ByteShift shift = reversed(copy.plan.mode->stored);
    static unsigned char block[SEAL_BLOCK_SIZE];
    read->size = 0;
    for (;;) {
        std::uint32_t bytesRead = 0;
        if (!platform::readFile(copy.source.get(), block, SEAL_BLOCK_SIZE, &bytesRead) || bytesRead > SEAL_BLOCK_SIZE) {
            return false;
        }
        if (bytesRead == 0) break;
        if (!platform::hashBytes(hash.get(), block, bytesRead)) throw ResultCode{RESULT_UNEXPECTED};
        read->size += bytesRead;
        shiftBytes(block, bytesRead, shift);
        if (!platform::writeFile(temporary, block, bytesRead)) return false;
    }
    if (!platform::finishSha256(hash.get(), read->digest)) throw ResultCode{RESULT_UNEXPECTED};
    return platform::flushFile(temporary);
}

// Copies one source to its temporary file; RESULT_OK, 20, or the seal's code.
ResultCode copyAndCheck(const PackageSeal& seal, StagedCopy& copy) {
    copy.source = platform::ScopedFile(platform::openFileSharingReads(copy.plan.sourcePath));
    if (!copy.source) notReplaced(*copy.entry);
    platform::ScopedFile temporary(platform::createNewFile(copy.temporaryPath));
    if (!temporary) notReplaced(*copy.entry);
    copy.created = true;
    FileDigest read;
    if (!copyHashing(copy, temporary.get(), &read)) notReplaced(*copy.entry);
    temporary.reset();
    copy.haveTimes = platform::getFileTimes(copy.source.get(), &copy.times);
    const SealEntry* sealed = findSealEntry(seal.entries, copy.sealName);
    if (sealed == nullptr || sealed->size != read.size || !sameDigest(sealed->digest, read.digest)) {
        return packageAltered(copy.sealName);
    }
    return RESULT_OK;
}

// An existing destination is replaced so that it keeps its security
// descriptor and streams, never losing the only whole copy; a new one is
// moved in. Then the source's times and attributes.
void swapIn(StagedCopy& copy) {
    const char* destination = copy.plan.destinationPath;
    if (platform::fileAttributes(destination) == platform::INVALID_ATTRIBUTES) {
        copy.swappedIn = platform::moveFileReplacing(copy.temporaryPath, destination);
    } else {
        const WholeReplace result = replaceKeepingWhole(destination, copy.temporaryPath);
        copy.swappedIn = result == WholeReplace::Replaced;
        copy.onlyCopy = result == WholeReplace::TemporaryKept;
    }
    if (!copy.swappedIn) notReplaced(*copy.entry);
    if (copy.haveTimes) platform::setFileTimesAt(destination, copy.times);
    const std::uint32_t attributes = platform::fileAttributes(copy.plan.sourcePath);
    if (attributes != platform::INVALID_ATTRIBUTES) platform::setFileAttributes(destination, attributes);
    copy.source.reset();
}

}  // namespace

ResultCode replaceSealedFiles(const PatchContext& context) {
    StagedCopies staged;
    staged.copies.reserve(context.files.size());
    std::uint32_t number = 0;
    for (const FileEntry& entry : context.files) staged.copies.push_back(stage(context, entry, ++number));

    // Leftovers of ended runs, once per folder, before any of ours is made.
    std::set<std::string> folders;
    for (const auto& copy : staged.copies) {
        const std::string path = copy->temporaryPath;
        if (folders.insert(path.substr(0, path.rfind('\\') + 1)).second) {
            removeLeftoversBeside(copy->temporaryPath, copy->plan.processId);
        }
    }

    for (const auto& copy : staged.copies) {
        const ResultCode checked = copyAndCheck(context.seal, *copy);
        if (checked != RESULT_OK) return checked;
    }
    for (const auto& copy : staged.copies) swapIn(*copy);
    return RESULT_OK;
}

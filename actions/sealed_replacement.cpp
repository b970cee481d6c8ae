#include "actions/sealed_replacement.h"

#include <memory>
#include <vector>

#include "actions/failure_details.h"
#include "actions/file_plan.h"
#include "actions/link_guard.h"
#include "actions/run_folders.h"
#include "actions/stream_copy.h"
#include "actions/temporary_beside.h"
#include "actions/temporary_copy.h"
#include "platform/platform.h"
#include "platform/scoped_handles.h"
#include "seal/file_digest.h"
#include "seal/package_check.h"
#include "seal/seal_record.h"
#include "settings/bounded_text.h"
#include "trail/run_log.h"

namespace {

struct StagedCopy {
    const FileEntry* entry = nullptr;
    FilePlan plan{};
    char sealName[PATH_FIELD] = {};  // SET\<platform>\<sourceName>, as the record names it
    char temporaryPath[PATH_FIELD] = {};
    platform::ScopedFile source;  // open, sharing reads only, until the copy is in
    std::unique_ptr<TemporaryFile> temporary;
    bool haveFacts = false;
    platform::FileFacts sourceFacts{};
};

[[noreturn]] void notReplaced(const FileEntry& entry) {
    logFile("refused", entry.destPath, 0);
    copyText(failedFile, entry.destPath);
    throw ResultCode{RESULT_FILE_NOT_REPLACED};
}

// What can be decided before any file is opened; the entry is not replaced otherwise.
std::unique_ptr<StagedCopy> stage(const PatchContext& context, const FileEntry& entry, std::uint32_t number,
                                  std::uint32_t destinationAttributes, RunFolders& folders) {
    auto copy = std::make_unique<StagedCopy>();
    copy->entry = &entry;
    copy->plan = planSurveyedEntry(context, entry, platform::processId(), destinationAttributes);
    const FilePlan& plan = copy->plan;
    copy->sealName[0] = '\0';
    const bool named = appendText(copy->sealName, "SET\\") && appendText(copy->sealName, context.platform) &&
                       appendText(copy->sealName, "\\") && appendText(copy->sealName, entry.sourceName);
    if (!named || plan.fault != FilePlanFault::None) notReplaced(entry);
    // The seal vouches for the files of the package folder, not for where a
    // link there leads: the package is not as it was built.
    if (sourceFollowsLink(context, plan, folders)) throw ResultCode{packageAltered(copy->sealName)};
    if (destinationFollowsLink(context, plan, destinationAttributes, folders) || destinationRefused(plan) ||
        !numberedTemporaryPathBeside(plan.destinationPath, plan.processId, number, copy->temporaryPath)) {
        notReplaced(entry);
    }
    return copy;
}

// Copies one source to its temporary file, hashing the bytes as the package
// stores them; RESULT_OK, 20, or the seal's code (altered, or in use).
ResultCode copyAndCheck(const PatchContext& context, const PackageSeal& seal, StagedCopy& copy,
                        RunFolders& folders) {
    // Nothing is made, swapped or removed by a path through a folder not held.
    if (!holdPlanWays(context, copy.plan, folders)) notReplaced(*copy.entry);
    platform::OpenFailure failure = platform::OpenFailure::None;
    copy.source = platform::ScopedFile(platform::openFileSharingReads(copy.plan.sourcePath, &failure));
    if (failure == platform::OpenFailure::InUse) return packageFileInUse(copy.sealName);
    if (!copy.source) notReplaced(*copy.entry);
    copy.temporary = std::make_unique<TemporaryFile>(copy.temporaryPath);
    if (!copy.temporary->isOpen()) notReplaced(*copy.entry);
    FileDigest read;
    if (!streamShifted(copy.source.get(), copy.temporary->handle(), reversed(copy.plan.mode->stored), &read)) {
        notReplaced(*copy.entry);
    }
    // Compared while the temporary file is still open unshared: bytes the
    // seal does not vouch for are never there for another process to open,
    // and go with the file.
    const SealEntry* sealed = findSealEntry(seal.entries, copy.sealName);
    if (sealed == nullptr || sealed->size != read.size || !sameDigest(sealed->digest, read.digest)) {
        return packageAltered(copy.sealName);
    }
    copy.haveFacts = platform::getFileFacts(copy.source.get(), &copy.sourceFacts);
    if (!copy.temporary->finish(copy.haveFacts ? &copy.sourceFacts.times : nullptr)) notReplaced(*copy.entry);
    return RESULT_OK;
}

void swapIn(StagedCopy& copy, RunFolders& folders) {
    const std::uint32_t before = copy.plan.destinationAttributes;
    if (!copy.temporary->swapOnto(copy.plan.destinationPath, before != platform::INVALID_ATTRIBUTES, folders)) {
        notReplaced(*copy.entry);
    }
    if (copy.haveFacts) carryAttributes(copy.plan.destinationPath, copy.sourceFacts.attributes, before);
    logFile(copiedAction(before), copy.plan.destinationPath, fileBytes(copy.plan.destinationPath));
    copy.source.reset();
}

}  // namespace

ResultCode replaceSealedFiles(const PatchContext& context, const std::vector<std::uint32_t>& destinationAttributes,
                              RunFolders& folders) {
    std::vector<std::unique_ptr<StagedCopy>> staged;
    staged.reserve(context.files.size());
    for (std::size_t i = 0; i < context.files.size(); ++i) {
        staged.push_back(stage(context, context.files[i], static_cast<std::uint32_t>(i + 1), destinationAttributes[i],
                               folders));
    }
    // Leftovers of ended runs, once per folder, before any of ours is made.
    for (const auto& copy : staged) {
        if (holdPlanWays(context, copy->plan, folders)) folders.clearLeftoversOnce(copy->temporaryPath);
    }

    for (const auto& copy : staged) {
        const ResultCode checked = copyAndCheck(context, context.seal, *copy, folders);
        if (checked != RESULT_OK) return checked;
    }
    for (const auto& copy : staged) swapIn(*copy, folders);
    return RESULT_OK;
}

#include "apply/apply_transaction.h"

#include <cstdio>
#include <map>
#include <string>

#include "apply/files/copy_modes.h"
#include "apply/files/destination_survey.h"
#include "apply/files/file_judge.h"
#include "apply/files/file_plan.h"
#include "apply/files/file_restore.h"
#include "apply/files/install_folder_warning.h"
#include "apply/files/link_guard.h"
#include "apply/files/side_by_side.h"
#include "apply/product/record_level.h"
#include "apply/registry/registry_quotes.h"
#include "apply/files/temporary_beside.h"
#include "apply/files/block_stream.h"
#include "apply/files/temporary_copy.h"
#include "platform/platform.h"
#include "platform/scoped_handles.h"
#include "package/seal/file_digest.h"
#include "package/seal/package_check.h"
#include "package/bounded_text.h"
#include "trail/run_log.h"

struct ApplyTransaction::StagedFile {
    const FileEntry* entry = nullptr;
    FilePlan plan{};
    char sealName[PATH_FIELD] = {};  // SET\<platform>\<sourceName>, as the seal record names it
    // No temporary name fits beside the destination: an unsealed copy is
    // then written in place at its turn, as the mode's own call would,
    // after its destination is saved beside the journal.
    bool inPlace = false;
    std::unique_ptr<TemporaryFile> temporary;
    bool haveFacts = false;
    platform::FileFacts sourceFacts{};
    std::uint32_t attributesBefore = platform::INVALID_ATTRIBUTES;
};

namespace {

Failure fileNotReplaced(const FileEntry& entry) { return {RESULT_FILE_NOT_REPLACED, Named::Destination, entry.destPath}; }

Failure notReplaced(const FileEntry& entry) {
    logFile("refused", entry.destPath, 0);
    return fileNotReplaced(entry);
}

// The destination's bytes, whole and flushed, at `backupPath` (beside the
// journal) before a copy in place overwrites them: made under a temporary
// name and renamed, so that a backup that exists is whole. It carries the
// destination's times and attributes, which the copy back gives it again.
bool saveInPlaceBackup(const char* destinationPath, const char* backupPath) {
    char temporaryPath[PATH_FIELD];
    if (!temporaryPathBeside(backupPath, platform::processId(), temporaryPath)) return false;
    platform::ScopedFile source(platform::openFileForReading(destinationPath));
    TemporaryFile temporary(temporaryPath);
    platform::FileFacts facts{};
    if (!source || !temporary.isOpen() || !streamShifted(source.get(), temporary.handle(), ByteShift::None) ||
        !platform::getFileFacts(source.get(), &facts) || !temporary.finish(&facts.times)) {
        return false;
    }
    return temporary.moveOnto(backupPath) && platform::setFileAttributes(backupPath, facts.attributes);
}

}  // namespace

ApplyTransaction::ApplyTransaction(const PatchContext& context, const PackageSeal& seal, std::uint32_t fileWorkers)
    : context_(context), seal_(seal), fileWorkers_(fileWorkers < 1 ? 1 : fileWorkers),
      folders_(platform::processId()) {}

ApplyTransaction::~ApplyTransaction() {
    try {
        if (!finished_) rollBack();
    } catch (...) {
        // The journal stays for the next run.
    }
}

bool ApplyTransaction::saveJournal() {
    if (!writeJournal(journalPath_, journal_)) return false;
    journalWritten_ = true;
    return true;
}

// Everything that can be decided before a file is made, for every entry in
// list order; the first entry refused is reported, with nothing made.
Failure ApplyTransaction::judgeAll() {
    const std::uint32_t processId = platform::processId();
    for (std::size_t i = 0; i < context_.files.size(); ++i) {
        const FileEntry& entry = context_.files[i];
        const EntryTurn turn{static_cast<std::uint32_t>(i + 1), processId, journalPath_, seal_.sealed, &folders_};
        const FileJudgement judgement = judgeFileEntry(context_, entry, turn);
        // The seal vouches for the files of the package folder, not for where
        // a link there leads: the package is not as it was built.
        if (judgement.refusal == FileRefusal::SourceLink && seal_.sealed) {
            return packageAltered(judgement.sealName);
        }
        if (judgement.refusal != FileRefusal::None) return notReplaced(entry);
        auto file = std::make_unique<StagedFile>();
        file->entry = &entry;
        file->plan = judgement.plan;
        file->inPlace = judgement.inPlace;
        copyText(file->sealName, judgement.sealName);
        journal_.files.push_back(JournalFile{entry.destPath, judgement.plan.temporaryPath, judgement.backupPath, false});
        files_.push_back(std::move(file));
    }
    return RESULT_OK;
}

// Each staged copy stands beside the file it replaces until the run is
// over, so each destination's volume must hold all of them at once. A size
// that cannot be read (a missing source) or a volume that cannot be asked is
// left to the copy, which then fails and is put back.
Failure ApplyTransaction::checkFreeSpace() {
    struct Volume {
        std::uint64_t needed = 0;
        std::uint64_t free = 0;
    };
    std::map<std::string, Volume> volumes;
    std::map<std::string, std::string> volumeOfFolder;
    for (const auto& file : files_) {
        std::uint64_t size = 0;
        const SealEntry* sealed =
            seal_.sealed ? findSealEntry(seal_.entries, file->sealName) : nullptr;
        if (file->inPlace || (sealed == nullptr && !platform::fileSize(file->plan.sourcePath, &size))) continue;
        if (sealed != nullptr) size = sealed->size;
        const std::string folder = folderOf(file->plan.destinationPath);
        auto known = volumeOfFolder.find(folder);
        if (known == volumeOfFolder.end()) {
            char volume[PATH_FIELD] = {};
            std::uint64_t freeBytes = 0;
            if (!platform::volumeFreeBytes(folder.c_str(), volume, sizeof volume, &freeBytes)) continue;
            known = volumeOfFolder.emplace(folder, volume).first;
            volumes[volume].free = freeBytes;
        }
        volumes[known->second].needed += size;
    }
    for (const auto& [volume, space] : volumes) {
        if (space.needed <= space.free) continue;
        char needed[24];
        std::snprintf(needed, sizeof needed, "%llu", static_cast<unsigned long long>(space.needed));
        return {RESULT_NOT_ENOUGH_SPACE, Named::Volume, volume, needed};
    }
    return RESULT_OK;
}

// On a worker: nothing here writes the run log or anything another entry's
// staging touches.
Failure ApplyTransaction::stageOne(StagedFile& file, CopyBlocks& blocks) {
    if (file.inPlace) return RESULT_OK;
    const bool sealed = seal_.sealed;
    platform::OpenFailure failure = platform::OpenFailure::None;
    platform::ScopedFile source(platform::openFileSharingReads(file.plan.sourcePath, &failure));
    if (sealed && failure == platform::OpenFailure::InUse) return packageFileInUse(file.sealName);
    if (!source) return fileNotReplaced(*file.entry);
    file.temporary = std::make_unique<TemporaryFile>(file.plan.temporaryPath);
    if (!file.temporary->isOpen()) return fileNotReplaced(*file.entry);
    FileDigest read;
    const StreamEnd streamed = streamHashed(source.get(), file.temporary->handle(),
                                            reversed(file.plan.mode->stored), sealed ? &read : nullptr, blocks);
    if (streamed == StreamEnd::HashFailed) return RESULT_UNEXPECTED;
    if (streamed != StreamEnd::Copied) return fileNotReplaced(*file.entry);
    // Compared while the temporary file is still open unshared: bytes the
    // seal does not vouch for are never there for another process to open,
    // and go with the file.
    if (sealed) {
        const SealEntry* entry = findSealEntry(seal_.entries, file.sealName);
        if (entry == nullptr || entry->size != read.size || !sameDigest(entry->digest, read.digest)) {
            return packageAltered(file.sealName);
        }
    }
    file.haveFacts = platform::getFileFacts(source.get(), &file.sourceFacts);
    if (!file.temporary->finish(file.haveFacts ? &file.sourceFacts.times : nullptr)) return fileNotReplaced(*file.entry);
    platform::stopPoint("staging");
    return RESULT_OK;
}

// Staged side by side; the first failing entry in list order is the one
// reported, as if staged one after the other, and every temporary file of
// the run goes with the rollback.
Failure ApplyTransaction::stageEach() {
    for (const auto& file : files_) {
        // Leftovers of ended runs, once per folder, before any of ours is made there.
        if (!file->inPlace) folders_.clearLeftoversOnce(file->plan.temporaryPath);
    }
    std::vector<Failure> results(files_.size());
    std::vector<std::unique_ptr<CopyBlocks>> blocks(fileWorkers_);
    workSideBySide(files_.size(), fileWorkers_, [&](std::size_t index, std::uint32_t worker) {
        try {
            if (!blocks[worker]) blocks[worker] = std::make_unique<CopyBlocks>();
            results[index] = stageOne(*files_[index], *blocks[worker]);
        } catch (...) {
            results[index] = RESULT_UNEXPECTED;
        }
        return results[index] == RESULT_OK;
    });
    for (std::size_t i = 0; i < files_.size(); ++i) {
        if (results[i] == RESULT_OK) continue;
        if (results[i] == RESULT_FILE_NOT_REPLACED) logFile("refused", files_[i]->entry->destPath, 0);
        return results[i];
    }
    return RESULT_OK;
}

Failure ApplyTransaction::stageFiles() {
    checkInstallFolderWriters(context_, folders_);
    if (context_.files.empty()) return RESULT_OK;
    // A journal standing here is an earlier run's, which must be finished first.
    if (!journalPathFor(context_.productIniPath, journalPath_) ||
        platform::fileAttributes(journalPath_) != platform::INVALID_ATTRIBUTES) {
        finished_ = true;
        return RESULT_UNEXPECTED;
    }
    Failure judged = judgeAll();
    if (judged == RESULT_OK) judged = checkFreeSpace();
    if (judged != RESULT_OK) {
        finished_ = true;
        return judged;
    }
    journal_.state = JournalState::Staging;
    journal_.patch = context_.moduleName;
    const AppliedLevel level = appliedLevel(context_);
    journal_.levelSection = level.section;
    journal_.levelKey = level.key;
    journal_.levelValue = level.encoded;
    if (!saveJournal()) {
        finished_ = true;
        return RESULT_UNEXPECTED;
    }
    Failure staged = stageEach();
    if (staged != RESULT_OK) rollBack();
    return staged;
}

Failure ApplyTransaction::swapOne(std::size_t index) {
    StagedFile& file = *files_[index];
    const JournalFile& journalFile = journal_.files[index];
    const char* destination = file.plan.destinationPath;
    const char* backup = journalFile.backup.c_str();
    if (file.inPlace) {
        if (journalFile.existed && !saveInPlaceBackup(destination, backup)) return notReplaced(*file.entry);
        platform::stopPoint("swap");
        if (file.plan.mode->copy(file.plan, folders_) != 0) return notReplaced(*file.entry);
        logFile(copiedAction(file.attributesBefore), destination, fileBytes(destination));
        return RESULT_OK;
    }
    bool swapped = false;
    if (journalFile.existed) {
        platform::stopPoint("swap", destination, backup);
        swapped = file.temporary->replaceKeepingBackup(destination, backup);
    } else {
        platform::stopPoint("swap");
        swapped = file.temporary->moveOnto(destination);
    }
    if (!swapped) return notReplaced(*file.entry);
    if (file.haveFacts) carryAttributes(destination, file.sourceFacts.attributes, file.attributesBefore);
    logFile(copiedAction(file.attributesBefore), destination, fileBytes(destination));
    return RESULT_OK;
}

Failure ApplyTransaction::swapFiles() {
    if (files_.empty()) return RESULT_OK;
    const DestinationSurvey survey = surveyDestinations(context_, fileWorkers_);
    if (survey.result != RESULT_OK) {
        rollBack();
        return survey.result;
    }
    for (std::size_t i = 0; i < files_.size(); ++i) {
        StagedFile& file = *files_[i];
        const std::uint32_t attributes = survey.attributes[i];
        file.attributesBefore = attributes;
        file.plan.destinationSurveyed = true;
        file.plan.destinationAttributes = attributes;
        if (destinationFollowsLink(context_, file.plan, attributes, folders_) ||
            refusesDestination(*file.plan.mode, attributes)) {
            rollBack();
            return notReplaced(*file.entry);
        }
        journal_.files[i].existed = attributes != platform::INVALID_ATTRIBUTES;
    }
    journal_.state = JournalState::Swapping;
    if (!saveJournal()) {
        rollBack();
        return RESULT_UNEXPECTED;
    }
    swapsBegan_ = true;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        Failure swapped = swapOne(i);
        if (swapped != RESULT_OK) {
            rollBack();
            return swapped;
        }
    }
    return RESULT_OK;
}

Failure ApplyTransaction::quoteRegistry() {
    const QuotePlan plan = planQuotes(context_);
    if (plan.result != RESULT_OK) {
        rollBack();
        return plan.result;
    }
    if (plan.quotes.empty()) return RESULT_OK;
    for (const PlannedQuote& quote : plan.quotes) journal_.values.push_back(quote.former);
    if (journalWritten_ && !saveJournal()) {
        journal_.values.clear();
        rollBack();
        return RESULT_UNEXPECTED;
    }
    Failure quoted = applyQuotes(plan.quotes);
    if (quoted != RESULT_OK) rollBack();
    return quoted;
}

Failure ApplyTransaction::recordLevel() {
    Failure recorded = recordAppliedLevel(context_);
    if (recorded != RESULT_OK) rollBack();
    return recorded;
}

void ApplyTransaction::commit() {
    if (finished_) return;
    finished_ = true;
    if (!journalWritten_) return;
    platform::stopPoint("commit");
    // The level is recorded: the order of the removals no longer matters.
    std::vector<char> settledFiles(journal_.files.size(), 0);
    workSideBySide(journal_.files.size(), fileWorkers_, [&](std::size_t index, std::uint32_t) {
        settledFiles[index] = settleFile(journal_.files[index]) ? 1 : 0;
        return true;
    });
    bool settled = true;
    for (const char file : settledFiles) settled = settled && file != 0;
    // A backup that stays is the next run's to remove: the record shows this one done.
    if (settled) platform::removeFileItself(journalPath_);
}

bool ApplyTransaction::rollBack() {
    if (finished_) return true;
    finished_ = true;
    bool restored = restoreValues(journal_.values);
    for (const auto& file : files_) file->temporary.reset();
    for (auto file = journal_.files.rbegin(); file != journal_.files.rend(); ++file) {
        restored = restoreFile(*file, swapsBegan_) && restored;
    }
    if (restored && journalWritten_) platform::removeFileItself(journalPath_);
    return restored;
}

Failure replaceFiles(const PatchContext& context, const PackageSeal& seal, std::uint32_t fileWorkers) {
    try {
        ApplyTransaction transaction(context, seal, fileWorkers);
        Failure result = transaction.stageFiles();
        if (result == RESULT_OK) result = transaction.swapFiles();
        if (result == RESULT_OK) transaction.commit();
        return result;
    } catch (...) {
        return RESULT_UNEXPECTED;
    }
}

// One run's changes to the machine, made whole or not at all, sealed
// package or not: the files, then the registry values, then the level in
// the installation record, which marks the run done.
//
// Every file is first staged: judged, then streamed (shifted as its mode
// asks, and checked against the seal when the package is sealed) into the
// run's own temporary file beside its destination and flushed, a few files
// side by side (the first failing entry in list order is the one reported),
// all before
// the product is asked to close, so that an altered package, a missing
// source or a full disk never closes the user's program. Only then, once
// the product is closed and no destination is in use, are the files swapped
// in, in list order, each replaced file kept at its own backup name until
// the run is over.
//
// The journal (apply/run_journal.h) names all of it before the first
// temporary file is made and again before the first swap. A failure at any
// point puts back every file swapped so far and every value written, removes
// every file the run made, and reports the first failing entry; a kill
// leaves the journal, from which the next run does the same
// (apply/interrupted_run.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "apply/files/block_stream.h"
#include "apply/files/run_folders.h"
#include "apply/run_journal.h"
#include "package/patch_context.h"
#include "outcome/failure.h"
#include "package/seal/seal_record.h"

// Threads that work on the run's files side by side (the calling thread
// among them): staging, the look at the destinations once the product is
// closed, and the removal of the backups once the run is done. The opens,
// flushes and hashes of several files overlap; more threads gain little and
// hold more blocks. The swaps never go side by side.
constexpr std::uint32_t FILE_WORKERS = 4;

class ApplyTransaction {
public:
    ApplyTransaction(const PatchContext& context, const PackageSeal& seal,
                     std::uint32_t fileWorkers = FILE_WORKERS);
    // Rolls back whatever was not committed.
    ~ApplyTransaction();
    ApplyTransaction(const ApplyTransaction&) = delete;
    ApplyTransaction& operator=(const ApplyTransaction&) = delete;

    // RESULT_OK; 20 naming the entry's destination; 54 naming the volume and
    // the bytes needed there; in a sealed package 50 or 52 naming the
    // package file; -1.
    Failure stageFiles();
    // RESULT_OK; 4 naming a destination in use; 20 naming the first that
    // is refused or cannot be swapped in, with every earlier one put back.
    Failure swapFiles();
    // RESULT_OK, or 30 naming the value, with every value and file put back.
    Failure quoteRegistry();
    // RESULT_OK, or 40 with every value and file put back.
    Failure recordLevel();
    // The run is done: the backups, then the journal, go.
    void commit();
    // Puts back every change made so far and removes every file the run made;
    // the journal goes once all is back, and stays for the next run otherwise.
    // False when something could not be put back.
    bool rollBack();

    struct StagedFile;

private:
    Failure judgeAll();
    Failure checkFreeSpace();
    Failure stageEach();
    Failure stageOne(StagedFile& file, CopyBlocks& blocks);
    Failure swapOne(std::size_t index);
    bool saveJournal();

    const PatchContext& context_;
    const PackageSeal& seal_;
    std::uint32_t fileWorkers_;
    RunFolders folders_;
    char journalPath_[PATH_FIELD] = {};
    RunJournal journal_;
    std::vector<std::unique_ptr<StagedFile>> files_;
    bool journalWritten_ = false;
    bool swapsBegan_ = false;
    bool finished_ = false;
};

// A whole file stage on its own: staged, swapped and committed at once (the
// tests of the copies, and tools that replace files outside a run).
Failure replaceFiles(const PatchContext& context, const PackageSeal& seal = PackageSeal{},
                     std::uint32_t fileWorkers = FILE_WORKERS);

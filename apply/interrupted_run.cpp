#include "apply/interrupted_run.h"

#include <string>

#include "apply/files/file_restore.h"
#include "apply/product/record_level.h"
#include "apply/registry/registry_quotes.h"
#include "apply/run_journal.h"
#include "platform/platform.h"
#include "package/bounded_text.h"
#include "package/profile_file.h"

namespace {

// A journal is a few lines a file: anything near this is not one.
constexpr std::uint32_t JOURNAL_SIZE_LIMIT = 64u << 20;

// False naming in `stays` the last file that could not be settled.
bool rollForward(const RunJournal& journal, std::string& stays) {
    bool settled = true;
    for (const JournalFile& file : journal.files) {
        if (!settleFile(file)) {
            stays = file.destination;
            settled = false;
        }
    }
    return settled;
}

// Last file first, as a failing run puts them back; names the first that stays.
bool rollBack(const RunJournal& journal, std::string& stays) {
    const bool swapsBegan = journal.state == JournalState::Swapping;
    bool restored = !swapsBegan || restoreValues(journal.values);
    for (auto file = journal.files.rbegin(); file != journal.files.rend(); ++file) {
        if (!restoreFile(*file, swapsBegan)) {
            stays = file->destination;
            restored = false;
        }
    }
    return restored;
}

}  // namespace

Failure finishInterruptedRun(PatchContext& context) {
    char journalPath[PATH_FIELD];
    if (!journalPathFor(context.productIniPath, journalPath) ||
        platform::fileAttributes(journalPath) == platform::INVALID_ATTRIBUTES) {
        return RESULT_OK;
    }
    context.recovery.found = true;
    std::string bytes;
    RunJournal journal;
    if (readWholeFile(journalPath, JOURNAL_SIZE_LIMIT, &bytes) != WholeRead::Read || !parseJournal(bytes, &journal)) {
        return RESULT_UNEXPECTED;
    }
    copyText(context.recovery.patch, journal.patch.c_str());
    const AppliedLevel level{journal.levelSection, journal.levelKey, journal.levelValue};
    context.recovery.forward =
        journal.state == JournalState::Swapping && recordHoldsLevel(context.productIniPath, level);
    std::string stays;
    context.recovery.complete = context.recovery.forward ? rollForward(journal, stays) : rollBack(journal, stays);
    if (!context.recovery.complete) return {RESULT_PRODUCT_RUNNING, Named::Destination, stays};
    platform::removeFileItself(journalPath);
    return RESULT_OK;
}

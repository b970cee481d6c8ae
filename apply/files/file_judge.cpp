#include "apply/files/file_judge.h"

#include "apply/files/copy_modes.h"
#include "apply/files/link_guard.h"
#include "apply/files/temporary_beside.h"
#include "platform/platform.h"
#include "package/bounded_text.h"

namespace {

bool nameInPackage(const PatchContext& context, const FileEntry& entry, char (&name)[PATH_FIELD]) {
    name[0] = '\0';
    return appendText(name, "SET\\") && appendText(name, context.platform) && appendText(name, "\\") &&
           appendText(name, entry.sourceName);
}

FileRefusal chooseNames(const EntryTurn& turn, FileJudgement& judgement) {
    FilePlan& plan = judgement.plan;
    if (numberedTemporaryPathBeside(plan.destinationPath, turn.processId, turn.number, plan.temporaryPath) &&
        numberedBackupPathBeside(plan.destinationPath, turn.processId, turn.number, judgement.backupPath)) {
        return FileRefusal::None;
    }
    plan.temporaryPath[0] = '\0';
    judgement.backupPath[0] = '\0';
    // A sealed copy is never written in place: it could not be checked first.
    if (turn.sealed) return FileRefusal::NoNameBeside;
    judgement.inPlace = true;
    if (!numberedBackupPathBeside(turn.journalPath, turn.processId, turn.number, judgement.backupPath)) {
        return FileRefusal::NoBackupName;
    }
    return FileRefusal::None;
}

FileRefusal judge(const PatchContext& context, const FileEntry& entry, const EntryTurn& turn,
                  FileJudgement& judgement) {
    FilePlan& plan = judgement.plan;
    plan = planFileEntry(context, entry, turn.processId);
    if (plan.fault != FilePlanFault::None) return FileRefusal::Plan;
    if (turn.sealed && !nameInPackage(context, entry, judgement.sealName)) {
        return FileRefusal::SealNameTooLong;
    }
    if (turn.folders != nullptr) {
        if (sourceFollowsLink(context, plan, *turn.folders)) return FileRefusal::SourceLink;
        // Nothing is made, swapped or removed by a path through a folder not held.
        if (!holdPlanWays(context, plan, *turn.folders)) return FileRefusal::WaysNotHeld;
    }
    platform::probeExclusiveWrite(plan.destinationPath, &judgement.destinationAttributes);
    if (turn.folders != nullptr &&
        destinationFollowsLink(context, plan, judgement.destinationAttributes, *turn.folders)) {
        return FileRefusal::Destination;
    }
    if (refusesDestination(*plan.mode, judgement.destinationAttributes)) return FileRefusal::Destination;
    return chooseNames(turn, judgement);
}

}  // namespace

FileJudgement judgeFileEntry(const PatchContext& context, const FileEntry& entry, const EntryTurn& turn) {
    FileJudgement judgement{};
    judgement.destinationAttributes = platform::INVALID_ATTRIBUTES;
    judgement.refusal = judge(context, entry, turn, judgement);
    return judgement;
}

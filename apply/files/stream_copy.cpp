#include "apply/files/stream_copy.h"

#include "apply/files/copy_modes.h"
#include "apply/files/temporary_beside.h"
#include "apply/files/block_stream.h"
#include "apply/files/temporary_copy.h"
#include "platform/platform.h"
#include "platform/scoped_handles.h"

namespace {

int copyThroughTemporary(const FilePlan& plan, ByteShift shift, platform::ScopedFile& source) {
    const std::uint32_t before = destinationAttributes(plan);
    TemporaryFile temporary(plan.temporaryPath);
    if (!temporary.isOpen() || !streamShifted(source.get(), temporary.handle(), shift)) return -1;
    platform::FileFacts facts{};
    const bool haveFacts = platform::getFileFacts(source.get(), &facts);
    source.reset();
    if (!temporary.finish(haveFacts ? &facts.times : nullptr)) return -1;
    if (before == platform::INVALID_ATTRIBUTES) {
        if (!temporary.moveOnto(plan.destinationPath)) return -1;
    } else {
        // A copy on its own: the replaced file is not kept once the new one stands.
        char backup[PATH_FIELD];
        if (!backupPathBeside(plan.temporaryPath, plan.processId, backup) ||
            !temporary.replaceKeepingBackup(plan.destinationPath, backup)) {
            return -1;
        }
        platform::removeFileItself(backup);
    }
    if (haveFacts) carryAttributes(plan.destinationPath, facts.attributes, before);
    return 0;
}

// No temporary name fits beside the destination: the mode's own way of
// writing, straight into it.
int copyInPlace(const FilePlan& plan, ByteShift shift, platform::ScopedFile& source) {
    platform::ScopedFile destination(platform::createFileForWriting(plan.destinationPath));
    if (!destination) return -1;
    const bool written = streamShifted(source.get(), destination.get(), shift) && platform::flushFile(destination.get());
    platform::FileFacts facts{};
    const bool haveFacts = written && platform::getFileFacts(source.get(), &facts);
    if (haveFacts) platform::setFileTimes(destination.get(), facts.times);
    source.reset();
    destination.reset();
    if (!written) return -1;
    if (haveFacts) platform::setFileAttributes(plan.destinationPath, facts.attributes);
    return 0;
}

}  // namespace

std::uint32_t destinationAttributes(const FilePlan& plan) {
    return plan.destinationSurveyed ? plan.destinationAttributes : platform::fileAttributes(plan.destinationPath);
}

bool destinationRefused(const FilePlan& plan) {
    return plan.mode == nullptr || refusesDestination(*plan.mode, destinationAttributes(plan));
}

int streamCopy(const FilePlan& plan, ByteShift shift, RunFolders& /*folders*/) {
    try {
        if (plan.fault != FilePlanFault::None || destinationRefused(plan)) return -1;
        platform::ScopedFile source(platform::openFileForReading(plan.sourcePath));
        if (!source) return -1;
        if (plan.temporaryPath[0] == '\0') return copyInPlace(plan, shift, source);
        return copyThroughTemporary(plan, shift, source);
    } catch (...) {
        return -1;
    }
}

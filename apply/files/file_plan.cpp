#include "apply/files/file_plan.h"

#include "apply/files/temporary_beside.h"
#include "package/bounded_text.h"

namespace {

constexpr char PACKAGE_FILES_FOLDER[] = "SET";

// moduleDir\SET\platform\sourceName; false when it does not fit, since a cut
// path would name some other file.
bool formSourcePath(const PatchContext& context, const FileEntry& entry, char (&sourcePath)[PATH_FIELD]) {
    sourcePath[0] = '\0';
    return appendText(sourcePath, context.moduleDir) && appendText(sourcePath, "\\") &&
           appendText(sourcePath, PACKAGE_FILES_FOLDER) && appendText(sourcePath, "\\") &&
           appendText(sourcePath, context.platform) && appendText(sourcePath, "\\") &&
           appendText(sourcePath, entry.sourceName);
}

}  // namespace

FilePlan planCopy(const CopyMode* mode, const char* sourcePath, const char* destinationPath,
                  std::uint32_t processId) {
    FilePlan plan{};
    plan.mode = mode;
    plan.processId = processId;
    if (!copyText(plan.sourcePath, sourcePath) || !copyText(plan.destinationPath, destinationPath)) {
        plan.fault = FilePlanFault::SourcePathTooLong;
    } else if (mode == nullptr) {
        plan.fault = FilePlanFault::UnknownMode;
    } else if (namedLikeTemporary(plan.destinationPath)) {
        plan.fault = FilePlanFault::NamedLikeTemporary;
    } else if (!temporaryPathBeside(plan.destinationPath, processId, plan.temporaryPath)) {
        plan.temporaryPath[0] = '\0';
    }
    return plan;
}

FilePlan planFileEntry(const PatchContext& context, const FileEntry& entry, std::uint32_t processId) {
    char sourcePath[PATH_FIELD];
    if (!formSourcePath(context, entry, sourcePath)) {
        FilePlan plan{};
        plan.processId = processId;
        plan.fault = FilePlanFault::SourcePathTooLong;
        plan.mode = findCopyMode(entry.mode, sizeof entry.mode);
        copyText(plan.destinationPath, entry.destPath);
        return plan;
    }
    return planCopy(findCopyMode(entry.mode, sizeof entry.mode), sourcePath, entry.destPath, processId);
}

const char* describeFilePlanFault(FilePlanFault fault) {
    switch (fault) {
        case FilePlanFault::None: return "can be copied";
        case FilePlanFault::UnknownMode: return "has an unknown copy mode";
        case FilePlanFault::SourcePathTooLong: return "has a source path longer than 259 characters";
        case FilePlanFault::NamedLikeTemporary: return "is named like the applier's temporary file";
    }
    return "cannot be copied";
}

#include "apply/files/whole_file_write.h"

#include "apply/files/temporary_beside.h"
#include "apply/files/temporary_copy.h"
#include "platform/platform.h"

bool writeFileWhole(const char* path, const std::string& bytes, const char* stopPointName) {
    const std::uint32_t processId = platform::processId();
    char temporaryPath[PATH_FIELD];
    if (!temporaryPathBeside(path, processId, temporaryPath)) return false;
    removeLeftoversBeside(temporaryPath, processId);
    TemporaryFile temporary(temporaryPath);
    if (!temporary.isOpen()) return false;
    if (!platform::writeFile(temporary.handle(), bytes.data(), static_cast<std::uint32_t>(bytes.size())) ||
        !temporary.finish(nullptr)) {
        return false;
    }
    platform::stopPoint(stopPointName);
    if (platform::fileAttributes(path) == platform::INVALID_ATTRIBUTES) return temporary.moveOnto(path);
    return temporary.swapInOneStep(path);
}

// The byte-shift copy of mode "1": the package stores its files with every
// byte raised by one, and the copy lowers them again.
#include "actions/stages.h"

#include "actions/copy_modes.h"
#include "actions/stream_copy.h"
#include "platform/platform.h"

namespace {

constexpr unsigned char LOWER = 0xFF;  // minus one, modulo 256
constexpr unsigned char RAISE = 1;

}  // namespace

int copyLowered(const FilePlan& plan) { return streamCopy(plan, LOWER); }

int shiftCopyFile(char direction, const char* sourcePath, const char* destinationPath) {
    const FilePlan plan = planCopy(findCopyMode("1", 2), sourcePath, destinationPath, platform::processId());
    return streamCopy(plan, direction == '+' ? RAISE : LOWER);
}

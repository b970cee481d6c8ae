// The plain copy of mode "0": what CopyFileA gives (the bytes, the source's
// times and attributes, its refusals). CopyFileA writes into its destination
// as it goes: killed part-way, it would leave the installed file
// half-written. So the bytes go to the run's own temporary file beside the
// destination, which then takes its place in one step; only where no
// temporary name fits is CopyFileA itself used, in place.
#include "apply/stages.h"

#include "apply/files/copy_modes.h"
#include "apply/files/stream_copy.h"
#include "platform/platform.h"

int copyPlain(const FilePlan& plan, RunFolders& folders) {
    if (plan.fault != FilePlanFault::None || plan.temporaryPath[0] != '\0') {
        return streamCopy(plan, ByteShift::None, folders);
    }
    // Wine overwrites a hidden file that CopyFileA refuses on Windows.
    if (destinationRefused(plan)) return -1;
    return platform::copyFile(plan.sourcePath, plan.destinationPath) ? 0 : -1;
}

// Files still in use once the product's windows are closed. From session 0
// (a deployment run as SYSTEM) the product's windows in a user's session
// cannot be seen, yet its files are open: every existing destination is
// tried for exclusive write access before any is replaced, so that such a
// run ends as "the product is running" (retry) with nothing replaced,
// instead of failing part-way through the files.
#include "actions/failure_details.h"
#include "actions/stages.h"
#include "platform/platform.h"
#include "settings/bounded_text.h"

ResultCode findFilesInUse(const PatchContext& context) {
    for (const FileEntry& entry : context.files) {
        const std::uint32_t attributes = platform::fileAttributes(entry.destPath);
        if (attributes == platform::INVALID_ATTRIBUTES || (attributes & platform::ATTRIBUTE_DIRECTORY) != 0) continue;
        // Any other refusal (read-only, access denied) is the copy's to report.
        if (platform::probeExclusiveWrite(entry.destPath) == platform::WriteProbe::InUse) {
            copyText(failedFile, entry.destPath);
            return RESULT_PRODUCT_RUNNING;
        }
    }
    return RESULT_OK;
}

// What ReplaceFileA with a backup name leaves when it stops half-way, by the
// error it fails with: the double's calls act it out when a fault layer says
// the call fails.
#include "tests/support/fake_platform/state.h"

using namespace fake::internal;

namespace fake::internal {

// 1176 leaves both files under their own names, as 1175 and every other
// error do; 1177 has renamed the replaced file to the backup name already.
platform::ReplaceResult replaceStoppedBy(fake::WindowsError error, const std::string& replacedKey,
                                         const std::string& backupKey) {
    switch (error) {
        case fake::WindowsError::UnableToMoveReplacement: return platform::ReplaceResult::ReplacementNotMoved;
        case fake::WindowsError::UnableToMoveReplacementKept:
            moveEntry(replacedKey, backupKey);
            return platform::ReplaceResult::ReplacementNotMovedKept;
        default: return platform::ReplaceResult::NothingMoved;
    }
}

}  // namespace fake::internal

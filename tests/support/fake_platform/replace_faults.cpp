// A fault layer over the double's working ReplaceFileA: a scripted error acts
// first, leaves the files as Windows documents for it, and is used up.
#include "tests/support/fake_platform/state.h"

#include <system_error>

namespace fs = std::filesystem;
using namespace fake::internal;

namespace fake::internal {

std::optional<platform::ReplaceResult> injectedReplaceFault(const std::string& replacedKey,
                                                            const std::string& backupKey) {
    auto& faults = live().replaceFaults;
    const auto found = faults.find(replacedKey);
    if (found == faults.end()) return std::nullopt;
    const fake::ReplaceFault fault = found->second;
    faults.erase(found);
    switch (fault) {
        case fake::ReplaceFault::RemoveReplaced: return platform::ReplaceResult::NothingMoved;
        case fake::ReplaceFault::MoveReplacement: return platform::ReplaceResult::ReplacementNotMoved;
        case fake::ReplaceFault::MoveReplacementKept: {
            std::error_code error;
            fs::rename(replacedKey, backupKey, error);
            if (!error) {
                live().attributes[backupKey] = storedAttributes(replacedKey);
                live().times[backupKey] = storedTimes(replacedKey);
                forgetFile(replacedKey);
            }
            return platform::ReplaceResult::ReplacementNotMovedKept;
        }
    }
    return platform::ReplaceResult::NothingMoved;
}

}  // namespace fake::internal

namespace fake {

void failReplace(const std::string& windowsPath, ReplaceFault fault) {
    live().replaceFaults[requireKey(windowsPath)] = fault;
}

}  // namespace fake

// Files by name: attributes, copies, moves, replacements, removals and the
// folder listing, with Windows' sharing and attribute rules. Copies, renames,
// replacements and removals ask the fault layers before they act.
#include "tests/support/fake_platform/state.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

using namespace fake::internal;

namespace {

// CopyFileA: the content, through links at either name, then the
// attributes and the three times of the source.
bool copyWhole(const std::string& from, const std::string& to) {
    if (writeWhole(to, readWhole(from)) == nullptr) return false;
    storeAttributes(to, storedAttributes(from));
    storeTimes(to, storedTimes(from));
    return true;
}

bool wildcardMatch(const char* pattern, const char* name) {
    if (*pattern == '\0') return *name == '\0';
    if (*pattern == '*') return wildcardMatch(pattern + 1, name) || (*name != '\0' && wildcardMatch(pattern, name + 1));
    if (*name == '\0') return false;
    if (*pattern != '?' && folded(std::string(1, *pattern)) != folded(std::string(1, *name))) return false;
    return wildcardMatch(pattern + 1, name + 1);
}

// What a CopyFileA stopped after `written` bytes leaves: the destination
// emptied and written as far as the blocks got, the worst a failed copy may
// leave of a file it was overwriting.
void leaveTornCopy(const std::string& to, const std::string& written, bool existed) {
    writeWhole(to, written);
    storeAttributes(to, platform::ATTRIBUTE_ARCHIVE);
    if (existed) {
        stampWritten(to);
    } else {
        stampCreated(to);
    }
}

// CopyFileA's reads and writes, block by block, each asked of the fault
// layers; a block they refuse stops the copy there.
bool copyBlocksPass(const std::string& from, const std::string& to, bool existed) {
    const std::string bytes = readWhole(from);
    State& state = live();
    std::size_t copied = 0;
    while (copied < bytes.size()) {
        const std::size_t size = std::min<std::size_t>(fake::COPY_FILE_BLOCK, bytes.size() - copied);
        if (readRefused(from) || writeRefused(to)) {
            leaveTornCopy(to, bytes.substr(0, copied), existed);
            return false;
        }
        state.bytesRead[from] += size;
        state.bytesWritten[to] += size;
        copied += size;
    }
    return true;
}

bool moveRefused(const std::string& destination) { return ask(&fake::FaultLayer::beforeMove, destination).fails; }

bool deleteRefused(const std::string& key) { return ask(&fake::FaultLayer::beforeDelete, key).fails; }

}  // namespace

namespace platform {

std::uint32_t fileAttributes(const char* path) {
    const auto callLock = lockCalls();
    const std::optional<std::string> key = keyOf(path);
    if (key) ++live().attributeReads[*key];
    return key ? reportedAttributes(*key) : INVALID_ATTRIBUTES;
}

bool setFileAttributes(const char* path, std::uint32_t attributes) {
    const auto callLock = lockCalls();
    // Setting attributes needs no data access: files held open allow it.
    const std::optional<std::string> key = keyOf(path);
    if (!key || reportedAttributes(*key) == INVALID_ATTRIBUTES) return false;
    storeAttributes(*key, attributes);
    return true;
}

bool copyFile(const char* source, const char* destination) {
    const auto callLock = lockCalls();
    const std::optional<std::string> from = keyOf(source);
    const std::optional<std::string> to = keyOf(destination);
    if (!from || !to || *from == *to || !isFile(*from) || inUse(*from)) return false;
    if (!folderExists(*to) || isDirectory(*to) || inUse(*to)) return false;
    const bool existed = isFile(*to);
    if (existed && hasAttribute(*to, ATTRIBUTE_READONLY | ATTRIBUTE_HIDDEN)) return false;
    if (!copyBlocksPass(*from, *to, existed)) return false;
    return copyWhole(*from, *to);
}

bool moveFileReplacing(const char* source, const char* destination) {
    const auto callLock = lockCalls();
    runHookBefore(fake::CallKind::FileMove);
    const std::optional<std::string> from = keyOf(source);
    const std::optional<std::string> to = keyOf(destination);
    if (!from || !to || moveRefused(*to) || !isFile(*from) || inUse(*from)) return false;
    if (*from == *to) return true;
    if (!folderExists(*to) || isDirectory(*to) || inUse(*to)) return false;
    if (isFile(*to) && hasAttribute(*to, ATTRIBUTE_READONLY)) return false;
    if (!moveEntry(*from, *to)) return false;
    record(fake::CallKind::FileMove, *to);
    return true;
}

namespace {

// ReplaceFileA: the content moves in, the replaced file keeps its attributes
// and creation time (and, on Windows, its security and streams).
bool replaceKeepingIdentity(const char* replaced, const char* replacement) {
    const std::optional<std::string> to = keyOf(replaced);
    const std::optional<std::string> from = keyOf(replacement);
    if (!from || !to || moveRefused(*to) || *from == *to || !isFile(*from) || inUse(*from)) return false;
    if (!isFile(*to) || inUse(*to) || hasAttribute(*to, ATTRIBUTE_READONLY)) return false;
    const std::uint32_t keptAttributes = storedAttributes(*to);
    platform::FileTimes times = storedTimes(*to);
    times.lastWrite = storedTimes(*from).lastWrite;
    if (!moveEntry(*from, *to)) return false;
    storeAttributes(*to, keptAttributes);
    storeTimes(*to, times);
    record(fake::CallKind::FileReplace, *to);
    return true;
}

// A folder standing at the replaced name is moved to the backup name like a
// file, with all it holds, and the replacement takes its name: so Wine's
// ReplaceFileA does, and nothing in the call stops it.
ReplaceResult replaceFolderAsWineDoes(const std::string& folder, const std::string& backup, const char* replacement) {
    const std::optional<std::string> from = keyOf(replacement);
    if (!from || !isFile(*from) || inUse(*from)) return ReplaceResult::NothingMoved;
    removeEntry(backup, false);
    if (!moveEntry(folder, backup)) return ReplaceResult::NothingMoved;
    if (!moveEntry(*from, folder)) return ReplaceResult::ReplacementNotMoved;
    record(fake::CallKind::FileReplace, folder);
    return ReplaceResult::Replaced;
}

}  // namespace

// ReplaceFileA with a backup name: the old content and its table entries wait
// at `backup`, then replaceKeepingIdentity's rules apply. A layer that fails
// the replacement acts first, and the call stops as its error says.
ReplaceResult replaceFileWithBackup(const char* replaced, const char* replacement, const char* backup) {
    const auto callLock = lockCalls();
    runHookBefore(fake::CallKind::FileReplace);
    const std::optional<std::string> to = keyOf(replaced);
    const std::optional<std::string> saved = keyOf(backup);
    if (!to || !saved || *to == *saved) return ReplaceResult::NothingMoved;
    const fake::Verdict verdict = ask(&fake::FaultLayer::beforeReplace, *to);
    if (verdict.fails) return replaceStoppedBy(verdict.error, *to, *saved);
    if (isDirectory(*to) && !isDirectory(*saved) && !inUse(*saved)) {
        return replaceFolderAsWineDoes(*to, *saved, replacement);
    }
    if (!isFile(*to) || inUse(*to) || isDirectory(*saved) || inUse(*saved)) return ReplaceResult::NothingMoved;
    if (!copyWhole(*to, *saved)) return ReplaceResult::NothingMoved;
    if (replaceKeepingIdentity(replaced, replacement)) return ReplaceResult::Replaced;
    removeEntry(*saved, false);
    return ReplaceResult::NothingMoved;
}

ReplaceResult replaceFileInOneStep(const char* replaced, const char* replacement) {
    const auto callLock = lockCalls();
    return replaceKeepingIdentity(replaced, replacement) ? ReplaceResult::Replaced : ReplaceResult::NothingMoved;
}

WriteProbe probeExclusiveWrite(const char* path, std::uint32_t* attributes) {
    const auto callLock = lockCalls();
    const std::optional<std::string> key = keyOf(path);
    *attributes = key ? reportedAttributes(*key) : INVALID_ATTRIBUTES;
    if (key) ++live().writeProbes[*key];
    if (!key || !isFile(*key)) return WriteProbe::Refused;
    if (inUse(*key)) return WriteProbe::InUse;
    return hasAttribute(*key, ATTRIBUTE_READONLY | ATTRIBUTE_HIDDEN | ATTRIBUTE_SYSTEM) ? WriteProbe::Refused
                                                                                        : WriteProbe::Free;
}

void listMatchingNames(const char* pattern, NameVisitor visit, void* context) {
    const auto callLock = lockCalls();
    const std::string text = orEmpty(pattern);
    const std::size_t separator = text.find_last_of("\\/");
    if (separator == std::string::npos) return;
    const std::optional<std::string> folder = keyOf(text.substr(0, separator));
    if (!folder || !isDirectory(*folder)) return;
    ++live().folderListings[*folder];
    const std::string namePattern = text.substr(separator + 1);
    for (const std::string& name : namesIn(*folder)) {
        if (wildcardMatch(namePattern.c_str(), name.c_str())) visit(name.c_str(), context);
    }
}

bool removeFileItself(const char* path) {
    const auto callLock = lockCalls();
    const std::optional<std::string> key = keyOf(path);
    if (!key || deleteRefused(*key)) return false;
    const Node* entry = entryAt(*key);
    if (entry == nullptr || entry->kind == NodeKind::Folder || inUse(*key)) return false;
    if (!removeEntry(*key, false)) return false;
    record(fake::CallKind::FileRemove, *key);
    return true;
}

bool volumeFreeBytes(const char* folder, char* volume, std::uint32_t size, std::uint64_t* freeBytes) {
    const auto callLock = lockCalls();
    const std::optional<std::string> key = keyOf(folder);
    const std::string path = orEmpty(folder);
    if (!key || !isDirectory(*key) || path.size() < 3 || path[1] != ':' || size < 4) return false;
    const std::string root{static_cast<char>(std::toupper(static_cast<unsigned char>(path[0]))), ':', '\\'};
    std::copy(root.begin(), root.end(), volume);
    volume[root.size()] = '\0';
    const auto scripted = live().freeBytes.find(root);
    *freeBytes = scripted != live().freeBytes.end() ? scripted->second : UINT64_MAX;
    return true;
}

bool deleteFile(const char* path) {
    const auto callLock = lockCalls();
    const std::optional<std::string> key = keyOf(path);
    if (!key || deleteRefused(*key)) return false;
    if (!isFile(*key) || inUse(*key) || hasAttribute(*key, ATTRIBUTE_READONLY)) return false;
    return removeEntry(*key, false);
}

}  // namespace platform

namespace fake {

void setFreeBytes(const std::string& volumeRoot, std::uint64_t bytes) { live().freeBytes[volumeRoot] = bytes; }

}  // namespace fake

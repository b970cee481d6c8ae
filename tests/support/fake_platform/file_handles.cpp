// Files through handles: opening, streamed reads and writes (each asked of
// the fault layers first), flushes, file times and closing.
#include "tests/support/fake_platform/state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

using namespace fake::internal;

namespace {

void noteThread(std::vector<std::thread::id>& threads) {
    const std::thread::id current = std::this_thread::get_id();
    if (std::find(threads.begin(), threads.end(), current) == threads.end()) threads.push_back(current);
}

OpenFile* openFile(platform::FileHandle handle, const char* operation) {
    const auto found = live().openFiles.find(handle);
    if (found == live().openFiles.end()) {
        ADD_FAILURE() << operation << " on a file handle that is not open";
        return nullptr;
    }
    return found->second.get();
}

// A handle on the file the name reaches now; one for writing empties it
// first, and makes it when nothing is there.
platform::FileHandle addOpenFile(const std::string& key, bool writing) {
    if (writing && writeWhole(key, "") == nullptr) return nullptr;
    Node* node = nodeAt(key);
    if (node == nullptr || node->kind != NodeKind::File) return nullptr;
    auto file = std::make_unique<OpenFile>();
    file->key = key;
    file->writing = writing;
    file->file = node->data;
    platform::FileHandle handle = file.get();
    live().openFiles[handle] = std::move(file);
    return handle;
}

// A read handle, after which an action a test scripted for the path runs.
platform::FileHandle openedForReading(const std::string& key, bool sharesReads) {
    platform::FileHandle handle = addOpenFile(key, false);
    if (handle == nullptr) return nullptr;
    live().openFiles[handle]->sharesReads = sharesReads;
    const auto after = live().afterOpens.find(key);
    if (after != live().afterOpens.end()) {
        const std::function<void()> action = std::move(after->second);
        live().afterOpens.erase(after);
        action();
    }
    return handle;
}

std::uint64_t passedThrough(const std::map<std::string, std::uint64_t>& passed, const std::string& key) {
    const auto count = passed.find(key);
    return count != passed.end() ? count->second : 0;
}

bool opensRefused(const std::string& key, fake::OpenAccess access) {
    return ask(&fake::FaultLayer::beforeOpen, key, access).fails;
}

// Why a layer keeps a sharing open out: a sharing violation is InUse.
platform::OpenFailure sharedOpenRefusal(const std::string& key) {
    const fake::Verdict verdict = ask(&fake::FaultLayer::beforeOpen, key, fake::OpenAccess::Read);
    if (!verdict.fails) return platform::OpenFailure::None;
    return verdict.error == fake::WindowsError::SharingViolation ? platform::OpenFailure::InUse
                                                                 : platform::OpenFailure::Refused;
}

// The sharing open itself, once no layer refused it.
platform::FileHandle openedSharingReads(const std::string& key, platform::OpenFailure* why) {
    *why = platform::OpenFailure::Refused;
    if (!isFile(key)) return nullptr;
    if (!readableAlongside(key)) {
        *why = platform::OpenFailure::InUse;
        return nullptr;
    }
    platform::FileHandle handle = openedForReading(key, true);
    if (handle != nullptr) *why = platform::OpenFailure::None;
    return handle;
}

}  // namespace

namespace fake::internal {

bool readRefused(const std::string& key) {
    return ask(&fake::FaultLayer::beforeRead, key, passedThrough(live().bytesRead, key)).fails;
}

bool writeRefused(const std::string& key) {
    return ask(&fake::FaultLayer::beforeWrite, key, passedThrough(live().bytesWritten, key)).fails;
}

}  // namespace fake::internal

namespace platform {

FileHandle openFileForReading(const char* path) {
    const auto callLock = lockCalls();
    const std::optional<std::string> key = keyOf(path);
    if (key) ++live().readOpens[*key];
    if (!key || opensRefused(*key, fake::OpenAccess::Read)) return nullptr;
    if (!isFile(*key) || inUse(*key)) return nullptr;
    return openedForReading(*key, false);
}

// Others may read the file too, but none write, move or delete it (every
// other open of the double is unshared, so inUse() keeps them out). A file
// that another handle keeps out is in use, as a sharing violation says.
FileHandle openFileSharingReads(const char* path, OpenFailure* failure) {
    const auto callLock = lockCalls();
    const std::optional<std::string> key = keyOf(path);
    if (key) ++live().readOpens[*key];
    OpenFailure why = key ? sharedOpenRefusal(*key) : OpenFailure::Refused;
    FileHandle handle = why == OpenFailure::None ? openedSharingReads(*key, &why) : nullptr;
    if (failure != nullptr) *failure = why;
    return handle;
}

FileHandle createFileForWriting(const char* path) {
    const auto callLock = lockCalls();
    const std::optional<std::string> key = keyOf(path);
    if (!key || opensRefused(*key, fake::OpenAccess::Write)) return nullptr;
    if (!folderExists(*key) || isDirectory(*key) || inUse(*key)) return nullptr;
    const bool existed = isFile(*key);
    if (existed && hasAttribute(*key, ATTRIBUTE_READONLY | ATTRIBUTE_HIDDEN | ATTRIBUTE_SYSTEM)) return nullptr;
    FileHandle handle = addOpenFile(*key, true);
    if (handle == nullptr) return nullptr;
    if (existed) {
        storeAttributes(*key, ATTRIBUTE_ARCHIVE);
        stampWritten(*key);
    } else {
        stampCreated(*key);
    }
    return handle;
}

FileHandle createNewFile(const char* path) {
    const auto callLock = lockCalls();
    const std::optional<std::string> key = keyOf(path);
    if (!key || opensRefused(*key, fake::OpenAccess::Write) || !folderExists(*key)) return nullptr;
    // A link, even one pointing nowhere, already stands there.
    if (entryAt(*key) != nullptr || !makeNode(*key, Node{NodeKind::File})) return nullptr;
    FileHandle handle = addOpenFile(*key, true);
    if (handle != nullptr) stampCreated(*key);
    return handle;
}

bool readFile(FileHandle file, void* buffer, std::uint32_t size, std::uint32_t* bytesRead) {
    const auto callLock = lockCalls();
    if (bytesRead != nullptr) *bytesRead = 0;
    OpenFile* open = openFile(file, "readFile");
    if (open == nullptr) return false;
    State& state = live();
    state.readSizes[open->key].push_back(size);
    noteThread(state.readingThreads[open->key]);
    if (open->writing || readRefused(open->key)) return false;
    const std::string& bytes = open->file->bytes;
    const std::size_t start = std::min(open->position, bytes.size());
    const std::uint32_t count = static_cast<std::uint32_t>(std::min<std::size_t>(size, bytes.size() - start));
    bytes.copy(static_cast<char*>(buffer), count, start);
    open->position = start + count;
    state.bytesRead[open->key] += count;
    if (bytesRead != nullptr) *bytesRead = count;
    return true;
}

bool writeFile(FileHandle file, const void* data, std::uint32_t size) {
    const auto callLock = lockCalls();
    OpenFile* open = openFile(file, "writeFile");
    if (open == nullptr) return false;
    State& state = live();
    state.writeSizes[open->key].push_back(size);
    noteThread(state.writingThreads[open->key]);
    if (!open->writing || writeRefused(open->key)) return false;
    std::string& bytes = open->file->bytes;
    if (bytes.size() < open->position) bytes.resize(open->position);
    bytes.replace(open->position, std::min<std::size_t>(size, bytes.size() - open->position),
                  static_cast<const char*>(data), size);
    open->position += size;
    state.bytesWritten[open->key] += size;
    record(fake::CallKind::FileWrite, open->key, size);
    return true;
}

bool flushFile(FileHandle file) {
    const auto callLock = lockCalls();
    OpenFile* open = openFile(file, "flushFile");
    if (open == nullptr) return false;
    record(fake::CallKind::FileFlush, open->key);
    return true;
}

// GetFileTime needs read access to the handle and SetFileTime write access.
bool getFileFacts(FileHandle file, FileFacts* facts) {
    const auto callLock = lockCalls();
    OpenFile* open = openFile(file, "getFileFacts");
    if (open == nullptr || open->writing || facts == nullptr) return false;
    facts->times = storedTimes(open->key);
    facts->attributes = reportedAttributes(open->key);
    return true;
}

bool setFileTimes(FileHandle file, const FileTimes& times) {
    const auto callLock = lockCalls();
    OpenFile* open = openFile(file, "setFileTimes");
    if (open == nullptr || !open->writing) return false;
    storeTimes(open->key, times);
    return true;
}

void closeFile(FileHandle file) {
    const auto callLock = lockCalls();
    if (file == nullptr) return;
    if (openFile(file, "closeFile") != nullptr) live().openFiles.erase(file);
}

}  // namespace platform

namespace fake {

std::vector<std::uint32_t> readSizes(const std::string& windowsPath) {
    const auto found = live().readSizes.find(requireKey(windowsPath));
    return found != live().readSizes.end() ? found->second : std::vector<std::uint32_t>{};
}

std::vector<std::uint32_t> writeSizes(const std::string& windowsPath) {
    const auto found = live().writeSizes.find(requireKey(windowsPath));
    return found != live().writeSizes.end() ? found->second : std::vector<std::uint32_t>{};
}

std::vector<std::thread::id> readingThreads(const std::string& windowsPath) {
    const auto found = live().readingThreads.find(requireKey(windowsPath));
    return found != live().readingThreads.end() ? found->second : std::vector<std::thread::id>{};
}

std::vector<std::thread::id> writingThreads(const std::string& windowsPath) {
    const auto found = live().writingThreads.find(requireKey(windowsPath));
    return found != live().writingThreads.end() ? found->second : std::vector<std::thread::id>{};
}

int openFileCount() { return static_cast<int>(live().openFiles.size()); }

}  // namespace fake

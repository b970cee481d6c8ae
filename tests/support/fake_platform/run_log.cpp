// The run log's calls: a clock that moves when the test says (and when the
// run sleeps), a fixed local time and account, folders made for
// administrators, and log files written through at every append.
#include "tests/support/fake_platform/state.h"

#include <algorithm>
#include <stdexcept>

using namespace fake::internal;

namespace {

const std::string& openLog(platform::LogHandle log) {
    const auto found = live().openLogs.find(log);
    if (found == live().openLogs.end()) throw std::logic_error("a log call on a log that is not open");
    return *found->second;
}

}  // namespace

namespace platform {

std::uint32_t tickMilliseconds() { return live().tick; }

LocalTime localTime() { return live().localTime; }

std::uint32_t accountName(char* buffer, std::uint32_t size) {
    if (size == 0) return 0;
    const std::string& name = live().accountName;
    const std::size_t length = std::min<std::size_t>(name.size(), size - 1);
    name.copy(buffer, length);
    buffer[length] = '\0';
    return static_cast<std::uint32_t>(length);
}

std::uint32_t sessionId() { return live().sessionId; }

FolderCreation createAdministratorsFolder(const char* path) {
    const std::optional<std::string> key = keyOf(path);
    if (!key || ask(&fake::FaultLayer::folderCreation, *key).fails) return FolderCreation::Failed;
    if (entryAt(*key) != nullptr) return FolderCreation::Exists;
    if (!makeNode(*key, Node{NodeKind::Folder})) return FolderCreation::Failed;
    live().administratorsFolders.insert(*key);
    return FolderCreation::Created;
}

bool fileSize(const char* path, std::uint64_t* size) {
    const std::optional<std::string> key = keyOf(path);
    if (!key || !isFile(*key)) return false;
    *size = readWhole(*key).size();
    return true;
}

LogHandle createLogFile(const char* path) {
    const std::optional<std::string> key = keyOf(path);
    if (!key || ask(&fake::FaultLayer::beforeOpen, *key, fake::OpenAccess::Write).fails) return nullptr;
    // Nothing that stands at the name, a link pointing nowhere included, is opened.
    if (entryAt(*key) != nullptr || !makeNode(*key, Node{NodeKind::File})) return nullptr;
    auto held = std::make_unique<std::string>(*key);
    const void* handle = held.get();
    live().openLogs.emplace(handle, std::move(held));
    return const_cast<void*>(handle);
}

bool appendLog(LogHandle log, const char* text, std::uint32_t size) {
    const std::string& key = openLog(log);
    if (writeRefused(key)) return false;
    // Appends go to the name, as each append opens the file again; one
    // removed meanwhile is made anew.
    if (!isFile(key) && writeWhole(key, "") == nullptr) return false;
    nodeAt(key)->data->bytes.append(text, size);
    live().bytesWritten[key] += size;
    return true;
}

bool flushLog(LogHandle log) {
    ++live().logFlushes[openLog(log)];
    return true;
}

void closeLog(LogHandle log) {
    if (live().openLogs.erase(log) == 0) throw std::logic_error("closeLog of a log that is not open");
}

}  // namespace platform

namespace fake {

void advanceClock(std::uint32_t milliseconds) { live().tick += milliseconds; }

void setLocalTime(const platform::LocalTime& time) { live().localTime = time; }

void setAccount(const std::string& name, std::uint32_t session) {
    live().accountName = name;
    live().sessionId = session;
}

bool madeForAdministrators(const std::string& windowsFolder) {
    return live().administratorsFolders.count(requireKey(windowsFolder)) != 0;
}

int logFlushes(const std::string& windowsPath) {
    const auto found = live().logFlushes.find(requireKey(windowsPath));
    return found != live().logFlushes.end() ? found->second : 0;
}

int openLogCount() { return static_cast<int>(live().openLogs.size()); }

}  // namespace fake

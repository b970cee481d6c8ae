#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#else
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "tools/tlvkit/host/code_page.h"
#include "tools/tlvkit/host/file_attributes.h"
#include "tools/tlvkit/host/host_machine.h"
#include "platform/platform.h"
#include "package/profile_text.h"
#include "package/seal/executable_file_seal.h"
#include "package/seal/seal_resource.h"
#include "package/windows_text_rules.h"

namespace fs = std::filesystem;

namespace host {

namespace {

HostMachine& currentMachine() {
    static HostMachine current;
    return current;
}

bool japanese() { return currentMachine().uiLanguage == LANGUAGE_JAPANESE; }

// The ANSI code page goes with the interface language, as under Wine.
CodePage ansiCodePage() { return japanese() ? CodePage::Japanese : CodePage::WesternEuropean; }

std::string memoryKey(const std::string& path) { return fs::path(path).lexically_normal().generic_string(); }

const std::string* memoryFile(const std::string& path) {
    const auto& files = currentMachine().memoryFiles;
    const auto found = files.find(memoryKey(path));
    return found != files.end() ? &found->second : nullptr;
}

// A file open on this host, or one standing in memory (read only).
struct OpenFile {
    std::FILE* file = nullptr;
    std::string memory;
    std::size_t at = 0;  // of `memory`, where the next read begins
};

OpenFile* openFile(const char* path, const char* mode, platform::OpenFailure* failure = nullptr) {
    if (failure != nullptr) *failure = platform::OpenFailure::None;
    if (mode[0] == 'r') {
        if (const std::string* inMemory = memoryFile(hostPath(path))) return new OpenFile{nullptr, *inMemory, 0};
    }
#ifdef _WIN32
    std::FILE* file = _wfopen(fs::u8path(hostPath(path)).c_str(), mode[0] == 'r' ? L"rb" : L"wb");
    // The CRT keeps the system's own error: 32 and 33 are a sharing or lock violation.
    const bool held = file == nullptr && (_doserrno == 32 || _doserrno == 33);
#else
    std::FILE* file = std::fopen(hostPath(path).c_str(), mode);
    const bool held = false;  // no other process can hold a file here so that this open fails
#endif
    if (file == nullptr && failure != nullptr) {
        *failure = held ? platform::OpenFailure::InUse : platform::OpenFailure::Refused;
    }
    return file != nullptr ? new OpenFile{file, {}, 0} : nullptr;
}

}  // namespace

void setMachine(HostMachine machine) {
    std::map<std::string, std::string> normalized;
    for (auto& [path, content] : machine.memoryFiles) normalized[memoryKey(path)] = std::move(content);
    machine.memoryFiles = std::move(normalized);
    currentMachine() = std::move(machine);
}

const HostMachine& machine() { return currentMachine(); }

namespace {

// The drive letter of a core path ("C:\\..."), in capitals; 0 for none.
char driveOf(const std::string& corePathText) {
    if (corePathText.size() < 2 || corePathText[1] != ':') return 0;
    const char letter = corePathText[0];
    if (letter >= 'a' && letter <= 'z') return static_cast<char>(letter - 'a' + 'A');
    return letter >= 'A' && letter <= 'Z' ? letter : 0;
}

#ifndef _WIN32
// The path with each part that does not exist as written replaced by a name
// of its folder that Windows would take for it (ASCII case, Δ/δ, Ａ/ａ).
std::string withNamesAsWindowsFindsThem(const std::string& path) {
    std::error_code error;
    if (path.empty() || fs::exists(fs::u8path(path), error)) return path;
    fs::path found;
    for (const fs::path& part : fs::u8path(path)) {
        const fs::path exact = found / part;
        if (part == "/" || fs::exists(exact, error) || !fs::is_directory(found.empty() ? "." : found, error)) {
            found = exact;
            continue;
        }
        const std::u32string wanted = windows_text::foldedName(windows_text::codePointsOfUtf8(part.u8string()));
        fs::path match = exact;
        for (fs::directory_iterator entry(found.empty() ? "." : found, error), end; !error && entry != end;
             entry.increment(error)) {
            const std::string name = entry->path().filename().u8string();
            if (windows_text::foldedName(windows_text::codePointsOfUtf8(name)) == wanted) {
                match = found / entry->path().filename();
                break;
            }
        }
        found = match;
    }
    return found.u8string();
}
#endif

}  // namespace

bool seesPath(const std::string& corePathText) {
#ifdef _WIN32
    (void)corePathText;
    return true;
#else
    const char drive = driveOf(corePathText);
    return drive == 0 || currentMachine().drives.count(drive) != 0;
#endif
}

std::string corePath(const std::string& hostPathText) {
    std::string path = hostPathText;
    for (const auto& [drive, folder] : currentMachine().drives) {
        const std::string prefix = fs::u8path(folder).lexically_normal().u8string();
        if (path.compare(0, prefix.size(), prefix) == 0 &&
            (path.size() == prefix.size() || path[prefix.size()] == '/' || path[prefix.size()] == '\\')) {
            path = std::string(1, drive) + ":" + (path.size() == prefix.size() ? "\\" : path.substr(prefix.size()));
            break;
        }
    }
    for (char& character : path) {
        if (character == '/') character = '\\';
    }
    std::string converted;
    if (fromUtf8(ansiCodePage(), path, &converted)) return converted;
    return path;
}

std::string hostPath(const std::string& corePathText) {
    // The code page first: a trail byte of code page 932 may be 0x5C.
    std::string path = corePathText;
    std::string converted;
    if (toUtf8(ansiCodePage(), path, &converted)) path = converted;
    const auto drive = currentMachine().drives.find(driveOf(path));
    if (drive != currentMachine().drives.end()) path = drive->second + "/" + path.substr(2);
#ifndef _WIN32
    for (char& character : path) {
        if (character == '\\') character = '/';
    }
    path = withNamesAsWindowsFindsThem(path);
#endif
    return path;
}

}  // namespace host

namespace platform {

std::uint32_t moduleFileName(char* buffer, std::uint32_t size) {
    const std::string& path = host::machine().modulePath;
    if (path.empty()) return 0;
    return windows_text::moduleFileNameResult(host::corePath(path), buffer, size, host::japanese());
}

std::uint32_t windowsDirectory(char* buffer, std::uint32_t size) {
    return windows_text::windowsDirectoryResult(host::corePath(host::machine().windowsDirectory), buffer, size);
}

std::uint16_t userInterfaceLanguage() { return host::machine().uiLanguage; }

std::uint32_t ansiCodePage() { return windows_text::codePageOfLanguage(host::machine().uiLanguage); }

const char* nextChar(const char* text) { return windows_text::nextCharacter(text, host::japanese()); }

int loadString(std::uint32_t id, char* buffer, int capacity) {
    const char* utf8 = windows_text::messageText(id, host::japanese());
    std::string text;
    if (utf8 != nullptr && !host::fromUtf8(host::ansiCodePage(), utf8, &text)) text.clear();
    return windows_text::loadStringResult(text, buffer, capacity, host::japanese());
}

bool windowStationVisible() { return false; }  // the authoring tools show no box

int showMessageBox(const char* /*text*/, const char* /*caption*/, std::uint32_t /*flags*/) { return 0; }

void sleepMilliseconds(std::uint32_t /*milliseconds*/) {}

// Tools run the core unelevated, on files of their own: nothing to restrict.
void restrictDllSearch() {}

// tlvkit is never stopped on purpose.
void stopPoint(const char*, const char*, const char*) {}

// The kit copies no files side by side: the core then does its work on the
// calling thread.
ThreadHandle startThread(void (*)(void*), void*) { return nullptr; }
void joinThread(ThreadHandle) {}
SemaphoreHandle createSemaphore(std::uint32_t, std::uint32_t) { return nullptr; }
void signalSemaphore(SemaphoreHandle) {}
void waitSemaphore(SemaphoreHandle) {}
void closeSemaphore(SemaphoreHandle) {}

bool processRuns(std::uint32_t id) {
#ifdef _WIN32
    (void)id;
    return true;  // never taken for ended: nothing of another run is removed
#else
    return kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
#endif
}

std::uint32_t processId() {
#ifdef _WIN32
    return static_cast<std::uint32_t>(_getpid());
#else
    return static_cast<std::uint32_t>(getpid());
#endif
}

MutexResult acquireNamedMutex(const char* /*name*/) { return MutexResult::Acquired; }

MutexResult acquireAdministratorsMutex(const char* /*namespaceName*/, const char* /*name*/) {
    return MutexResult::Acquired;
}

MutexResult lockAdministratorsFile(const char* /*fileName*/) { return MutexResult::Acquired; }

void writeEvent(const char* /*source*/, EventKind /*kind*/, std::uint32_t /*id*/, const char* /*text*/) {}

WindowRef findWindowByClass(const char* /*className*/) { return 0; }
WindowRef findWindowByTitle(const char* /*title*/) { return 0; }
void postQuitMessage(WindowRef /*window*/) {}

std::uint32_t fileAttributes(const char* path) {
    const std::string file = host::hostPath(path);
    // A file in memory that stands for one of this host's (a record given
    // under another name) has that file's attributes.
    const std::uint32_t attributes = host::fileAttributesOf(fs::u8path(file));
    if (attributes == INVALID_ATTRIBUTES && host::memoryFile(file) != nullptr) return ATTRIBUTE_ARCHIVE;
    return attributes;
}

bool setFileAttributes(const char* path, std::uint32_t attributes) {
    std::error_code error;
    const auto options = (attributes & ATTRIBUTE_READONLY) != 0 ? fs::perm_options::remove : fs::perm_options::add;
    fs::permissions(fs::u8path(host::hostPath(path)), fs::perms::owner_write, options, error);
    return !error;
}

bool copyFile(const char* source, const char* destination) {
    const std::uint32_t existing = fileAttributes(destination);
    if (existing != INVALID_ATTRIBUTES && (existing & (ATTRIBUTE_READONLY | ATTRIBUTE_DIRECTORY)) != 0) return false;
    std::error_code error;
    fs::copy_file(fs::u8path(host::hostPath(source)), fs::u8path(host::hostPath(destination)),
                  fs::copy_options::overwrite_existing, error);
    return !error;
}

bool moveFileReplacing(const char* source, const char* destination) {
    std::error_code error;
    fs::rename(fs::u8path(host::hostPath(source)), fs::u8path(host::hostPath(destination)), error);
    return !error;
}

ReplaceResult replaceFileInOneStep(const char* replaced, const char* replacement) {
    return moveFileReplacing(replacement, replaced) ? ReplaceResult::Replaced : ReplaceResult::NothingMoved;
}

ReplaceResult replaceFileWithBackup(const char* replaced, const char* replacement, const char* /*backup*/) {
    // This host keeps no identity beyond the name: the content moves in.
    if (fileAttributes(replaced) == INVALID_ATTRIBUTES) return ReplaceResult::NothingMoved;
    return moveFileReplacing(replacement, replaced) ? ReplaceResult::Replaced : ReplaceResult::NothingMoved;
}

WriteProbe probeExclusiveWrite(const char* path, std::uint32_t* attributes) {
    *attributes = fileAttributes(path);
    return *attributes == INVALID_ATTRIBUTES ? WriteProbe::Refused : WriteProbe::Free;
}

namespace {

// Over folded names, so that '?' takes one whole character and a letter
// matches as Windows compares names.
bool wildcardMatch(std::u32string_view pattern, std::u32string_view name) {
    if (pattern.empty()) return name.empty();
    if (pattern[0] == U'*') {
        return wildcardMatch(pattern.substr(1), name) || (!name.empty() && wildcardMatch(pattern, name.substr(1)));
    }
    if (name.empty()) return false;
    if (pattern[0] != U'?' && pattern[0] != name[0]) return false;
    return wildcardMatch(pattern.substr(1), name.substr(1));
}

}  // namespace

void listMatchingNames(const char* pattern, NameVisitor visit, void* context) {
    const fs::path full = fs::u8path(host::hostPath(pattern));
    const std::u32string namePattern = windows_text::foldedAnsiName(host::corePath(full.filename().u8string()),
                                                                    host::japanese());
    std::error_code error;
    for (fs::directory_iterator entry(full.parent_path(), error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = host::corePath(entry->path().filename().u8string());
        if (wildcardMatch(namePattern, windows_text::foldedAnsiName(name, host::japanese()))) {
            visit(name.c_str(), context);
        }
    }
}

bool removeFileItself(const char* path) {
    std::error_code error;
    const fs::path file = fs::u8path(host::hostPath(path));
    const fs::file_status status = fs::symlink_status(file, error);
    if (error || !fs::exists(status) || fs::is_directory(status)) return false;
    return fs::remove(file, error) && !error;
}

bool deleteFile(const char* path) {
    std::error_code error;
    return fs::remove(fs::u8path(host::hostPath(path)), error) && !error;
}

bool volumeFreeBytes(const char* folder, char* volume, std::uint32_t size, std::uint64_t* freeBytes) {
    std::error_code error;
    const fs::space_info space = fs::space(fs::u8path(host::hostPath(folder)), error);
    if (error || size == 0) return false;
    // The kit stages nothing: one volume stands for all.
    volume[0] = '\0';
    *freeBytes = space.available;
    return true;
}

FileHandle openFileForReading(const char* path) { return host::openFile(path, "rb"); }

FileHandle openFileSharingReads(const char* path, OpenFailure* failure) {
    return host::openFile(path, "rb", failure);
}

namespace {

// The modelled executable (a package's tlvpatch.exe), read afresh at each
// call and kept until the next one, as the loaded image lives with a process.
const std::string& modelledExecutable() {
    static std::string bytes;
    const std::string path = host::machine().modulePath;
    const auto inMemory = host::machine().memoryFiles.find(path);
    if (inMemory != host::machine().memoryFiles.end()) {
        bytes = inMemory->second;
    } else {
        std::ifstream in(fs::u8path(path), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return bytes;
}

}  // namespace

// The seal resource is found in the file by its marker, as the build that
// writes its digest finds it.
const unsigned char* ownResource(const char* name, std::size_t* size) {
    if (std::strcmp(name, SEAL_RESOURCE_NAME) != 0) return nullptr;
    const std::string& executable = modelledExecutable();
    const std::optional<std::size_t> offset = sealDigestOffset(executable);
    if (!offset) return nullptr;
    *size = SEAL_RESOURCE_SIZE;
    return reinterpret_cast<const unsigned char*>(executable.data()) + *offset - SEAL_MARKER_SIZE;
}

const unsigned char* ownImageHeaders(std::size_t* size) {
    const std::string& executable = modelledExecutable();
    *size = executable.size();
    return reinterpret_cast<const unsigned char*>(executable.data());
}

FileHandle createFileForWriting(const char* path) {
    const std::uint32_t existing = fileAttributes(path);
    if (existing != INVALID_ATTRIBUTES && (existing & ATTRIBUTE_READONLY) != 0) return nullptr;
    return host::openFile(path, "wb");
}

FileHandle createNewFile(const char* path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(fs::u8path(host::hostPath(path)), error);
    if (fs::exists(status)) return nullptr;
#ifdef _WIN32
    return host::openFile(path, "wb");
#else
    return host::openFile(path, "wbx");  // exclusive: fails when the name was taken meanwhile
#endif
}

bool readFile(FileHandle file, void* buffer, std::uint32_t size, std::uint32_t* bytesRead) {
    auto* open = static_cast<host::OpenFile*>(file);
    if (open->file == nullptr) {
        const std::size_t count = std::min<std::size_t>(size, open->memory.size() - open->at);
        std::memcpy(buffer, open->memory.data() + open->at, count);
        open->at += count;
        *bytesRead = static_cast<std::uint32_t>(count);
        return true;
    }
    const std::size_t count = std::fread(buffer, 1, size, open->file);
    *bytesRead = static_cast<std::uint32_t>(count);
    return std::ferror(open->file) == 0;
}

bool writeFile(FileHandle file, const void* data, std::uint32_t size) {
    auto* open = static_cast<host::OpenFile*>(file);
    if (open->file == nullptr) return false;
    return std::fwrite(data, 1, size, open->file) == size;
}

bool flushFile(FileHandle file) {
    std::FILE* open = static_cast<host::OpenFile*>(file)->file;
    return open != nullptr && std::fflush(open) == 0;
}

bool getFileFacts(FileHandle /*file*/, FileFacts* /*facts*/) { return false; }
bool setFileTimes(FileHandle /*file*/, const FileTimes& /*times*/) { return false; }

void closeFile(FileHandle file) {
    auto* open = static_cast<host::OpenFile*>(file);
    if (open->file != nullptr) std::fclose(open->file);
    delete open;
}

// The kit holds nothing open: it runs on a machine it only reads, and its
// dry run asks what a folder is, not that it stay so. A folder is "held"
// when it stands, with its attributes as fileAttributes reads them, a link
// as one.
FolderHandle holdFolder(const char* path, std::uint32_t* attributes) {
    const fs::path folder = fs::u8path(host::hostPath(path));
    *attributes = fileAttributes(path);
    if (*attributes == INVALID_ATTRIBUTES) return nullptr;
    if (host::isLink(folder)) *attributes |= ATTRIBUTE_REPARSE_POINT;
    return new std::string(folder.u8string());
}

void releaseFolder(FolderHandle folder) { delete static_cast<std::string*>(folder); }

FolderWriters folderWriters(FolderHandle /*folder*/, char* accounts, std::uint32_t size) {
    if (size > 0) accounts[0] = '\0';
    return FolderWriters::CannotTell;
}

// The kit writes no run log: it changes no machine, and a log folder of
// administrators is no place for an authoring tool's files.
std::uint32_t tickMilliseconds() { return 0; }

LocalTime localTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return {static_cast<std::uint16_t>(local.tm_year + 1900), static_cast<std::uint16_t>(local.tm_mon + 1),
            static_cast<std::uint16_t>(local.tm_mday), static_cast<std::uint16_t>(local.tm_hour),
            static_cast<std::uint16_t>(local.tm_min), static_cast<std::uint16_t>(local.tm_sec), 0};
}

std::uint32_t accountName(char* buffer, std::uint32_t size) {
    if (size > 0) buffer[0] = '\0';
    return 0;
}

std::uint32_t sessionId() { return NO_SESSION; }

FolderCreation createAdministratorsFolder(const char* /*path*/) { return FolderCreation::Failed; }

bool fileSize(const char* path, std::uint64_t* size) {
    std::error_code error;
    const std::uintmax_t bytes = fs::file_size(fs::u8path(host::hostPath(path)), error);
    if (error) return false;
    *size = bytes;
    return true;
}

LogHandle createLogFile(const char* /*path*/) { return nullptr; }

bool appendLog(LogHandle /*log*/, const char* /*text*/, std::uint32_t /*size*/) { return false; }

bool flushLog(LogHandle /*log*/) { return false; }

void closeLog(LogHandle /*log*/) {}


}  // namespace platform

// The test double's internals, shared by its files (one per subject, as in
// platform/win32/): the state of one test and the helpers that more than one
// subject needs. Tests include tests/support/fake_platform.h instead.
// Misuse that Windows would not report as a plain failure (a handle that is
// not open, a call the double does not model) is reported as a test failure.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_platform/faults/fault_stack.h"

namespace fake::internal {

inline constexpr std::uint16_t JAPANESE = 1041;
inline constexpr std::uint16_t ENGLISH_US = 1033;
inline constexpr char DEFAULT_MODULE_PATH[] = "C:\\package\\applier.exe";
inline constexpr char DEFAULT_WINDOWS_DIRECTORY[] = "C:\\Windows";
inline constexpr platform::FileTimes DEFAULT_TIMES{1, 2, 3};
// Files that the platform creates or writes get times from this clock, later
// than any default, so that a copy that forgets the source's times shows.
inline constexpr std::uint64_t CLOCK_START = 0x01D9000000000000ULL;
inline constexpr std::uint64_t CLOCK_STEP = 10000000;  // one second in FILETIME ticks
inline constexpr std::uint32_t DEFAULT_PROCESS_ID = 4242;
inline constexpr platform::LocalTime DEFAULT_LOCAL_TIME{2026, 12, 13, 11, 45, 2, 0};
inline constexpr char DEFAULT_ACCOUNT[] = "TESTBOX\\Administrator";

// What a file, folder or link keeps beside its name. A handle holds on to a
// file's data, so that it reads and writes the file it opened whatever is
// renamed meanwhile, as a handle on Windows does.
struct NodeData {
    std::string bytes;  // a file's content
    std::uint32_t attributes = platform::ATTRIBUTE_ARCHIVE;  // as stored: no DIRECTORY, no NORMAL
    platform::FileTimes times = DEFAULT_TIMES;
};

enum class NodeKind { File, Folder, Link };

// A link stands for a junction or a Windows symbolic link: it points at a
// key, which need not exist.
struct Node {
    explicit Node(NodeKind nodeKind) : kind(nodeKind) {}

    NodeKind kind;
    std::shared_ptr<NodeData> data = std::make_shared<NodeData>();
    std::string target;
};

// Keyed by the path as the machine names it: "C:\dir\f", the drive
// upper-cased, every name in the case it was made with. A drive is a folder
// keyed "C:".
using Nodes = std::map<std::string, Node>;

struct OpenFile {
    std::string key;  // as the machine names it
    bool writing = false;
    bool sharesReads = false;  // opened by openFileSharingReads
    std::shared_ptr<NodeData> file;
    std::size_t position = 0;
};

struct Window {
    fake::FakeWindow window;
    platform::WindowRef ref = 0;
    bool quitPosted = false;
    int sleepsLeft = -1;  // until it goes; -1: it is not going
};

struct OpenKey {
    std::string name;    // as opened, for the record of calls
    std::string folded;  // for finding the key's state
};

struct State {
    bool started = false;  // by fake::reset()
    Nodes nodes;
    std::string modulePath = DEFAULT_MODULE_PATH;
    std::string windowsDirectory = DEFAULT_WINDOWS_DIRECTORY;
    std::uint16_t uiLanguage = ENGLISH_US;
    std::uint32_t ansiCodePage = 0;  // 0: the one the interface language goes with

    // Keyed as the machine names the file.
    std::set<std::string> heldOpen;
    // Bytes that passed through each file's handles, copies and appends.
    std::map<std::string, std::uint64_t> bytesRead;
    std::map<std::string, std::uint64_t> bytesWritten;
    std::map<std::string, std::uint64_t> freeBytes;  // by volume root ("C:\\"); missing: no end
    std::map<std::string, std::vector<std::uint32_t>> readSizes;
    std::map<std::string, std::vector<std::uint32_t>> writeSizes;
    std::map<std::string, std::vector<std::thread::id>> readingThreads;
    std::map<std::string, std::vector<std::thread::id>> writingThreads;
    std::map<const void*, std::unique_ptr<OpenFile>> openFiles;
    std::uint64_t clock = CLOCK_START;

    std::deque<int> boxAnswers;
    std::vector<fake::ShownBox> boxes;

    std::vector<Window> windows;
    platform::WindowRef nextWindowRef = 1;

    std::map<std::string, fake::RegistryKeyState> registry;  // keyed by folded name
    std::map<const void*, std::unique_ptr<OpenKey>> openKeys;

    bool windowStationVisible = true;
    std::vector<fake::Event> events;

    platform::MutexResult administratorsMutex = platform::MutexResult::Acquired;
    std::string administratorsMutexName;
    platform::MutexResult administratorsLockFile = platform::MutexResult::Acquired;
    std::string administratorsLockFileName;

    bool mutexHeldElsewhere = false;
    bool mutexOwned = false;
    std::string mutexName;

    std::uint32_t processId = DEFAULT_PROCESS_ID;
    std::set<std::uint32_t> otherProcesses;  // running besides this one

    std::string sealResource;  // marker and digest; empty: the executable carries no seal
    std::string imageHeaders;  // as last handed out
    bool executableSigned = false;  // an Authenticode signature is attached to it
    int hashesOpen = 0;
    bool threadsRefused = false;

    // Folders held by holdFolder: handle -> key; what each hold found.
    std::map<const void*, std::unique_ptr<std::string>> heldFolders;
    std::map<std::string, int> folderHolds;  // holds taken, by key
    std::map<std::string, std::pair<platform::FolderWriters, std::string>> folderWriters;
    // Run once, before the first call of their kind (FileMove, FileReplace).
    std::map<fake::CallKind, std::function<void()>> hooksBefore;
    std::function<void(const std::string&, const char*, const char*)> stopPoints;  // every one reached

    // The run log: the clock, the account, folders made for administrators
    // (by key) and the log files open (handle -> key).
    std::uint32_t tick = 0;
    platform::LocalTime localTime = DEFAULT_LOCAL_TIME;
    std::string accountName = DEFAULT_ACCOUNT;
    std::uint32_t sessionId = 1;
    std::set<std::string> administratorsFolders;
    std::map<const void*, std::unique_ptr<std::string>> openLogs;
    std::map<std::string, int> logFlushes;  // by key

    std::vector<fake::Call> calls;
    std::map<std::string, int> attributeReads;  // by key
    std::map<std::string, int> writeProbes;
    std::map<std::string, int> folderListings;
    std::map<std::string, int> readOpens;
    std::map<std::string, std::function<void()>> afterOpens;  // run once, then dropped
};

// The state of the running test; throws before the first fake::reset().
State& live();
// Held through every call that a worker thread of the run may make (files,
// hashes, stopping points): the machine is changed by one call at a time,
// as the calls of a real system are atomic to each other. Recursive, so that
// a test's hook may call the platform from inside a call.
std::unique_lock<std::recursive_mutex> lockCalls();
void record(fake::CallKind kind, const std::string& argument, std::uint32_t number = 0);

// ---- Text in the double's ANSI code page (state.cpp)

bool japanese();
// Bytes of the character at `text[at]` in the double's ANSI code page.
std::size_t characterLength(const std::string& text, std::size_t at);
// ASCII letters lower-cased, as Windows compares names; the second byte of a
// double-byte character is left alone.
std::string folded(const std::string& text);
bool sameName(const std::string& a, const std::string& b);
std::string orEmpty(const char* text);

// ---- Paths (paths.cpp)

// The key of a Windows path: existing files and folders are found whatever
// the case of their names, as on Windows; new names keep the case given.
// Links on the way are not followed: the key names the path as given.
std::optional<std::string> keyOf(const std::string& windowsPath);
std::optional<std::string> keyOf(const char* windowsPath);
std::string requireKey(const std::string& windowsPath);  // throws for a path the double cannot map
// The names of a key, the drive ("C") first.
std::vector<std::string> partsOf(const std::string& key);
std::string parentKey(const std::string& key);  // "" for a drive
// `key` lies below `folder` (not at it).
bool isBelow(const std::string& key, const std::string& folder);

// ---- The machine's nodes (machine.cpp)

// The key of the node a path reaches, every link on the way followed, and
// the last one too when `followLast`.
std::string realKey(const std::string& key, bool followLast);
Node* entryAt(const std::string& key);  // what stands at the name itself, a link included
Node* nodeAt(const std::string& key);   // what the name reaches, links followed
bool isFile(const std::string& key);
bool isDirectory(const std::string& key);
bool isLink(const std::string& key);
bool folderExists(const std::string& key);  // the folder the name would be in
std::string readWhole(const std::string& key);
// Writes a file whole (through a link standing at the name); a new file
// gets the defaults. nullptr when a folder stands there or none holds it.
NodeData* writeWhole(const std::string& key, const std::string& bytes);
// A new node at the name itself (a link there is not followed), in an
// existing folder; false when anything stands there or no folder does.
bool makeNode(const std::string& key, Node node);
bool makeFolders(const std::string& key);  // every missing folder on the way
// Removes what stands at the name (a link itself); a folder only when it is
// empty, or with all it holds when `withContent`.
bool removeEntry(const std::string& key, bool withContent);
// Renames what stands at `from` (a link itself, a folder with all it holds)
// to `to`, replacing a file or link there.
bool moveEntry(const std::string& from, const std::string& to);
// The names in a folder (links followed), sorted.
std::vector<std::string> namesIn(const std::string& key);

// ---- Attributes, times and sharing (file_table.cpp)

// Every open is unshared: one handle anywhere keeps everyone else out.
bool inUse(const std::string& key);
// Only handles that share reads are open on it (or none): another read may open it.
bool readableAlongside(const std::string& key);
std::uint32_t storedAttributes(const std::string& key);
bool hasAttribute(const std::string& key, std::uint32_t attribute);
std::uint32_t reportedAttributes(const std::string& key);
// NORMAL means "none of the others"; DIRECTORY cannot be set.
void storeAttributes(const std::string& key, std::uint32_t attributes);
platform::FileTimes storedTimes(const std::string& key);
void storeTimes(const std::string& key, const platform::FileTimes& times);
void stampCreated(const std::string& key);
void stampWritten(const std::string& key);

// ---- Reads and writes asked of the fault layers (file_handles.cpp)

// Whether a layer refuses a read (a write) of the file at `key` that starts
// now, told the bytes that passed through the file so far. Every read and
// write path asks, then adds the bytes that passed.
bool readRefused(const std::string& key);
bool writeRefused(const std::string& key);

// ---- Folders held (folders.cpp)

// Runs the hook set for `kind` (once; it is used up).
void runHookBefore(fake::CallKind kind);

// ---- ReplaceFileA stopped half-way (replace_failures.cpp)

// What ReplaceFileA with a backup name leaves when it fails with `error`
// before renaming anything of its own, as Windows documents each error.
platform::ReplaceResult replaceStoppedBy(fake::WindowsError error, const std::string& replacedKey,
                                         const std::string& backupKey);

// ---- Registry (registry.cpp)

// A key's name as the double compares it: without trailing separators, folded.
std::string registryKeyName(std::string rootAndSubKey);

}  // namespace fake::internal

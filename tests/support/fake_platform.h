// The scripted test double behind platform/platform.h, for native unit tests.
//
// Its machine keeps its files in memory: every file's bytes, attributes and
// times, every folder and every link, each a node keyed by its Windows path
// as the machine names it ("C:\dir\f": the drive upper-cased, every name in
// the case it was made with; "/" is accepted as a separator too). As on
// Windows, an existing file or folder is found whatever the case of its
// name, and "." and ".." are resolved; a path without a drive ("\dir\f") is
// on drive C:. Relative paths name nothing: the double has no current
// folder. A link (a junction or a symbolic link) is followed on the way to
// a name and for a file's content; it keeps its own attributes and times,
// and is renamed or removed itself. Windows' rules hold throughout:
//   - every open is unshared: while a handle of the double, or a holdOpen()
//     by "another process", has a file open, opening, copying, moving or
//     deleting it fails (its attributes can still be read and set); the
//     sharing of reads by openFileForReading is not modelled (the end-to-end
//     tests show it under Wine); probeExclusiveWrite reports such a file InUse,
//     and openFileSharingReads fails with OpenFailure::InUse (Refused when
//     nothing is there);
//   - replaceFileWithBackup keeps the old content at the backup name;
//   - createFileForWriting refuses a read-only, hidden or system file (and
//     gives a new file ATTRIBUTE_ARCHIVE); copyFile refuses a read-only or
//     hidden destination; moveFileReplacing and deleteFile a read-only one;
//   - copyFile carries the source's attributes and its three times over,
//     moveFileReplacing moves them with the content; replaceFile (ReplaceFileA)
//     needs an existing, not read-only destination, which keeps its
//     attributes and creation time;
//   - createNewFile fails when anything stands at the name, a link pointing
//     nowhere included; removeFileItself removes a file, read-only or not, or
//     a link itself, and leaves a folder;
//   - writes, flushes, moves, replaces and removals are recorded as calls, so
//     a test can prove their order;
//   - getFileFacts needs a handle open for reading, setFileTimes one open for
//     writing; files that the platform creates or writes get times from the
//     double's clock, later than any default; reads and writes change no time.
//
// Nothing of the machine is on the host's disk: a test reads and changes it
// through the functions below (writeFile, listFolder, makeLink...).
//
// Faults are not the machine's: each is a layer that a test stacks on it
// (faults/fault_layer.h, the layers in faults/fault_layers.h), asked before
// a call acts; the fail... and deny... functions below each stack one. All
// go at reset() and restartFrom().
//
// Everything else is scripted: the module path, the Windows directory, the
// interface language (1041 gives code page 932 for nextChar, for paths and
// the Japanese string table; every other language the English one and
// single-byte text), message-box answers, windows and how they react to
// WM_QUIT, registry keys and values, the named mutex. Sleeps are recorded,
// never slept. Window, registry and value names compare without ASCII case,
// as Windows compares them.
//
// The double's own files, in tests/support/fake_platform/, mirror
// platform/win32/ one subject each; machine.cpp holds the files in memory,
// test_files.cpp gives them to tests, state.h holds what they share.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace fake {

struct ShownBox {
    std::string text;
    std::string caption;
    std::uint32_t flags;
};

struct FakeWindow {
    std::string className;
    std::string title;
    // After a WM_QUIT is posted to it, the window goes away once this many
    // sleeps have passed (0: at once). -1: it ignores WM_QUIT and stays.
    int closesAfterSleeps = 0;
};

struct RegistryValue {
    std::uint32_t type = platform::VALUE_SZ;
    std::string bytes;  // raw data as stored, including any NUL the writer gave
};

struct RegistryKeyState {
    std::map<std::string, RegistryValue> values;
};

enum class CallKind {
    FindWindow, PostQuit, Sleep, MessageBox, RegistryOpen, RegistryQuery, RegistrySet, RegistryClose,
    RegistryCreate,
    RestrictDllSearch, FileWrite, FileFlush, FileMove, FileReplace, FileRemove, ReportEvent
};

// What each kind records:
//   FindWindow     argument: the name searched; number: 0 by class, 1 by title
//   PostQuit       argument: the window's title; number: the window
//   Sleep          number: milliseconds
//   MessageBox     argument: the text; number: the flags
//   RegistryOpen   argument: "<root>\<subKey>", as opened
//   RegistryQuery  argument: the value name
//   RegistrySet    argument: the value name; number: the type
//   RegistryClose  argument: "<root>\<subKey>" of the key closed
//   RegistryCreate argument: "<root>\<subKey>", as made or opened to set values
//   RestrictDllSearch  (nothing)
//   FileWrite      argument: the file written; number: the size
//   FileFlush      argument: the file flushed
//   FileMove       argument: the destination moved onto
//   FileReplace    argument: the file replaced (its identity kept)
//   FileRemove     argument: what removeFileItself removed
// Files are named as the machine names them: "C:\Tolva\b.exe", each name
// in the case it was made with.
//   ReportEvent    argument: the source; number: the event id
struct Call {
    CallKind kind;
    std::string argument;  // window name, value name, sub-key...
    std::uint32_t number = 0;  // sleep milliseconds, box flags...
};

// Starts every test afresh: an empty machine, English (1033)
// interface, module path "C:\package\applier.exe", Windows directory
// "C:\Windows" (both folders created), no windows, no registry keys, no
// mutex held elsewhere, no scripted box answers (a box without an answer
// returns ANSWER_OK), nothing recorded. A file or registry handle still
// open fails the running test, naming what was left open (the end of every
// test checks the same), and is closed.
void reset();

// The machine's files as a test, or "another user", handles them (Windows
// paths): past every fault layer, hold and open handle, recording nothing.
void writeFile(const std::string& windowsPath, const std::string& bytes);  // creates folders
std::string readFile(const std::string& windowsPath);
bool exists(const std::string& windowsPath);  // a file or folder, through links
void makeDirectory(const std::string& windowsPath);  // with the folders above it
bool isFolder(const std::string& windowsPath);  // through links
bool isLink(const std::string& windowsPath);  // a link stands at the name itself
// A link at `windowsPath` to `target`, which need not exist.
void makeLink(const std::string& windowsPath, const std::string& target);
// Removes a file, a link itself or an empty folder; nothing there, nothing happens.
void removeFile(const std::string& windowsPath);
void removeTree(const std::string& windowsPath);  // a folder with all it holds
// The files and folders below `from` copied to `to` (made when missing).
void copyTree(const std::string& from, const std::string& to);
// The names in a folder, sorted; and every name anywhere below it, links not entered.
std::vector<std::string> listFolder(const std::string& windowsFolder);
std::vector<std::string> namesBelow(const std::string& windowsFolder);

void setModulePath(const std::string& path);  // "" makes moduleFileName fail
void setWindowsDirectory(const std::string& path);
void setUiLanguage(std::uint16_t language);
// The ANSI code page that ansiCodePage reports, whatever the language; 0 (after
// reset()) reports the one the language goes with: 932 for 1041, else 1252.
// Text is still walked as the language says.
void setAnsiCodePage(std::uint32_t codePage);
void setProcessId(std::uint32_t id);  // 4242 after reset()
// What a kill leaves: the files (every write made so far, as the system
// keeps them), their attributes and times, and the registry, taken at a
// moment of the run; restartFrom puts the machine back as it stood then,
// with the run gone: no handle open, no folder held, no fault stacked, no
// call recorded. A test so starts the next run where a killed one stopped.
struct MachineImage;
std::shared_ptr<const MachineImage> imageOfMachine();
void restartFrom(const MachineImage& image);
// Called at every platform::stopPoint the run reaches, with its arguments.
void onStopPoint(std::function<void(const std::string& name, const char* renameFrom, const char* renameTo)> hook);
// Other processes that run (processRuns); none after reset().
void setProcessRunning(std::uint32_t id, bool running);

// Attributes and times kept for a path (default for an existing file:
// ATTRIBUTE_ARCHIVE and the times {1, 2, 3}).
void setAttributes(const std::string& windowsPath, std::uint32_t attributes);
std::uint32_t attributes(const std::string& windowsPath);
void setTimes(const std::string& windowsPath, const platform::FileTimes& times);
platform::FileTimes times(const std::string& windowsPath);

// Another process holds the file open without sharing: opens, copies,
// moves and deletes that touch it fail.
void holdOpen(const std::string& windowsPath);
// That other process lets it go.
void letGo(const std::string& windowsPath);

// Folders held by holdFolder. As on Windows, a held folder, and every folder
// above it, cannot be renamed or removed until it is released; a hold opens a
// link itself and reports it as a junction (a folder and a
// reparse point). What "another user" does meanwhile: renameFolder and
// swapFolderForLink (the folder renamed to "<folder>.swapped" and a link to
// `target` made in its place) return false, changing nothing, while a hold
// forbids it. A hold still open fails the running test like a file handle.
bool renameFolder(const std::string& from, const std::string& to);
bool swapFolderForLink(const std::string& folder, const std::string& target);
int heldFolderCount();
bool isHeld(const std::string& windowsFolder);
int folderHolds(const std::string& windowsFolder);  // holds asked for, failed ones included
void failFolderHold(const std::string& windowsFolder);  // stacks a layer: holding it fails (denied, or held elsewhere)
// What folderWriters reports of this folder; CannotTell (as under Wine) when
// not scripted.
void setFolderWriters(const std::string& windowsFolder, platform::FolderWriters writers,
                      const std::string& accounts);

// Runs `hook` once, just before the first FileMove or FileReplace of the
// run: after a sealed run's copies, before its first swap.
void beforeFirst(CallKind kind, std::function<void()> hook);

// Fault layers for every read and write of a file: the read (or write)
// on the given file fails once `afterBytes` bytes have passed through that
// path (a call that starts below the limit still passes whole; every later
// one fails; 0: the first call fails). Handles, copyFile (which reads and
// writes in blocks of COPY_FILE_BLOCK, and leaves a destination that a fault
// stops with the blocks written before it, as a torn copy) and log appends
// all count and all fail alike.
constexpr std::uint32_t COPY_FILE_BLOCK = 64u << 10;
void failReadsAfter(const std::string& windowsPath, std::uint64_t afterBytes);
void failWritesAfter(const std::string& windowsPath, std::uint64_t afterBytes);
// The same write fault, struck once: the first write it stops fails, and
// later ones pass again (a volume that fills, then has room again).
void failOneWriteAfter(const std::string& windowsPath, std::uint64_t afterBytes);
// Moves onto this destination fail (a volume or rename fault), and so do
// both ReplaceFileA calls onto it.
void failMovesOnto(const std::string& windowsPath);
// What volumeFreeBytes says is free on the drive of `volumeRoot` ("D:\\");
// no limit after reset().
void setFreeBytes(const std::string& volumeRoot, std::uint64_t bytes);

// ReplaceFileA (with a backup name) of this destination fails once, as
// Windows documents each error: RemoveReplaced (1175) and MoveReplacement
// (1176) leave both files under their own names; MoveReplacementKept (1177)
// leaves the replacement under its own name and the replaced file at the
// backup name.
enum class ReplaceFault { RemoveReplaced, MoveReplacement, MoveReplacementKept };
void failReplace(const std::string& windowsPath, ReplaceFault fault);

// Sizes asked of every readFile/writeFile call, per file, in call order
// (failed calls included).
std::vector<std::uint32_t> readSizes(const std::string& windowsPath);
std::vector<std::uint32_t> writeSizes(const std::string& windowsPath);
// The threads that read (wrote) the file through a handle, by their host
// id, in order of their first call.
std::vector<std::thread::id> readingThreads(const std::string& windowsPath);
std::vector<std::thread::id> writingThreads(const std::string& windowsPath);

// What the machine was asked about a path (Windows path), counted apart from
// calls(): fileAttributes, probeExclusiveWrite, and listMatchingNames of a folder.
int attributeReads(const std::string& windowsPath);
int writeProbes(const std::string& windowsPath);
int folderListings(const std::string& windowsFolder);
// Opens for reading of a path (openFileForReading, openFileSharingReads),
// tried, whether they opened or not.
int readOpens(const std::string& windowsPath);
// Runs `action` once, right after the next open for reading of the path
// succeeds: a test changes the machine between a check and what follows.
void afterOpen(const std::string& windowsPath, std::function<void()> action);

// Handles still open (should be 0 after every stage).
int openFileCount();
int openRegistryKeyCount();

// Message boxes.
void setWindowStationVisible(bool visible);  // true after reset()
void queueBoxAnswer(int answer);  // 0 = the box fails to show
const std::vector<ShownBox>& shownBoxes();

// Windows of "other processes". A search finds the first window, in the
// order added, whose whole class name (or title) matches.
void addWindow(const FakeWindow& window);
int windowCount();

// Registry (the 32-bit view). Keys are named "<root>\<subKey>", the root as
// written in the patch description, e.g. "HKEY_LOCAL_MACHINE\SOFTWARE\Tolva".
RegistryKeyState& registryKey(const std::string& rootAndSubKey);  // creates it
bool hasRegistryKey(const std::string& rootAndSubKey);
// Each makes the key (when missing) and stacks a layer on it: Access, opening
// it to read and set values fails, and so does making it; Write, it opens,
// but setting a value fails.
void denyRegistryAccess(const std::string& rootAndSubKey);
void denyRegistryWrite(const std::string& rootAndSubKey);

// The named mutex. A second acquireNamedMutex in the same run finds the
// name taken (HeldElsewhere), as a second CreateMutexA does on Windows.
void holdMutexElsewhere(bool held);
void failMutexCreation();  // stacks a layer: the mutex cannot be made (Failed)
bool mutexAcquired();  // this process owns it
const std::string& mutexName();  // of the last acquireNamedMutex ("" before one)
// The machine-wide, administrators-only mutex (acquireAdministratorsMutex):
// what it answers (Acquired after reset(); Unavailable stands for a system
// without private namespaces, HeldElsewhere for another copy or a namespace
// that shuts us out); its "namespace\name" once asked.
void holdAdministratorsMutexElsewhere(bool held);
void setAdministratorsMutex(platform::MutexResult result);
const std::string& administratorsMutexName();
// The lock file that stands in for it (lockAdministratorsFile): what it
// answers (Acquired after reset()), and its name once asked ("" before).
void setAdministratorsLockFile(platform::MutexResult result);
const std::string& administratorsLockFileName();

// Events written to the Application log, in order.
struct Event {
    std::string source;
    platform::EventKind kind;
    std::uint32_t id;
    std::string text;
};
const std::vector<Event>& events();

// The seal the executable carries (none after reset()), and SHA-256 computations.
void setExecutableSeal(const unsigned char (&digest)[platform::SHA256_SIZE]);
// Whether an Authenticode signature is attached to the executable (not after reset()).
void setExecutableSigned(bool executableSigned);
void failHashing();  // stacks a layer: beginSha256 gives nullptr
int openHashCount();

// Threads: real host threads, so that a run's workers overlap as on Windows.
// refuseThreads makes startThread give nullptr (no thread to be had) until
// the next reset.
void refuseThreads(bool refused = true);

// The run log's surroundings. The clock (tickMilliseconds) starts at 0 and
// moves only by sleeps and advanceClock; the local time is 2026-12-13
// 11:45:02.000, the account "TESTBOX\Administrator" in session 1 after
// reset(). createAdministratorsFolder makes a plain folder and remembers it;
// failFolderCreation stacks a layer that makes it fail (as for a user who is
// no administrator).
// Log files are written through at every append; flushes are counted. A log
// still open fails the running test like a file handle.
void advanceClock(std::uint32_t milliseconds);
void setLocalTime(const platform::LocalTime& time);
void setAccount(const std::string& name, std::uint32_t session);
bool madeForAdministrators(const std::string& windowsFolder);
void failFolderCreation(const std::string& windowsFolder);
int logFlushes(const std::string& windowsPath);
int openLogCount();

// Everything recorded, in order.
const std::vector<Call>& calls();
std::vector<std::uint32_t> sleeps();
int countCalls(CallKind kind);
// Those whose path argument lies below `windowsFolder`: the run's own
// bookkeeping (its journal, beside the record) left out.
int countCallsUnder(CallKind kind, const std::string& windowsFolder);

}  // namespace fake

// The one seam between the applier and the operating system.
//
// Everything the applier asks of Windows goes through these free functions.
// Two implementations exist: platform/win32 (the real ANSI API, linked into the
// executable) and tests/support/fake_platform/ (a scripted double over a
// temporary folder, linked into the native unit tests). Texts are byte strings
// in the system's ANSI code page; paths are Windows paths.
#pragma once

#include <cstdint>

namespace platform {

// INI files are read and written by the core itself, whole, over the files
// below (package/profile_file.h, apply/product/record_level.cpp): what a check saw
// is what is read, and a record is never left torn.

// ---- Process and system --------------------------------------------------

// Lets DLLs load from the system folder only, never from the program's own
// folder (a package folder others could write). Called first at entry. Where
// SetDefaultDllDirectories is missing, the fallback SetDllDirectoryA("") takes
// only the current folder out: the program's own folder is still searched.
void restrictDllSearch();

// Named points of a run where a kill leaves the most to recover. The shipped
// program does nothing there. The kill tests' build of the applier ends at
// once (TerminateProcess, as a kill: nothing unwinds, nothing is flushed) at
// the point named by TLVPATCH_STOP_AT, "swap" or "swap:3" for its third time.
// With `renameFrom`, it first makes that rename, as a call that renames twice
// (ReplaceFileA) would have when killed between the two.
void stopPoint(const char* name, const char* renameFrom = nullptr, const char* renameTo = nullptr);

// Id of the running process; names the run's own temporary files.
std::uint32_t processId();

// True unless process `id` has surely ended (or never was): a process that
// exists but may not be examined counts as running.
bool processRuns(std::uint32_t id);

// Full path of the running executable; 0 on failure.
std::uint32_t moduleFileName(char* buffer, std::uint32_t size);

// Path of the Windows directory; the result of the call is not needed by callers.
std::uint32_t windowsDirectory(char* buffer, std::uint32_t size);

// The interface languages the applier tells apart: the description's name
// keys, the code page and the message texts follow them.
constexpr std::uint16_t LANGUAGE_JAPANESE = 1041;
constexpr std::uint16_t LANGUAGE_ENGLISH_US = 1033;

// Language id of the user interface (LANGUAGE_JAPANESE, LANGUAGE_ENGLISH_US, ...).
std::uint16_t userInterfaceLanguage();

// The ANSI code pages that the languages above go with.
constexpr std::uint32_t CODE_PAGE_JAPANESE = 932;
constexpr std::uint32_t CODE_PAGE_WESTERN_EUROPEAN = 1252;

// The system's ANSI code page (GetACP): how every text and name the applier
// reads or passes is turned into characters.
std::uint32_t ansiCodePage();

// The character after `text`'s first one, stepping over double-byte characters
// of the ANSI code page; `text` itself at its terminating NUL.
const char* nextChar(const char* text);

// Message `id` of the program's string table in the interface language, as ANSI
// bytes; returns the number of bytes copied (0 when there is no such string).
int loadString(std::uint32_t id, char* buffer, int capacity);

// Box flags, with the values the Windows message box takes.
constexpr std::uint32_t BOX_OK = 0x00000000;
constexpr std::uint32_t BOX_OKCANCEL = 0x00000001;
constexpr std::uint32_t BOX_ICONERROR = 0x00000010;
constexpr std::uint32_t BOX_SYSTEMMODAL = 0x00001000;
constexpr std::uint32_t BOX_SETFOREGROUND = 0x00010000;
constexpr std::uint32_t BOX_TOPMOST = 0x00040000;

// Button ids a box returns; 0 means the box could not be shown.
constexpr int ANSWER_OK = 1;
constexpr int ANSWER_CANCEL = 2;

// False when the process's window station is not visible (session 0, where
// services and deployment tools run): a box there is seen by no one and waits
// forever. True when it is visible, or cannot be told.
bool windowStationVisible();

// Shows a message box without an owner window and returns the button pressed.
int showMessageBox(const char* text, const char* caption, std::uint32_t flags);

void sleepMilliseconds(std::uint32_t milliseconds);

enum class MutexResult {
    Acquired,
    HeldElsewhere,
    Unavailable,  // acquireAdministratorsMutex only: this system has no private namespaces
    Failed,
};

// Creates the named mutex asking for ownership. When acquired, this process
// keeps it until it ends; when another process holds it, our handle is given
// up before returning.
MutexResult acquireNamedMutex(const char* name);

// Like acquireNamedMutex, for a mutex that is one on the whole machine and
// that only administrators can create first: it lives in a private namespace
// `namespaceName` bounded by the Administrators group. A mutex or namespace
// that exists but may not be opened counts as held elsewhere. Where private
// namespaces are missing (Wine), Unavailable: no global name stands in,
// since anyone may create such a name first.
MutexResult acquireAdministratorsMutex(const char* namespaceName, const char* name);

// The machine-wide guard where private namespaces are missing: the file
// `fileName` in the Windows directory (where only administrators may create
// files), created for Administrators and SYSTEM only and held open without
// sharing until this process ends. Held elsewhere when another process has it
// open or it shuts us out.
MutexResult lockAdministratorsFile(const char* fileName);

// ---- Top-level windows of other processes --------------------------------

using WindowRef = std::uintptr_t;  // 0: no window
WindowRef findWindowByClass(const char* className);
WindowRef findWindowByTitle(const char* title);
void postQuitMessage(WindowRef window);

// ---- Files ---------------------------------------------------------------

constexpr std::uint32_t INVALID_ATTRIBUTES = 0xFFFFFFFF;
constexpr std::uint32_t ATTRIBUTE_READONLY = 0x00000001;
constexpr std::uint32_t ATTRIBUTE_HIDDEN = 0x00000002;
constexpr std::uint32_t ATTRIBUTE_SYSTEM = 0x00000004;
constexpr std::uint32_t ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr std::uint32_t ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr std::uint32_t ATTRIBUTE_NORMAL = 0x00000080;
// A junction, symbolic link or mount point: opening through it leads elsewhere.
constexpr std::uint32_t ATTRIBUTE_REPARSE_POINT = 0x00000400;

// INVALID_ATTRIBUTES when the path does not exist or cannot be examined.
std::uint32_t fileAttributes(const char* path);
bool setFileAttributes(const char* path, std::uint32_t attributes);

// Plain copy that replaces an existing destination (and refuses a read-only one).
bool copyFile(const char* source, const char* destination);

// Renames `source` over `destination` in one step, replacing it, written
// through to disk. Both lie on the same volume.
bool moveFileReplacing(const char* source, const char* destination);

// ReplaceFileA with a backup name: `replaced` is first renamed to `backup`
// (beside it), then `replacement` takes its name and goes away; `replaced`
// keeps what ReplaceFileA documents keeping: attributes, security descriptor,
// streams, creation time (not its owner). Both lie on the same volume. The
// code says how far it got; the core decides what to restore.
enum class ReplaceResult {
    Replaced,                 // the new content stands at `replaced`; `backup` holds the old
    NothingMoved,             // 1175, and other failures: both files under their own names
    ReplacementNotMoved,      // 1176: `replacement` under its own name; `replaced` may be at `backup`
    ReplacementNotMovedKept,  // 1177: `replacement` under its own name, `replaced` under another
};
ReplaceResult replaceFileWithBackup(const char* replaced, const char* replacement, const char* backup);

// ReplaceFileA without a backup name: `replacement` takes the name of
// `replaced` in one rename, keeping what replaceFileWithBackup keeps, so the
// name never stands empty. Replaced; NothingMoved (both under their own
// names); or ReplacementNotMoved: `replaced` is gone and `replacement` is
// still under its own name.
ReplaceResult replaceFileInOneStep(const char* replaced, const char* replacement);

// Whether an existing file could be opened for writing with no sharing (then
// closed again at once, unchanged): InUse while another process has it open
// or mapped (a sharing violation), Refused for any other failure. A link is
// opened itself, not followed. `attributes` receives what stands at `path`
// (a link's own; INVALID_ATTRIBUTES when nothing does), read through the
// probe's own handle when it opens.
enum class WriteProbe { Free, InUse, Refused };
WriteProbe probeExclusiveWrite(const char* path, std::uint32_t* attributes);

bool deleteFile(const char* path);

// The bytes this process may still write on the volume that holds the
// folder `folder`, and that volume's root ("C:\\", or a mount point's
// folder), cut to `size`. False when either cannot be read.
bool volumeFreeBytes(const char* folder, char* volume, std::uint32_t size, std::uint64_t* freeBytes);

// Calls `visit` with the name (not the path) of each entry of the folder that
// `pattern` names, whose last part may hold the wildcards * and ?
// ("C:\Tolva\~tlvpatch.*.tmp"), files and folders alike, names compared
// without case.
using NameVisitor = void (*)(const char* name, void* context);
void listMatchingNames(const char* pattern, NameVisitor visit, void* context);

// Removes what stands at `path` when it is a file or a link to one, the link
// itself and never what it points at, read-only or not; a folder is left.
bool removeFileItself(const char* path);

using FileHandle = void*;  // nullptr: none

// Opened sharing reads only: other readers may open it meanwhile, no writer.
FileHandle openFileForReading(const char* path);
// Opened unshared: no other process may open it meanwhile.
FileHandle createFileForWriting(const char* path);  // emptied when it exists
// Creates the file only when nothing at all (file, folder, link) stands at
// `path`: nothing there is opened or followed. Open for writing.
FileHandle createNewFile(const char* path);

// Why an open failed. InUse: another process holds the file so that this
// open is kept out (a sharing or lock violation), which passes when it lets
// go; Refused: anything else (missing, denied, a folder).
enum class OpenFailure { None, InUse, Refused };

// Opens for reading while letting others read too, but no one write, rename
// or delete the file until it is closed. `failure`, when given, says why it
// did not open (None when it did).
FileHandle openFileSharingReads(const char* path, OpenFailure* failure = nullptr);

bool readFile(FileHandle file, void* buffer, std::uint32_t size, std::uint32_t* bytesRead);
bool writeFile(FileHandle file, const void* data, std::uint32_t size);
bool flushFile(FileHandle file);

struct FileTimes {
    std::uint64_t creation;
    std::uint64_t lastAccess;
    std::uint64_t lastWrite;
};
// What an open file tells of itself in one call.
struct FileFacts {
    FileTimes times;
    std::uint32_t attributes;
};
bool getFileFacts(FileHandle file, FileFacts* facts);
bool setFileTimes(FileHandle file, const FileTimes& times);

void closeFile(FileHandle file);

// ---- Folders held for a run ---------------------------------------------

using FolderHandle = void*;  // nullptr: none

// Opens the folder at `path` itself (a link is opened, not followed) and holds
// it so that, until releaseFolder, no one can rename, remove or replace it:
// others may read and write inside it, no one may delete it. `attributes`
// receives its attributes, read through that handle (INVALID_ATTRIBUTES when
// it does not open). nullptr when nothing there can be opened: missing,
// denied, or held by another process that shares less.
FolderHandle holdFolder(const char* path, std::uint32_t* attributes);
void releaseFolder(FolderHandle folder);

// Whether the access list of a held folder lets accounts other than
// Administrators, SYSTEM, TrustedInstaller and CREATOR OWNER write into it,
// delete in it or change its security (its own entries and those its
// contents inherit). With Others, `accounts` receives their SIDs as text
// ("S-1-5-11, S-1-5-32-545"), cut to `size`. CannotTell where the system
// keeps no access lists (Wine) or the list cannot be read.
enum class FolderWriters { AdministratorsOnly, Others, CannotTell };
FolderWriters folderWriters(FolderHandle folder, char* accounts, std::uint32_t size);

// ---- SHA-256, from the system's own provider --------------------------------

constexpr std::uint32_t SHA256_SIZE = 32;

using HashHandle = void*;  // nullptr: none

// A new SHA-256 computation; nullptr when the system's provider cannot be had.
HashHandle beginSha256();
bool hashBytes(HashHandle hash, const void* data, std::uint32_t size);
// The digest of everything hashed; the computation cannot go on afterwards.
bool finishSha256(HashHandle hash, unsigned char (&digest)[SHA256_SIZE]);
void endHash(HashHandle hash);

// ---- Threads ---------------------------------------------------------------

// Work beside the main thread: a sealed copy hashes what it reads while its
// blocks are written, and files are staged side by side.
using ThreadHandle = void*;  // nullptr: none

// Runs `body(argument)` on a thread of its own; nullptr when no thread can be
// had (the caller then does the work itself).
ThreadHandle startThread(void (*body)(void*), void* argument);
// Waits for the thread's end, then lets it go.
void joinThread(ThreadHandle thread);

// A counting semaphore between threads of this process; every wait and
// signal orders memory as a lock would.
using SemaphoreHandle = void*;  // nullptr: none

SemaphoreHandle createSemaphore(std::uint32_t initialCount, std::uint32_t maximumCount);
void signalSemaphore(SemaphoreHandle semaphore);
void waitSemaphore(SemaphoreHandle semaphore);
void closeSemaphore(SemaphoreHandle semaphore);

// ---- This executable's own image -------------------------------------------

// The bytes of this executable's RCDATA resource `name`, as loaded, for as
// long as the process lives; nullptr when it has none.
const unsigned char* ownResource(const char* name, std::size_t* size);

// The first bytes of this executable's image (its headers): the loader
// always maps them, and they are the same bytes as in the file.
const unsigned char* ownImageHeaders(std::size_t* size);

// ---- Registry (always the 32-bit view, as the shipped program sees it) ---

enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine, Users };

using RegistryKey = void*;  // nullptr: none

constexpr std::uint32_t VALUE_SZ = 1;
constexpr std::uint32_t VALUE_EXPAND_SZ = 2;
constexpr std::uint32_t VALUE_BINARY = 3;
constexpr std::uint32_t VALUE_DWORD = 4;

// Opens `subKey` below `root` to read and set its values, nothing more;
// nullptr on failure.
RegistryKey openRegistryKey(RegistryRoot root, const char* subKey);

// Opens `subKey` below `root` to set its values, making it (and any missing
// key above it) first when it is not there; nullptr on failure.
RegistryKey createRegistryKey(RegistryRoot root, const char* subKey);

// Reads a value into `data`; `*size` holds the capacity on entry and the
// number of bytes read on return. False when missing, too large or denied.
bool queryRegistryValue(RegistryKey key, const char* valueName, std::uint32_t* type,
                        unsigned char* data, std::uint32_t* size);

bool setRegistryValue(RegistryKey key, const char* valueName, std::uint32_t type,
                      const unsigned char* data, std::uint32_t size);

void closeRegistryKey(RegistryKey key);

// ---- The run log ------------------------------------------------------------

// Milliseconds since some fixed moment; it wraps (after 49 days), so only
// differences count: they time a run's stages.
std::uint32_t tickMilliseconds();

struct LocalTime {
    std::uint16_t year;
    std::uint16_t month;  // 1 to 12
    std::uint16_t day;
    std::uint16_t hour;
    std::uint16_t minute;
    std::uint16_t second;
    std::uint16_t milliseconds;
};
LocalTime localTime();

// The account the process runs as ("DOMAIN\user"), cut to `size`; 0 when it
// cannot be told.
std::uint32_t accountName(char* buffer, std::uint32_t size);
// The logon session the process runs in (0: services and deployment tools);
// NO_SESSION when it cannot be told.
constexpr std::uint32_t NO_SESSION = 0xFFFFFFFF;
std::uint32_t sessionId();

// Creates the folder `path` with an access list of its own, inheriting none:
// full control for Administrators and SYSTEM, on it and on all it will hold,
// and nothing for anyone else. Whatever stands at `path` already is left as it
// is (Exists): its writers are judged through holdFolder and folderWriters.
enum class FolderCreation { Created, Exists, Failed };
FolderCreation createAdministratorsFolder(const char* path);

// The size of the file at `path`, read from its folder entry without
// opening it; false when nothing is there.
bool fileSize(const char* path, std::uint64_t* size);

using LogHandle = void*;  // nullptr: none

// Creates the file `path` only where nothing at all stands (a link is never
// followed), open for appending by this process; others may read it
// meanwhile, no one may write or delete it. Its access list is the folder's.
LogHandle createLogFile(const char* path);
// Writes `size` bytes at the end, without flushing: once the call returns
// the system has them, even when the process is killed.
bool appendLog(LogHandle log, const char* text, std::uint32_t size);
// Everything appended, down to the disk.
bool flushLog(LogHandle log);
void closeLog(LogHandle log);

// ---- Event log -------------------------------------------------------------

enum class EventKind { Information, Warning, Error };

// Writes one event with `text` as its only string to the Application log
// under `source`, registering the source first when it is not (as eventcreate
// does, so that Event Viewer shows the text as it is for ids 1 to 1000).
// Failures are ignored: the event is a record, never a reason to fail.
void writeEvent(const char* source, EventKind kind, std::uint32_t id, const char* text);

}  // namespace platform

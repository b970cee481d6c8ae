// platform_probe: checks, against the real system, the effect of the
// platform/win32 functions whose faults the test double cannot show: walking
// code page 932 text, times set through a temporary file's handle surviving
// the swap, what an open file and the write probe report, keeping DLLs beside
// the program out of the search, replacing a file in place, and a held folder
// that cannot be renamed or removed.
//
//   platform_probe.exe
//
// Run under the Japanese locale (ANSI code page 932), from a folder that holds
// the planted DLL (PLANTED_DLL) beside it. Prints PASS, FAIL or WINE-CANNOT-SHOW
// per case, with what was seen for a failure, then "N passed, N failed".
// WINE-CANNOT-SHOW marks a property that Wine does not model: it is printed
// and not counted. Exit code: 0 when no case failed, 1 otherwise, 2 when the
// probe could not prepare its files.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace {

// Built beside the probe by the project (tests/e2e/tools/planted_dll.cpp)
// under a name that no system DLL has.
constexpr const char* PLANTED_DLL = "tolva_planted.dll";

int passed = 0;
int failed = 0;

void pass(const char* name) {
    ++passed;
    std::printf("PASS %s\n", name);
}

void fail(const char* name, const std::string& detail) {
    ++failed;
    std::printf("FAIL %s: %s\n", name, detail.c_str());
}

void judge(const char* name, bool ok, const std::string& detail) {
    if (ok) {
        pass(name);
    } else {
        fail(name, detail);
    }
}

void cannotShow(const char* name, const std::string& detail) {
    std::printf("WINE-CANNOT-SHOW %s: %s\n", name, detail.c_str());
}

bool runningUnderWine() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::string number(unsigned long long value) { return std::to_string(value); }

bool writeWholeFile(const std::string& path, const std::string& content) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) != FALSE &&
                    written == content.size();
    CloseHandle(file);
    return ok;
}

// The file's bytes, or "<missing>" when it cannot be read.
std::string readWholeFile(const std::string& path) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<missing>";
    std::string content;
    char buffer[256];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) != FALSE && got > 0) content.append(buffer, got);
    CloseHandle(file);
    return content;
}

// True when a listing of `folder` shows an entry called `name`.
bool folderHolds(const std::string& folder, const char* name) {
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    bool held = false;
    do {
        held = held || std::strcmp(found.cFileName, name) == 0;
    } while (FindNextFileA(search, &found) != FALSE);
    FindClose(search);
    return held;
}

// ---- nextChar over code page 932 ------------------------------------------

void checkCodePageWalk() {
    const UINT codePage = GetACP();
    if (codePage != 932) {
        fail("nextChar: the ANSI code page is 932", "it is " + number(codePage) + " (run under ja_JP.UTF-8)");
        return;
    }
    // ソ is 0x83 0x5C: its trail byte is a backslash.
    const char text[] = "\x83\x5C" "a\\" "\x95\x5C";
    const char* const expected[] = {text + 2, text + 3, text + 4, text + 6, text + 6};
    const char* at = text;
    std::string walk;
    bool same = true;
    for (const char* step : expected) {
        at = platform::nextChar(at);
        walk += number(static_cast<unsigned long long>(at - text)) + " ";
        same = same && at == step;
    }
    judge("nextChar steps over 0x83 0x5C and 0x95 0x5C as one character each and stays at the end", same,
          "offsets " + walk + "instead of 2 3 4 6 6");
}

// ---- times through a temporary file's handle, file facts, the write probe ---

unsigned long long ticks(const FILETIME& time) {
    return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

bool readTimes(const std::string& path, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
    const HANDLE file = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool read = file != INVALID_HANDLE_VALUE && GetFileTime(file, creation, lastAccess, lastWrite) != FALSE;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return read;
}

// A temporary file of `content` whose times were set through its own handle.
bool temporaryWithTimes(const std::string& path, const platform::FileTimes& times) {
    const platform::FileHandle file = platform::createNewFile(path.c_str());
    if (file == nullptr) return false;
    const bool ok = platform::writeFile(file, "new", 3) && platform::flushFile(file) && platform::setFileTimes(file, times);
    platform::closeFile(file);
    return ok;
}

// The applier sets the source's times on its temporary file before the swap
// and never opens the destination again: they must survive both swaps.
void checkTimesSurviveTheSwap(const std::string& folder, bool underWine) {
    // 2001-02-03, 2002-03-04 and 2003-04-05, whole seconds in 100 ns ticks.
    const platform::FileTimes set{126256608000000000ULL, 126596736000000000ULL, 126937728000000000ULL};
    const std::string replaced = folder + "replaced.txt", moved = folder + "moved.txt";
    const std::string first = folder + "~tlvpatch.1-1.tmp", second = folder + "~tlvpatch.1-2.tmp";
    if (!writeWholeFile(replaced, "former") || !temporaryWithTimes(first, set) || !temporaryWithTimes(second, set)) {
        fail("times set through a temporary file's handle", "cannot prepare the files in " + folder);
        return;
    }
    const bool swapped =
        platform::replaceFileWithBackup(replaced.c_str(), first.c_str(), (folder + "~tlvpatch.1-1.bak").c_str()) ==
            platform::ReplaceResult::Replaced &&
        platform::moveFileReplacing(second.c_str(), moved.c_str());
    for (const std::string& path : {replaced, moved}) {
        FILETIME creation{}, lastAccess{}, lastWrite{};
        const bool read = readTimes(path, &creation, &lastAccess, &lastWrite);
        const std::string how = path == replaced ? "replaceFileWithBackup" : "moveFileReplacing";
        judge(("the last write time set through a temporary file's handle survives " + how).c_str(),
              swapped && read && ticks(lastWrite) == set.lastWrite,
              "swap " + std::string(swapped ? "succeeded" : "failed") + ", read " + number(ticks(lastWrite)) +
                  ", set " + number(set.lastWrite));
        // Linux file systems keep no settable creation time, so Wine cannot store one.
        if (underWine && path == moved) {
            cannotShow("the creation time set through a temporary file's handle survives moveFileReplacing",
                       "read " + number(ticks(creation)) + ", set " + number(set.creation));
        }
    }
}

void checkFileFactsAndWriteProbe(const std::string& folder) {
    const std::string path = folder + "facts.txt";
    const platform::FileTimes set{126256608000000000ULL, 126596736000000000ULL, 126937728000000000ULL};
    if (!temporaryWithTimes(path, set) || SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN) == FALSE) {
        fail("getFileFacts and probeExclusiveWrite", "cannot prepare " + path);
        return;
    }
    // What the system reports by path (Wine adds the archive attribute).
    const DWORD expected = GetFileAttributesA(path.c_str());
    platform::FileFacts facts{};
    const platform::FileHandle open = platform::openFileForReading(path.c_str());
    const bool got = open != nullptr && platform::getFileFacts(open, &facts);
    judge("getFileFacts reads a file's attributes and last write time through its handle",
          got && (expected & FILE_ATTRIBUTE_HIDDEN) != 0 && facts.attributes == expected &&
              facts.times.lastWrite == set.lastWrite,
          "attributes " + number(facts.attributes) + " (by path " + number(expected) + "), last write " +
              number(facts.times.lastWrite));

    std::uint32_t attributes = 0;
    const platform::WriteProbe held = platform::probeExclusiveWrite(path.c_str(), &attributes);
    judge("probeExclusiveWrite finds a file open elsewhere in use and still reads its attributes",
          held == platform::WriteProbe::InUse && attributes == expected,
          "probe " + number(static_cast<unsigned>(held)) + ", attributes " + number(attributes));
    if (open != nullptr) platform::closeFile(open);

    const platform::WriteProbe free = platform::probeExclusiveWrite(path.c_str(), &attributes);
    judge("probeExclusiveWrite opens a free file and reads its attributes through that handle",
          free == platform::WriteProbe::Free && attributes == expected,
          "probe " + number(static_cast<unsigned>(free)) + ", attributes " + number(attributes));
    const platform::WriteProbe missing = platform::probeExclusiveWrite((folder + "no such file.txt").c_str(), &attributes);
    judge("probeExclusiveWrite reports nothing standing at a missing name",
          missing == platform::WriteProbe::Refused && attributes == platform::INVALID_ATTRIBUTES,
          "probe " + number(static_cast<unsigned>(missing)) + ", attributes " + number(attributes));
}

// ---- restrictDllSearch ----------------------------------------------------------

// Last of the run: the restriction cannot be taken back.
void checkDllSearch() {
    HMODULE planted = LoadLibraryA(PLANTED_DLL);
    const bool loadsUnrestricted = planted != nullptr;
    const DWORD unrestrictedError = GetLastError();
    if (planted != nullptr) FreeLibrary(planted);
    judge("the DLL planted beside the program loads while the search is unrestricted", loadsUnrestricted,
          std::string(PLANTED_DLL) + " did not load (error " + number(unrestrictedError) +
              "): the check below would prove nothing");
    if (!loadsUnrestricted) return;

    platform::restrictDllSearch();
    planted = LoadLibraryA(PLANTED_DLL);
    judge("after restrictDllSearch the planted DLL beside the program is not loaded", planted == nullptr,
          std::string(PLANTED_DLL) + " was loaded from beside the program");
    if (planted != nullptr) FreeLibrary(planted);
    const HMODULE system = LoadLibraryA("version.dll");
    judge("after restrictDllSearch a system DLL still loads", system != nullptr,
          "version.dll did not load (error " + number(GetLastError()) + ")");
    if (system != nullptr) FreeLibrary(system);
}

// ---- replaceFile ------------------------------------------------------------------

void checkReplaceFile(const std::string& folder, bool underWine) {
    const std::string replaced = folder + "replaced.txt";
    const std::string replacement = folder + "replacement.txt";
    const std::string link = folder + "link to replaced.txt";
    const std::string stream = replaced + ":kept";
    if (!writeWholeFile(replaced, "old") || !writeWholeFile(replacement, "new")) {
        fail("replaceFile", "cannot write its files in " + folder);
        return;
    }
    const bool linked = CreateHardLinkA(link.c_str(), replaced.c_str(), nullptr) != FALSE;
    const bool streamWritten = writeWholeFile(stream, "stream");

    const std::string backup = folder + "replaced.bak";
    const bool replacedOk = platform::replaceFileWithBackup(replaced.c_str(), replacement.c_str(), backup.c_str()) ==
                            platform::ReplaceResult::Replaced;
    judge("replaceFile puts the replacement's content under the replaced name",
          replacedOk && readWholeFile(replaced) == "new",
          std::string("call ") + (replacedOk ? "succeeded" : "failed") + ", the file holds \"" +
              readWholeFile(replaced) + "\"");
    judge("replaceFile takes the replacement's name away",
          GetFileAttributesA(replacement.c_str()) == INVALID_FILE_ATTRIBUTES, "the replacement is still there");
    judge("replaceFile keeps the replaced content under the backup name", readWholeFile(backup) == "old",
          "the backup holds \"" + readWholeFile(backup) + "\"");

    // The replaced file keeps its identity: a second name of it sees the new
    // content, a stream of it stays. Wine models hard links, but its
    // ReplaceFileA renames the replacement over the name; Wine 8 stores
    // "name:stream" as a file of its own. Each is said, not counted, there.
    if (!linked) {
        cannotShow("replaceFile keeps the replaced file's hard link", "CreateHardLinkA failed");
    } else if (readWholeFile(link) == "new") {
        pass("replaceFile keeps the replaced file itself: its hard link sees the new content");
    } else if (underWine) {
        cannotShow("replaceFile keeps the replaced file itself: its hard link sees the new content",
                   "Wine's ReplaceFileA renames the replacement over the name; the hard link holds \"" +
                       readWholeFile(link) + "\"");
    } else {
        fail("replaceFile keeps the replaced file itself: its hard link sees the new content",
             "the hard link holds \"" + readWholeFile(link) + "\"");
    }
    if (!streamWritten || folderHolds(folder, "replaced.txt:kept")) {
        cannotShow("replaceFile keeps the replaced file's alternate stream",
                   streamWritten ? "\"replaced.txt:kept\" is a file of its own here, not a stream"
                                 : "no alternate stream can be written here");
    } else {
        judge("replaceFile keeps the replaced file's alternate stream", readWholeFile(stream) == "stream",
              "the stream holds \"" + readWholeFile(stream) + "\"");
    }

    // Unlike a move, it replaces only what exists.
    const std::string absent = folder + "absent.txt";
    const std::string another = folder + "another replacement.txt";
    writeWholeFile(another, "new");
    judge("replaceFile fails when the replaced file does not exist",
          platform::replaceFileWithBackup(absent.c_str(), another.c_str(), backup.c_str()) !=
                  platform::ReplaceResult::Replaced &&
              GetFileAttributesA(absent.c_str()) == INVALID_FILE_ATTRIBUTES,
          "it made the file");
    DeleteFileA(another.c_str());
    DeleteFileA(absent.c_str());
    DeleteFileA(link.c_str());
    DeleteFileA(stream.c_str());
    DeleteFileA(replaced.c_str());
    DeleteFileA(backup.c_str());
}

// ---- holdFolder -------------------------------------------------------------

// A held folder cannot be renamed or removed, nor can the folder above it be
// renamed; files inside it still come and go. Wine may not refuse what
// Windows refuses: said, not counted, there.
void judgeRefused(const char* name, bool refused, bool underWine, const std::string& detail) {
    if (refused) {
        pass(name);
    } else if (underWine) {
        cannotShow(name, detail + " (Wine does not refuse it)");
    } else {
        fail(name, detail);
    }
}

void checkHeldFolder(const std::string& folder, bool underWine) {
    const std::string parent = folder + "held parent";
    const std::string held = parent + "\\held";
    const std::string inside = held + "\\inside.txt";
    if (CreateDirectoryA(parent.c_str(), nullptr) == FALSE || CreateDirectoryA(held.c_str(), nullptr) == FALSE) {
        fail("holdFolder", "cannot make its folders in " + folder);
        return;
    }
    std::uint32_t attributes = 0;
    platform::FolderHandle handle = platform::holdFolder(held.c_str(), &attributes);
    judge("holdFolder opens a folder and reads its attributes through the handle",
          handle != nullptr && attributes != platform::INVALID_ATTRIBUTES &&
              (attributes & platform::ATTRIBUTE_DIRECTORY) != 0 &&
              (attributes & platform::ATTRIBUTE_REPARSE_POINT) == 0,
          "handle " + std::string(handle != nullptr ? "open" : "not open") + ", attributes " + number(attributes));
    if (handle == nullptr) return;
    const std::string renamed = parent + "\\renamed";
    const bool heldRenamed = MoveFileExA(held.c_str(), renamed.c_str(), 0) != FALSE;
    const DWORD heldError = GetLastError();
    judgeRefused("a held folder cannot be renamed", !heldRenamed, underWine,
                 heldRenamed ? "it was renamed" : "error " + number(heldError));
    if (heldRenamed) MoveFileExA(renamed.c_str(), held.c_str(), 0);
    const bool removed = RemoveDirectoryA(held.c_str()) != FALSE;
    judgeRefused("a held folder cannot be removed", !removed, underWine, removed ? "it was removed" : "");
    if (removed) CreateDirectoryA(held.c_str(), nullptr);
    const std::string parentRenamed = folder + "renamed parent";
    const bool parentMoved = MoveFileExA(parent.c_str(), parentRenamed.c_str(), 0) != FALSE;
    judgeRefused("the folder above a held folder cannot be renamed", !parentMoved, underWine,
                 parentMoved ? "it was renamed" : "");
    if (parentMoved) MoveFileExA(parentRenamed.c_str(), parent.c_str(), 0);
    judge("files inside a held folder are written and removed as before",
          writeWholeFile(inside, "x") && DeleteFileA(inside.c_str()) != FALSE, "error " + number(GetLastError()));

    char accounts[256] = {};
    const platform::FolderWriters writers = platform::folderWriters(handle, accounts, sizeof accounts);
    const char* said = writers == platform::FolderWriters::Others
                           ? "others may write it"
                           : writers == platform::FolderWriters::AdministratorsOnly ? "administrators only"
                                                                                     : "cannot tell";
    if (underWine) {
        judge("folderWriters cannot tell under Wine, which keeps no access lists",
              writers == platform::FolderWriters::CannotTell, std::string(said) + " " + accounts);
    } else {
        // A folder under the user's temporary folder is the user's own.
        judge("folderWriters names the accounts besides administrators that may write a user's folder",
              writers == platform::FolderWriters::Others && accounts[0] != '\0', std::string(said) + " " + accounts);
    }
    platform::releaseFolder(handle);
    const bool renamedAfter = MoveFileExA(held.c_str(), renamed.c_str(), 0) != FALSE;
    if (heldRenamed || removed || parentMoved) {
        cannotShow("a released folder can be renamed again", "it could be renamed while held too");
    } else {
        judge("a released folder can be renamed again", renamedAfter, "error " + number(GetLastError()));
    }
    RemoveDirectoryA(renamedAfter ? renamed.c_str() : held.c_str());
    RemoveDirectoryA(parent.c_str());
}

// A folder of its own under the temporary folder.
bool makeWorkFolder(std::string* folder) {
    char temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(sizeof temp, temp);
    if (length == 0 || length > MAX_PATH) return false;
    *folder = std::string(temp) + "platform_probe_" + number(GetCurrentProcessId()) + "\\";
    return CreateDirectoryA(folder->c_str(), nullptr) != FALSE;
}

}  // namespace

int main() {
    std::string folder;
    if (!makeWorkFolder(&folder)) {
        std::printf("cannot make a folder under the temporary folder\n");
        return 2;
    }
    checkCodePageWalk();
    checkTimesSurviveTheSwap(folder, runningUnderWine());
    checkFileFactsAndWriteProbe(folder);
    checkReplaceFile(folder, runningUnderWine());
    checkHeldFolder(folder, runningUnderWine());
    checkDllSearch();
    DeleteFileA((folder + "times.txt").c_str());
    RemoveDirectoryA(folder.c_str());
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

// Folders held open for a run, and who besides administrators may write one.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstring>

#include "platform/platform.h"

namespace {

// Folders open without FILE_FLAG_BACKUP_SEMANTICS do not open at all;
// FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, so that what is held and
// judged is the name the run walks through, never what it points at.
constexpr DWORD HOLD_FLAGS = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
// No FILE_SHARE_DELETE: while the handle is open, no one can open the folder
// to rename or remove it. Reads and writes inside it stay open to all, our
// own swaps included.
constexpr DWORD HOLD_SHARING = FILE_SHARE_READ | FILE_SHARE_WRITE;

HANDLE openHeld(const char* path, DWORD access) {
    return CreateFileA(path, access, HOLD_SHARING, nullptr, OPEN_EXISTING, HOLD_FLAGS, nullptr);
}

// Rights that let an account change what the folder holds or who may: add
// or remove files and folders, delete, take the folder over.
constexpr ACCESS_MASK WRITE_RIGHTS = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                     WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// Accounts that may write an installation folder as a matter of course.
constexpr const char* TRUSTED_SIDS[] = {
    "S-1-5-32-544",  // Administrators
    "S-1-5-18",      // SYSTEM
    "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",  // TrustedInstaller
    "S-1-3-0",       // CREATOR OWNER: stands for whoever creates an item, given on the item itself
};

bool trusted(const char* sid) {
    for (const char* known : TRUSTED_SIDS) {
        if (std::strcmp(sid, known) == 0) return true;
    }
    return false;
}

// Appends `sid` to the list in `accounts` unless it is there already; cut to `size`.
void addAccount(char* accounts, std::uint32_t size, const char* sid) {
    const std::size_t sidLength = std::strlen(sid);
    for (const char* at = std::strstr(accounts, sid); at != nullptr; at = std::strstr(at + 1, sid)) {
        const bool starts = at == accounts || at[-1] == ' ';
        if (starts && (at[sidLength] == '\0' || at[sidLength] == ',')) return;
    }
    std::size_t length = std::strlen(accounts);
    const char* parts[] = {length > 0 ? ", " : "", sid};
    for (const char* part : parts) {
        for (; *part != '\0' && length + 1 < size; ++part) accounts[length++] = *part;
    }
    accounts[length] = '\0';
}

// Wine keeps no access lists: it makes one up from the Unix owner and mode,
// which says nothing of who may write the folder on Windows.
bool underWine() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace

namespace platform {

FolderHandle holdFolder(const char* path, std::uint32_t* attributes) {
    *attributes = INVALID_ATTRIBUTES;
    // READ_CONTROL lets the run read the folder's access list through this
    // same handle; where it is refused, the folder is held all the same.
    HANDLE folder = openHeld(path, FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE);
    if (folder == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        folder = openHeld(path, FILE_READ_ATTRIBUTES | SYNCHRONIZE);
    }
    if (folder == INVALID_HANDLE_VALUE) return nullptr;
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileInformationByHandle(folder, &information) == FALSE) {
        CloseHandle(folder);
        return nullptr;
    }
    *attributes = information.dwFileAttributes;
    return folder;
}

void releaseFolder(FolderHandle folder) { CloseHandle(static_cast<HANDLE>(folder)); }

FolderWriters folderWriters(FolderHandle folder, char* accounts, std::uint32_t size) {
    if (size == 0) return FolderWriters::CannotTell;
    accounts[0] = '\0';
    if (underWine()) return FolderWriters::CannotTell;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(static_cast<HANDLE>(folder), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                        &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
        return FolderWriters::CannotTell;
    }
    // No access list at all lets everyone do anything.
    if (dacl == nullptr) addAccount(accounts, size, "S-1-1-0");
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (GetAce(dacl, i, &entry) == FALSE) continue;
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        // Inherit-only entries count too: they grant the same on the files
        // and folders inside, which are the product's.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        if ((allowed->Mask & WRITE_RIGHTS) == 0) continue;
        char* text = nullptr;
        if (ConvertSidToStringSidA(&allowed->SidStart, &text) == FALSE) continue;
        if (!trusted(text)) addAccount(accounts, size, text);
        LocalFree(text);
    }
    LocalFree(descriptor);
    return accounts[0] != '\0' ? FolderWriters::Others : FolderWriters::AdministratorsOnly;
}

}  // namespace platform

// The run log's own calls: the clock, the account, the administrators-only
// folder and the file appended to as the run goes.
#include <windows.h>
#include <sddl.h>

#include "platform/platform.h"
#include "platform/win32/owned_handle.h"

namespace {

// Full control for Administrators and SYSTEM on the folder and, inherited,
// on every file in it; protected, so nothing of %WINDIR%\Logs comes down.
constexpr char ADMINISTRATORS_AND_SYSTEM_TREE[] = "D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";

struct LocalMemory {
    ~LocalMemory() {
        if (memory != nullptr) LocalFree(memory);
    }
    void* memory = nullptr;
};

}  // namespace

namespace platform {

std::uint32_t tickMilliseconds() { return GetTickCount(); }

LocalTime localTime() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

std::uint32_t accountName(char* buffer, std::uint32_t size) {
    if (size == 0) return 0;
    buffer[0] = '\0';
    HANDLE raw = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw) == FALSE) return 0;
    const KernelHandle token(raw);
    union {
        TOKEN_USER user;
        BYTE bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    } information;
    DWORD length = 0;
    if (GetTokenInformation(token.get(), TokenUser, &information, sizeof information, &length) == FALSE) return 0;
    char name[256];
    char domain[256];
    DWORD nameSize = sizeof name;
    DWORD domainSize = sizeof domain;
    SID_NAME_USE use;
    if (LookupAccountSidA(nullptr, information.user.User.Sid, name, &nameSize, domain, &domainSize, &use) == FALSE) {
        return 0;
    }
    char both[sizeof domain + 1 + sizeof name];
    wsprintfA(both, "%s\\%s", domain, name);
    lstrcpynA(buffer, both, static_cast<int>(size));
    return static_cast<std::uint32_t>(lstrlenA(buffer));
}

std::uint32_t sessionId() {
    DWORD session = 0;
    return ProcessIdToSessionId(GetCurrentProcessId(), &session) != FALSE ? session : NO_SESSION;
}

FolderCreation createAdministratorsFolder(const char* path) {
    LocalMemory descriptor;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorA(ADMINISTRATORS_AND_SYSTEM_TREE, SDDL_REVISION_1,
                                                             &descriptor.memory, nullptr) == FALSE) {
        return FolderCreation::Failed;
    }
    SECURITY_ATTRIBUTES security = {sizeof security, descriptor.memory, FALSE};
    if (CreateDirectoryA(path, &security) != FALSE) return FolderCreation::Created;
    return GetLastError() == ERROR_ALREADY_EXISTS ? FolderCreation::Exists : FolderCreation::Failed;
}

bool fileSize(const char* path, std::uint64_t* size) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExA(path, GetFileExInfoStandard, &data) == FALSE) return false;
    *size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

LogHandle createLogFile(const char* path) {
    // CREATE_NEW with FILE_FLAG_OPEN_REPARSE_POINT: nothing planted at the
    // name is opened or followed.
    const HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    return file != INVALID_HANDLE_VALUE ? file : nullptr;
}

bool appendLog(LogHandle log, const char* text, std::uint32_t size) {
    DWORD written = 0;
    return WriteFile(static_cast<HANDLE>(log), text, size, &written, nullptr) != FALSE && written == size;
}

bool flushLog(LogHandle log) { return FlushFileBuffers(static_cast<HANDLE>(log)) != FALSE; }

void closeLog(LogHandle log) { CloseHandle(static_cast<HANDLE>(log)); }

}  // namespace platform

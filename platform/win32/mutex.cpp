#include <windows.h>

#include "platform/platform.h"

namespace {

// Creating a mutex that exists: CreateMutexA hands back the other copy's
// mutex with ERROR_ALREADY_EXISTS, or, when its DACL shuts us out (anyone
// may create a name first and refuse everyone), no handle and
// ERROR_ACCESS_DENIED. Both mean another copy, never a failure of ours.
platform::MutexResult takeMutex(SECURITY_ATTRIBUTES* security, const char* name) {
    HANDLE mutex = CreateMutexA(security, TRUE, name);
    if (mutex == nullptr) {
        return GetLastError() == ERROR_ACCESS_DENIED ? platform::MutexResult::HeldElsewhere
                                                     : platform::MutexResult::Failed;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        // Ownership was not granted, so the release fails harmlessly; the
        // handle itself must not keep the other copy's mutex alive.
        ReleaseMutex(mutex);
        CloseHandle(mutex);
        return platform::MutexResult::HeldElsewhere;
    }
    // Deliberately never closed: holding the handle is what keeps a second
    // copy out until this process ends, and Windows frees it then.
    return platform::MutexResult::Acquired;
}

// Full access for the Administrators group, nothing for anyone else.
constexpr char ADMINISTRATORS_ONLY[] = "D:P(A;;GA;;;BA)";
// The lock file: Administrators and SYSTEM, nothing for anyone else, so that
// no ordinary user can open it and hold it against us.
constexpr char ADMINISTRATORS_AND_SYSTEM_ONLY[] = "D:P(A;;GA;;;BA)(A;;GA;;;SY)";

// A function of a loaded system DLL, looked up by name; false when missing.
template <typename Function>
bool lookUp(HMODULE module, const char* name, Function& function) {
    const FARPROC found = GetProcAddress(module, name);
    static_assert(sizeof function == sizeof found, "function pointers of one size");
    CopyMemory(&function, &found, sizeof function);
    return found != nullptr;
}

// The descriptor of `sddl` (freed with LocalFree); nullptr when it cannot be
// made.
PSECURITY_DESCRIPTOR descriptorOf(const char* sddl) {
    BOOL(WINAPI * convert)(LPCSTR, DWORD, PSECURITY_DESCRIPTOR*, PULONG) = nullptr;
    const HMODULE advapi = GetModuleHandleA("advapi32.dll");
    if (advapi == nullptr || !lookUp(advapi, "ConvertStringSecurityDescriptorToSecurityDescriptorA", convert)) {
        return nullptr;
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    constexpr DWORD SDDL_REVISION = 1;
    if (convert(sddl, SDDL_REVISION, &descriptor, nullptr) == FALSE) return nullptr;
    return descriptor;
}

// The private-namespace calls, looked up: a system that lacks them (Wine
// lacks most of them) must still start the program.
struct NamespaceCalls {
    HANDLE(WINAPI* createBoundary)(LPCSTR, ULONG);
    BOOL(WINAPI* addSid)(HANDLE*, PSID);
    VOID(WINAPI* deleteBoundary)(HANDLE);
    HANDLE(WINAPI* createNamespace)(LPSECURITY_ATTRIBUTES, LPVOID, LPCSTR);
    HANDLE(WINAPI* openNamespace)(LPVOID, LPCSTR);
};

bool findNamespaceCalls(NamespaceCalls& calls) {
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    return kernel != nullptr && lookUp(kernel, "CreateBoundaryDescriptorA", calls.createBoundary) &&
           lookUp(kernel, "AddSIDToBoundaryDescriptor", calls.addSid) &&
           lookUp(kernel, "DeleteBoundaryDescriptor", calls.deleteBoundary) &&
           lookUp(kernel, "CreatePrivateNamespaceA", calls.createNamespace) &&
           lookUp(kernel, "OpenPrivateNamespaceA", calls.openNamespace);
}

// The boundary "only members of Administrators": whoever creates a namespace
// within it must be one, so no ordinary user can make the name first.
HANDLE administratorsBoundary(const NamespaceCalls& calls, const char* namespaceName) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof sid;
    if (CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &sidSize) == FALSE) return nullptr;
    HANDLE boundary = calls.createBoundary(namespaceName, 0);
    if (boundary == nullptr) return nullptr;
    if (calls.addSid(&boundary, sid) == FALSE) {
        calls.deleteBoundary(boundary);
        return nullptr;
    }
    return boundary;
}

enum class NamespaceResult { Opened, Refused, Unavailable };

// Creates the namespace, or opens the one another copy made. Its handle is
// kept for the life of the process, as the mutex in it is.
NamespaceResult enterNamespace(const char* namespaceName, SECURITY_ATTRIBUTES* security) {
    NamespaceCalls calls{};
    if (!findNamespaceCalls(calls)) return NamespaceResult::Unavailable;
    HANDLE boundary = administratorsBoundary(calls, namespaceName);
    if (boundary == nullptr) return NamespaceResult::Unavailable;
    HANDLE space = calls.createNamespace(security, boundary, namespaceName);
    DWORD error = space == nullptr ? GetLastError() : ERROR_SUCCESS;
    if (space == nullptr && error == ERROR_ALREADY_EXISTS) {
        space = calls.openNamespace(boundary, namespaceName);
        error = space == nullptr ? GetLastError() : ERROR_SUCCESS;
    }
    calls.deleteBoundary(boundary);
    if (space != nullptr) return NamespaceResult::Opened;
    // It exists and shuts us out: as good as another copy running.
    if (error == ERROR_ACCESS_DENIED || error == ERROR_ALREADY_EXISTS) return NamespaceResult::Refused;
    return NamespaceResult::Unavailable;
}

}  // namespace

namespace platform {

MutexResult acquireNamedMutex(const char* name) { return takeMutex(nullptr, name); }

MutexResult acquireAdministratorsMutex(const char* namespaceName, const char* name) {
    PSECURITY_DESCRIPTOR descriptor = descriptorOf(ADMINISTRATORS_ONLY);
    SECURITY_ATTRIBUTES security = {sizeof security, descriptor, FALSE};
    SECURITY_ATTRIBUTES* restricted = descriptor != nullptr ? &security : nullptr;
    MutexResult result = MutexResult::Unavailable;
    char qualified[MAX_PATH];
    switch (enterNamespace(namespaceName, restricted)) {
        case NamespaceResult::Opened:
            wsprintfA(qualified, "%s\\%s", namespaceName, name);
            result = takeMutex(restricted, qualified);
            break;
        case NamespaceResult::Refused: result = MutexResult::HeldElsewhere; break;
        case NamespaceResult::Unavailable: break;  // never a global name: anyone may create one first
    }
    if (descriptor != nullptr) LocalFree(descriptor);
    return result;
}

MutexResult lockAdministratorsFile(const char* fileName) {
    // The system's own Windows directory, the same for every session; only
    // Administrators, SYSTEM and TrustedInstaller may create files in it.
    char path[MAX_PATH];
    const UINT length = GetSystemWindowsDirectoryA(path, MAX_PATH);
    if (length == 0 || length + 1 + lstrlenA(fileName) >= MAX_PATH) return MutexResult::Failed;
    lstrcatA(path, "\\");
    lstrcatA(path, fileName);
    PSECURITY_DESCRIPTOR descriptor = descriptorOf(ADMINISTRATORS_AND_SYSTEM_ONLY);
    if (descriptor == nullptr) return MutexResult::Failed;
    SECURITY_ATTRIBUTES security = {sizeof security, descriptor, FALSE};
    // No sharing: while we hold it, any other open that reads, writes or
    // deletes fails with a sharing violation.
    const HANDLE file =
        CreateFileA(path, GENERIC_READ, 0, &security, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    LocalFree(descriptor);
    if (file == INVALID_HANDLE_VALUE) {
        return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ? MutexResult::HeldElsewhere
                                                                                : MutexResult::Failed;
    }
    // Deliberately never closed, as the mutexes: Windows closes it when this
    // process ends, however it ends.
    return MutexResult::Acquired;
}

}  // namespace platform

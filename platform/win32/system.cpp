#include <windows.h>

#include <cstring>

#include "platform/platform.h"
#include "platform/win32/owned_handle.h"

namespace platform {

void restrictDllSearch() {
    constexpr DWORD SEARCH_SYSTEM32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
    using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
    // Looked up: systems before Windows 8 without its update lack it.
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    const FARPROC found = kernel != nullptr ? GetProcAddress(kernel, "SetDefaultDllDirectories") : nullptr;
    if (found != nullptr) {
        SetDefaultDllDirectoriesFunction setDefault;
        static_assert(sizeof setDefault == sizeof found, "function pointers of one size");
        std::memcpy(&setDefault, &found, sizeof setDefault);
        if (setDefault(SEARCH_SYSTEM32) != FALSE) return;
    }
    // At least the current folder leaves the search.
    SetDllDirectoryA("");
}

std::uint32_t processId() { return GetCurrentProcessId(); }

bool processRuns(std::uint32_t id) {
    const KernelHandle process(OpenProcess(SYNCHRONIZE, FALSE, id));
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
    return WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

std::uint32_t moduleFileName(char* buffer, std::uint32_t size) {
    return GetModuleFileNameA(GetModuleHandleA(nullptr), buffer, size);
}

std::uint32_t windowsDirectory(char* buffer, std::uint32_t size) {
    return GetWindowsDirectoryA(buffer, size);
}

std::uint16_t userInterfaceLanguage() { return GetUserDefaultUILanguage(); }

std::uint32_t ansiCodePage() { return GetACP(); }

const char* nextChar(const char* text) { return CharNextA(text); }

void sleepMilliseconds(std::uint32_t milliseconds) { Sleep(milliseconds); }

}  // namespace platform

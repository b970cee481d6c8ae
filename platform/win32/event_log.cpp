#include <windows.h>

#include "platform/platform.h"

namespace {

constexpr char SOURCES_KEY[] = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\";
// eventcreate's own message file: its ids 1 to 1000 print their one string as it is.
constexpr char MESSAGE_FILE[] = "%SystemRoot%\\System32\\EventCreate.exe";
constexpr DWORD TYPES_SUPPORTED = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;

// Registers `source` as eventcreate does, once: a source someone registered
// already is left as it is.
void registerSource(const char* source) {
    char keyPath[MAX_PATH];
    if (lstrlenA(SOURCES_KEY) + lstrlenA(source) >= MAX_PATH) return;
    wsprintfA(keyPath, "%s%s", SOURCES_KEY, source);
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return;
    }
    if (RegQueryValueExA(key, "EventMessageFile", nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
        RegSetValueExA(key, "EventMessageFile", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(MESSAGE_FILE),
                       sizeof MESSAGE_FILE);
        RegSetValueExA(key, "TypesSupported", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&TYPES_SUPPORTED),
                       sizeof TYPES_SUPPORTED);
    }
    RegCloseKey(key);
}

WORD eventType(platform::EventKind kind) {
    switch (kind) {
        case platform::EventKind::Information: return EVENTLOG_INFORMATION_TYPE;
        case platform::EventKind::Warning: return EVENTLOG_WARNING_TYPE;
        case platform::EventKind::Error: return EVENTLOG_ERROR_TYPE;
    }
    return EVENTLOG_ERROR_TYPE;
}

}  // namespace

namespace platform {

void writeEvent(const char* source, EventKind kind, std::uint32_t id, const char* text) {
    registerSource(source);
    HANDLE log = RegisterEventSourceA(nullptr, source);
    if (log == nullptr) return;
    const char* strings[] = {text};
    ReportEventA(log, eventType(kind), 0, id, nullptr, 1, 0, strings, nullptr);
    DeregisterEventSource(log);
}

}  // namespace platform

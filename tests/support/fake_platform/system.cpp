// The process and its surroundings: module path, Windows directory,
// interface language, character walking, sleeps, other processes.
#include "tests/support/fake_platform/state.h"

#include <algorithm>

#include "package/windows_text_rules.h"

using namespace fake::internal;

namespace platform {

std::uint32_t moduleFileName(char* buffer, std::uint32_t size) {
    return windows_text::moduleFileNameResult(live().modulePath, buffer, size, japanese());
}

std::uint32_t windowsDirectory(char* buffer, std::uint32_t size) {
    return windows_text::windowsDirectoryResult(live().windowsDirectory, buffer, size);
}


std::uint16_t userInterfaceLanguage() { return live().uiLanguage; }

std::uint32_t ansiCodePage() {
    return live().ansiCodePage != 0 ? live().ansiCodePage : windows_text::codePageOfLanguage(live().uiLanguage);
}

const char* nextChar(const char* text) { return windows_text::nextCharacter(text, japanese()); }

void sleepMilliseconds(std::uint32_t milliseconds) {
    record(fake::CallKind::Sleep, "", milliseconds);
    live().tick += milliseconds;  // time passes while the run sleeps
    std::vector<Window>& windows = live().windows;
    for (Window& window : windows) {
        if (window.sleepsLeft > 0) --window.sleepsLeft;
    }
    windows.erase(std::remove_if(windows.begin(), windows.end(),
                                 [](const Window& window) { return window.sleepsLeft == 0; }),
                  windows.end());
}

void restrictDllSearch() { record(fake::CallKind::RestrictDllSearch, ""); }

std::uint32_t processId() { return live().processId; }

void stopPoint(const char* name, const char* renameFrom, const char* renameTo) {
    const auto callLock = lockCalls();
    if (live().stopPoints) live().stopPoints(name, renameFrom, renameTo);
}

bool processRuns(std::uint32_t id) { return id == live().processId || live().otherProcesses.count(id) != 0; }

}  // namespace platform

namespace fake {

void setModulePath(const std::string& path) { live().modulePath = path; }

void setWindowsDirectory(const std::string& path) { live().windowsDirectory = path; }

void setUiLanguage(std::uint16_t language) { live().uiLanguage = language; }

void setAnsiCodePage(std::uint32_t codePage) { live().ansiCodePage = codePage; }

void setProcessId(std::uint32_t id) { live().processId = id; }

void onStopPoint(std::function<void(const std::string& name, const char* renameFrom, const char* renameTo)> hook) {
    live().stopPoints = std::move(hook);
}

void setProcessRunning(std::uint32_t id, bool running) {
    if (running) {
        live().otherProcesses.insert(id);
    } else {
        live().otherProcesses.erase(id);
    }
}

}  // namespace fake

// Folders held for a run, with Windows' rule for a folder open without
// delete sharing: neither it nor a folder above it can be renamed or
// removed meanwhile. The double's platform calls never rename folders; the
// tests do, as "another user", through renameFolder and swapFolderForLink.
#include "tests/support/fake_platform/state.h"

#include <stdexcept>

using namespace fake::internal;

namespace {

// What a hold reports of what stands at `key`: a link is a junction (a
// folder and a reparse point), whatever it points at.
std::uint32_t heldAttributes(const std::string& key) {
    if (isLink(key)) {
        return platform::ATTRIBUTE_DIRECTORY | platform::ATTRIBUTE_REPARSE_POINT;
    }
    return reportedAttributes(key);
}

// A held folder at `key` or below it: renaming or removing `key` would move it.
bool holdsAtOrBelow(const std::string& key) {
    for (const auto& [handle, held] : live().heldFolders) {
        if (*held == key || isBelow(*held, key)) return true;
    }
    return false;
}

}  // namespace

namespace fake::internal {

void runHookBefore(fake::CallKind kind) {
    auto& hooks = live().hooksBefore;
    const auto found = hooks.find(kind);
    if (found == hooks.end()) return;
    const std::function<void()> hook = std::move(found->second);
    hooks.erase(found);
    hook();
}

}  // namespace fake::internal

namespace platform {

FolderHandle holdFolder(const char* path, std::uint32_t* attributes) {
    *attributes = INVALID_ATTRIBUTES;
    const std::optional<std::string> key = keyOf(path);
    if (!key) return nullptr;
    ++live().folderHolds[*key];
    if (ask(&fake::FaultLayer::folderHold, *key).fails) return nullptr;
    if (entryAt(*key) == nullptr) return nullptr;
    *attributes = heldAttributes(*key);
    auto held = std::make_unique<std::string>(*key);
    const void* handle = held.get();
    live().heldFolders.emplace(handle, std::move(held));
    return const_cast<void*>(handle);
}

void releaseFolder(FolderHandle folder) {
    if (live().heldFolders.erase(folder) == 0) throw std::logic_error("releaseFolder of a folder not held");
}

FolderWriters folderWriters(FolderHandle folder, char* accounts, std::uint32_t size) {
    const auto held = live().heldFolders.find(folder);
    if (held == live().heldFolders.end()) throw std::logic_error("folderWriters of a folder not held");
    if (size > 0) accounts[0] = '\0';
    const auto scripted = live().folderWriters.find(*held->second);
    if (scripted == live().folderWriters.end()) return FolderWriters::CannotTell;
    const std::string& text = scripted->second.second;
    if (size > 0) {
        const std::size_t length = std::min<std::size_t>(text.size(), size - 1);
        text.copy(accounts, length);
        accounts[length] = '\0';
    }
    return scripted->second.first;
}

}  // namespace platform

namespace fake {

bool renameFolder(const std::string& from, const std::string& to) {
    const std::string fromKey = requireKey(from);
    if (holdsAtOrBelow(fromKey)) return false;
    return moveEntry(fromKey, requireKey(to));
}

bool swapFolderForLink(const std::string& folder, const std::string& target) {
    if (!renameFolder(folder, folder + ".swapped")) return false;
    makeLink(folder, target);
    return true;
}

int heldFolderCount() { return static_cast<int>(live().heldFolders.size()); }

bool isHeld(const std::string& windowsFolder) {
    const std::string key = requireKey(windowsFolder);
    for (const auto& [handle, held] : live().heldFolders) {
        if (*held == key) return true;
    }
    return false;
}

int folderHolds(const std::string& windowsFolder) {
    const auto found = live().folderHolds.find(requireKey(windowsFolder));
    return found != live().folderHolds.end() ? found->second : 0;
}

void setFolderWriters(const std::string& windowsFolder, platform::FolderWriters writers, const std::string& accounts) {
    live().folderWriters[requireKey(windowsFolder)] = {writers, accounts};
}

void beforeFirst(CallKind kind, std::function<void()> hook) {
    if (kind != CallKind::FileMove && kind != CallKind::FileReplace) {
        throw std::invalid_argument("beforeFirst takes FileMove or FileReplace");
    }
    live().hooksBefore[kind] = std::move(hook);
}

}  // namespace fake

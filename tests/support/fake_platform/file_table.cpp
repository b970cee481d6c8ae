// What Linux does not keep the Windows way: attributes, the three file times
// and files held open, per host path.
#include "tests/support/fake_platform/state.h"

#include <stdexcept>

using namespace fake::internal;

namespace {

bool openHere(const std::string& key) {
    for (const auto& [handle, file] : live().openFiles) {
        if (file->key == key) return true;
    }
    return false;
}

// A host symbolic link stands for a junction or a Windows symbolic link:
// Windows reports it as a reparse point, whatever it points at.
std::uint32_t linkAttribute(const std::string& key) {
    std::error_code error;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(key, error)) ? platform::ATTRIBUTE_REPARSE_POINT
                                                                                     : 0;
}

std::uint64_t tick() { return live().clock += CLOCK_STEP; }

}  // namespace

namespace fake::internal {

// Every open is unshared: one handle anywhere keeps everyone else out.
bool inUse(const std::string& key) { return live().heldOpen.count(key) != 0 || openHere(key); }

bool readableAlongside(const std::string& key) {
    if (live().heldOpen.count(key) != 0) return false;
    for (const auto& [handle, file] : live().openFiles) {
        if (file->key == key && !file->sharesReads) return false;
    }
    return true;
}

std::uint32_t storedAttributes(const std::string& key) {
    const auto found = live().attributes.find(key);
    return found != live().attributes.end() ? found->second : platform::ATTRIBUTE_ARCHIVE;
}

bool hasAttribute(const std::string& key, std::uint32_t attribute) {
    return (storedAttributes(key) & attribute) != 0;
}

std::uint32_t reportedAttributes(const std::string& key) {
    if (isDirectory(key)) {
        const auto found = live().attributes.find(key);
        return platform::ATTRIBUTE_DIRECTORY | linkAttribute(key) | (found != live().attributes.end() ? found->second : 0);
    }
    if (!isFile(key)) return platform::INVALID_ATTRIBUTES;
    const std::uint32_t stored = storedAttributes(key) | linkAttribute(key);
    return stored != 0 ? stored : platform::ATTRIBUTE_NORMAL;
}

// NORMAL means "none of the others"; DIRECTORY cannot be set.
void storeAttributes(const std::string& key, std::uint32_t attributes) {
    live().attributes[key] = attributes & ~(platform::ATTRIBUTE_NORMAL | platform::ATTRIBUTE_DIRECTORY);
}

platform::FileTimes storedTimes(const std::string& key) {
    const auto found = live().times.find(key);
    return found != live().times.end() ? found->second : DEFAULT_TIMES;
}

void forgetFile(const std::string& key) {
    live().attributes.erase(key);
    live().times.erase(key);
}

void stampCreated(const std::string& key) {
    forgetFile(key);
    const std::uint64_t now = tick();
    live().times[key] = {now, now, now};
}

void stampWritten(const std::string& key) {
    platform::FileTimes times = storedTimes(key);
    times.lastAccess = times.lastWrite = tick();
    live().times[key] = times;
}

}  // namespace fake::internal

namespace fake {

void setAttributes(const std::string& windowsPath, std::uint32_t attributes) {
    const std::string key = requireKey(windowsPath);
    if (reportedAttributes(key) == platform::INVALID_ATTRIBUTES) {
        throw std::runtime_error("no such file or folder: " + windowsPath);
    }
    storeAttributes(key, attributes);
}

std::uint32_t attributes(const std::string& windowsPath) { return reportedAttributes(requireKey(windowsPath)); }

void setTimes(const std::string& windowsPath, const platform::FileTimes& times) {
    const std::string key = requireKey(windowsPath);
    if (!isFile(key)) throw std::runtime_error("no such file: " + windowsPath);
    live().times[key] = times;
}

platform::FileTimes times(const std::string& windowsPath) {
    const std::string key = requireKey(windowsPath);
    if (!isFile(key)) throw std::runtime_error("no such file: " + windowsPath);
    return storedTimes(key);
}

void holdOpen(const std::string& windowsPath) { live().heldOpen.insert(requireKey(windowsPath)); }

void letGo(const std::string& windowsPath) { live().heldOpen.erase(requireKey(windowsPath)); }

}  // namespace fake

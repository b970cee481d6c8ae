// Attributes, the three file times and files held open: what a node keeps,
// read and stamped with Windows' rules, and the sharing of opens. A link
// keeps its own attributes and times; its content is what it points at.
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

// A link is a reparse point, whatever it points at.
std::uint32_t linkAttribute(const std::string& key) { return isLink(key) ? platform::ATTRIBUTE_REPARSE_POINT : 0; }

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
    const Node* node = entryAt(key);
    return node != nullptr ? node->data->attributes : platform::ATTRIBUTE_ARCHIVE;
}

bool hasAttribute(const std::string& key, std::uint32_t attribute) {
    return (storedAttributes(key) & attribute) != 0;
}

std::uint32_t reportedAttributes(const std::string& key) {
    if (isDirectory(key)) return platform::ATTRIBUTE_DIRECTORY | linkAttribute(key) | storedAttributes(key);
    if (!isFile(key)) return platform::INVALID_ATTRIBUTES;
    const std::uint32_t stored = storedAttributes(key) | linkAttribute(key);
    return stored != 0 ? stored : platform::ATTRIBUTE_NORMAL;
}

// NORMAL means "none of the others"; DIRECTORY cannot be set.
void storeAttributes(const std::string& key, std::uint32_t attributes) {
    Node* node = entryAt(key);
    const std::uint32_t notStored = platform::ATTRIBUTE_NORMAL | platform::ATTRIBUTE_DIRECTORY;
    if (node != nullptr) node->data->attributes = attributes & ~notStored;
}

platform::FileTimes storedTimes(const std::string& key) {
    const Node* node = entryAt(key);
    return node != nullptr ? node->data->times : DEFAULT_TIMES;
}

void storeTimes(const std::string& key, const platform::FileTimes& times) {
    Node* node = entryAt(key);
    if (node != nullptr) node->data->times = times;
}

void stampCreated(const std::string& key) {
    storeAttributes(key, platform::ATTRIBUTE_ARCHIVE);
    const std::uint64_t now = tick();
    storeTimes(key, {now, now, now});
}

void stampWritten(const std::string& key) {
    platform::FileTimes times = storedTimes(key);
    times.lastAccess = times.lastWrite = tick();
    storeTimes(key, times);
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
    storeTimes(key, times);
}

platform::FileTimes times(const std::string& windowsPath) {
    const std::string key = requireKey(windowsPath);
    if (!isFile(key)) throw std::runtime_error("no such file: " + windowsPath);
    return storedTimes(key);
}

void holdOpen(const std::string& windowsPath) { live().heldOpen.insert(requireKey(windowsPath)); }

void letGo(const std::string& windowsPath) { live().heldOpen.erase(requireKey(windowsPath)); }

}  // namespace fake

// The machine's files as a test (or "another user") handles them: past every
// fault layer, hold and handle, changing nothing that a run records.
#include "tests/support/fake_platform/state.h"

#include <stdexcept>

using namespace fake::internal;

namespace {

void namesBelowInto(const std::string& key, std::vector<std::string>* names) {
    for (const std::string& name : namesIn(key)) {
        names->push_back(name);
        const std::string child = key + "\\" + name;
        if (!isLink(child) && isDirectory(child)) namesBelowInto(child, names);
    }
}

}  // namespace

namespace fake {

void writeFile(const std::string& windowsPath, const std::string& bytes) {
    const std::string key = requireKey(windowsPath);
    if (!folderExists(key)) makeFolders(parentKey(key));
    if (writeWhole(key, bytes) == nullptr) throw std::runtime_error("cannot write " + windowsPath);
}

std::string readFile(const std::string& windowsPath) {
    const std::string key = requireKey(windowsPath);
    if (!isFile(key)) throw std::runtime_error("no such file: " + windowsPath);
    return readWhole(key);
}

bool exists(const std::string& windowsPath) { return nodeAt(requireKey(windowsPath)) != nullptr; }

void makeDirectory(const std::string& windowsPath) {
    if (!makeFolders(requireKey(windowsPath))) throw std::runtime_error("a file stands in the way of " + windowsPath);
}

bool isFolder(const std::string& windowsPath) { return isDirectory(requireKey(windowsPath)); }

bool isLink(const std::string& windowsPath) { return internal::isLink(requireKey(windowsPath)); }

void makeLink(const std::string& windowsPath, const std::string& target) {
    Node link{NodeKind::Link};
    link.target = requireKey(target);
    if (!isFile(link.target)) link.data->attributes = 0;
    if (!makeNode(requireKey(windowsPath), std::move(link))) {
        throw std::runtime_error("cannot make a link at " + windowsPath);
    }
}

void removeFile(const std::string& windowsPath) { removeEntry(requireKey(windowsPath), false); }

void removeTree(const std::string& windowsPath) { removeEntry(requireKey(windowsPath), true); }

void copyTree(const std::string& from, const std::string& to) {
    const std::string source = realKey(requireKey(from), true);
    const std::string destination = requireKey(to);
    makeFolders(destination);
    for (const std::string& name : namesIn(source)) {
        const std::string child = source + "\\" + name;
        if (isDirectory(child) && !internal::isLink(child)) {
            copyTree(child, destination + "\\" + name);
        } else if (isFile(child)) {
            writeFile(destination + "\\" + name, readWhole(child));
        }
    }
}

std::vector<std::string> listFolder(const std::string& windowsFolder) { return namesIn(requireKey(windowsFolder)); }

std::vector<std::string> namesBelow(const std::string& windowsFolder) {
    std::vector<std::string> names;
    namesBelowInto(requireKey(windowsFolder), &names);
    return names;
}

}  // namespace fake

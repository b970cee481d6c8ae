// The machine's file system, held in memory: a node for every file, folder
// and link, by key. Links are followed on the way to a name, as the system
// follows junctions and symbolic links; what stands at a name itself is
// renamed or removed without following it.
#include "tests/support/fake_platform/state.h"

#include <utility>

using namespace fake::internal;

namespace {

// Links that point round in a circle end somewhere, as the system's limit ends them.
constexpr int MAX_LINK_HOPS = 32;

std::string realKeyFrom(const std::string& key, bool followLast, int hops);

// A link at `real` is followed to what it points at.
std::string followed(const std::string& real, int hops) {
    const auto found = live().nodes.find(real);
    if (found == live().nodes.end() || found->second.kind != NodeKind::Link || hops >= MAX_LINK_HOPS) return real;
    return realKeyFrom(found->second.target, true, hops + 1);
}

std::string realKeyFrom(const std::string& key, bool followLast, int hops) {
    const std::vector<std::string> parts = partsOf(key);
    if (parts.empty()) return key;
    std::string real = parts.front() + ":";
    for (std::size_t i = 1; i < parts.size(); ++i) {
        real += "\\" + parts[i];
        if (i + 1 < parts.size() || followLast) real = followed(real, hops);
    }
    return real;
}

// The keys at or below `real`, the folder's own first.
std::vector<std::string> subtree(const std::string& real) {
    std::vector<std::string> keys;
    Nodes& nodes = live().nodes;
    if (nodes.count(real) == 0) return keys;
    keys.push_back(real);
    const std::string prefix = real + "\\";
    for (auto at = nodes.lower_bound(prefix); at != nodes.end() && at->first.compare(0, prefix.size(), prefix) == 0; ++at) {
        if (isBelow(at->first, real)) keys.push_back(at->first);
    }
    return keys;
}

bool emptyFolder(const std::string& real) { return subtree(real).size() == 1; }

}  // namespace

namespace fake::internal {

std::string realKey(const std::string& key, bool followLast) { return realKeyFrom(key, followLast, 0); }

Node* entryAt(const std::string& key) {
    const auto found = live().nodes.find(realKey(key, false));
    return found != live().nodes.end() ? &found->second : nullptr;
}

Node* nodeAt(const std::string& key) {
    const auto found = live().nodes.find(realKey(key, true));
    return found != live().nodes.end() ? &found->second : nullptr;
}

bool isFile(const std::string& key) {
    const Node* node = nodeAt(key);
    return node != nullptr && node->kind == NodeKind::File;
}

bool isDirectory(const std::string& key) {
    const Node* node = nodeAt(key);
    return node != nullptr && node->kind == NodeKind::Folder;
}

bool isLink(const std::string& key) {
    const Node* node = entryAt(key);
    return node != nullptr && node->kind == NodeKind::Link;
}

bool folderExists(const std::string& key) {
    const std::string parent = parentKey(key);
    return !parent.empty() && isDirectory(parent);
}

std::string readWhole(const std::string& key) {
    const Node* node = nodeAt(key);
    return node != nullptr && node->kind == NodeKind::File ? node->data->bytes : std::string();
}

NodeData* writeWhole(const std::string& key, const std::string& bytes) {
    Node* node = nodeAt(key);
    if (node == nullptr) {
        const std::string real = realKey(key, true);
        if (!makeNode(real, Node{NodeKind::File})) return nullptr;
        node = &live().nodes.at(real);
    }
    if (node->kind != NodeKind::File) return nullptr;
    node->data->bytes = bytes;
    return node->data.get();
}

bool makeNode(const std::string& key, Node node) {
    const std::string real = realKey(key, false);
    if (live().nodes.count(real) != 0 || !folderExists(real)) return false;
    if (node.kind == NodeKind::Folder) node.data->attributes = 0;
    live().nodes.emplace(real, std::move(node));
    return true;
}

bool makeFolders(const std::string& key) {
    const std::vector<std::string> parts = partsOf(key);
    if (parts.empty()) return false;
    std::string at = parts.front() + ":";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) at += "\\" + parts[i];
        at = realKey(at, true);
        if (live().nodes.count(at) == 0) {
            Node folder{NodeKind::Folder};
            folder.data->attributes = 0;
            live().nodes.emplace(at, std::move(folder));
        }
        if (live().nodes.at(at).kind != NodeKind::Folder) return false;
    }
    return true;
}

bool removeEntry(const std::string& key, bool withContent) {
    const std::string real = realKey(key, false);
    const std::vector<std::string> keys = subtree(real);
    if (keys.empty() || (keys.size() > 1 && !withContent)) return false;
    for (const std::string& gone : keys) live().nodes.erase(gone);
    return true;
}

bool moveEntry(const std::string& from, const std::string& to) {
    const std::string source = realKey(from, false);
    const std::string destination = realKey(to, false);
    if (source == destination) return live().nodes.count(source) != 0;
    if (isBelow(destination, source) || !folderExists(destination)) return false;
    const std::vector<std::string> keys = subtree(source);
    if (keys.empty()) return false;
    const auto there = live().nodes.find(destination);
    if (there != live().nodes.end()) {
        // A folder gives way only to a folder, and only when it is empty;
        // a file or link only to what is no folder.
        const bool folderThere = there->second.kind == NodeKind::Folder;
        if (folderThere != (live().nodes.at(source).kind == NodeKind::Folder)) return false;
        if (folderThere && !emptyFolder(destination)) return false;
        live().nodes.erase(there);
    }
    for (const std::string& key : keys) {
        auto node = live().nodes.extract(key);
        node.key() = destination + key.substr(source.size());
        live().nodes.insert(std::move(node));
    }
    return true;
}

std::vector<std::string> namesIn(const std::string& key) {
    std::vector<std::string> names;
    const std::string real = realKey(key, true);
    const auto folder = live().nodes.find(real);
    if (folder == live().nodes.end() || folder->second.kind != NodeKind::Folder) return names;
    const std::size_t depth = partsOf(real).size() + 1;
    for (const std::string& below : subtree(real)) {
        const std::vector<std::string> parts = partsOf(below);
        if (parts.size() == depth) names.push_back(parts.back());
    }
    return names;  // in key order: sorted
}

}  // namespace fake::internal

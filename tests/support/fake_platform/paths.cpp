// Windows paths mapped onto the machine's keys: "c:/dir/F" is "C:\dir\f"
// when a file "f" stands in "C:\dir", found whatever the case of its names.
#include "tests/support/fake_platform/state.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

using namespace fake::internal;

namespace {

// The folders and file below the drive, "." and ".." resolved as Windows
// does; nullopt for a path that names no drive the double knows. A path
// rooted without a drive ("\dir\f") is on the current drive, C:.
std::optional<std::vector<std::string>> windowsPathParts(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    const auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
    if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
        if (path.size() > 2 && !isSeparator(path[2])) return std::nullopt;  // relative to a drive's folder
        parts.push_back(std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])))));
        at = 2;
    } else if (!path.empty() && isSeparator(path[0]) && (path.size() < 2 || !isSeparator(path[1]))) {
        parts.push_back("C");
    } else {
        return std::nullopt;  // relative, UNC or empty: the double has no current folder
    }

    std::string part;
    const auto endPart = [&] {
        if (part == "..") {
            if (parts.size() > 1) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    };
    while (at < path.size()) {
        const std::size_t length = characterLength(path, at);
        if (length == 1 && isSeparator(path[at])) {
            endPart();
        } else {
            part.append(path, at, length);
        }
        at += length;
    }
    endPart();
    return parts;
}

}  // namespace

namespace fake::internal {

std::optional<std::string> keyOf(const std::string& windowsPath) {
    const std::optional<std::vector<std::string>> parts = windowsPathParts(windowsPath);
    if (!parts) return std::nullopt;
    std::string key = parts->front() + ":";
    std::string real = key;  // where the key has reached, links followed
    for (std::size_t i = 1; i < parts->size(); ++i) {
        std::string name = (*parts)[i];
        if (live().nodes.count(real + "\\" + name) == 0) {
            for (const std::string& existing : namesIn(real)) {
                if (sameName(existing, name)) {
                    name = existing;
                    break;
                }
            }
        }
        key += "\\" + name;
        real = realKey(real + "\\" + name, true);
    }
    return key;
}

std::optional<std::string> keyOf(const char* windowsPath) {
    if (windowsPath == nullptr) return std::nullopt;
    return keyOf(std::string(windowsPath));
}

std::string requireKey(const std::string& windowsPath) {
    const std::optional<std::string> key = keyOf(windowsPath);
    if (!key) throw std::invalid_argument("not a full Windows path: " + windowsPath);
    return *key;
}

std::vector<std::string> partsOf(const std::string& key) {
    std::optional<std::vector<std::string>> parts = windowsPathParts(key);
    return parts ? std::move(*parts) : std::vector<std::string>{};
}

std::string parentKey(const std::string& key) {
    const std::vector<std::string> parts = partsOf(key);
    if (parts.size() < 2) return "";
    std::string parent = parts.front() + ":";
    for (std::size_t i = 1; i + 1 < parts.size(); ++i) parent += "\\" + parts[i];
    return parent;
}

bool isBelow(const std::string& key, const std::string& folder) {
    const std::vector<std::string> keyParts = partsOf(key);
    const std::vector<std::string> folderParts = partsOf(folder);
    return keyParts.size() > folderParts.size() &&
           std::equal(folderParts.begin(), folderParts.end(), keyParts.begin());
}

}  // namespace fake::internal

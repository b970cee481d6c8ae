// Windows paths mapped onto the test's temporary folder: "C:\dir\f" lives at
// <root>/C/dir/f, found whatever the case of its names.
#include "tests/support/fake_platform/state.h"

#include <cctype>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;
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

// Host path of a Windows path: existing files and folders are found whatever
// the case of their names, as on Windows; new names keep the case given.
std::optional<std::string> keyOf(const std::string& windowsPath) {
    const std::optional<std::vector<std::string>> parts = windowsPathParts(windowsPath);
    if (!parts) return std::nullopt;
    fs::path host = live().root / parts->front();
    for (std::size_t i = 1; i < parts->size(); ++i) {
        const std::string& part = (*parts)[i];
        fs::path next = host / part;
        std::error_code error;
        if (!fs::exists(fs::symlink_status(next, error)) && fs::is_directory(host, error)) {
            for (const fs::directory_entry& entry : fs::directory_iterator(host, error)) {
                if (sameName(entry.path().filename().string(), part)) {
                    next = entry.path();
                    break;
                }
            }
        }
        host = next;
    }
    return host.string();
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

bool isFile(const std::string& key) {
    std::error_code error;
    return fs::is_regular_file(key, error);
}

bool isDirectory(const std::string& key) {
    std::error_code error;
    return fs::is_directory(key, error);
}

bool folderExists(const std::string& key) { return isDirectory(fs::path(key).parent_path().string()); }

std::string readWhole(const std::string& key) {
    std::ifstream in(key, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeWhole(const std::string& key, const std::string& bytes) {
    std::ofstream out(key, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

}  // namespace fake::internal

namespace fake {

std::filesystem::path hostPath(const std::string& windowsPath) { return requireKey(windowsPath); }

void writeFile(const std::string& windowsPath, const std::string& bytes) {
    const std::string key = requireKey(windowsPath);
    fs::create_directories(fs::path(key).parent_path());
    const bool existed = isFile(key);
    if (!writeWhole(key, bytes)) throw std::runtime_error("cannot write " + windowsPath);
    if (!existed) forgetFile(key);
}

std::string readFile(const std::string& windowsPath) {
    const std::string key = requireKey(windowsPath);
    if (!isFile(key)) throw std::runtime_error("no such file: " + windowsPath);
    return readWhole(key);
}

bool exists(const std::string& windowsPath) {
    std::error_code error;
    return fs::exists(requireKey(windowsPath), error);
}

void makeDirectory(const std::string& windowsPath) { fs::create_directories(requireKey(windowsPath)); }

}  // namespace fake

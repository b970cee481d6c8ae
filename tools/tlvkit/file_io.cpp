#include "tools/tlvkit/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/scope_exit.h"

namespace fs = std::filesystem;

namespace tlvkit {

fs::path pathOf(const std::string& utf8) { return fs::u8path(utf8); }

fs::path manifestPathOf(const std::string& utf8) {
    std::string text = utf8;
    std::replace(text.begin(), text.end(), '\\', '/');
    return fs::u8path(text);
}

std::string textOf(const fs::path& path) { return path.u8string(); }

std::optional<std::string> readFileBytes(const fs::path& path, std::string* problem) {
    std::string ignored;
    std::string& why = problem != nullptr ? *problem : ignored;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) {
        why = "it does not exist";
        return std::nullopt;
    }
    if (fs::is_directory(status)) {
        why = "it is a folder";
        return std::nullopt;
    }
    if (!fs::is_regular_file(status)) {
        why = "it is not a plain file";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        why = "a read failed";
        return std::nullopt;
    }
    return bytes;
}

bool startsWithBytes(const fs::path& path, const std::string& start, std::string* problem) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        readFileBytes(path, problem);
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::string head(start.size(), '\0');
    if (!in.read(head.data(), static_cast<std::streamsize>(head.size()))) {
        if (!in.eof()) *problem = std::strerror(errno);
        return false;
    }
    return head == start;
}

void writeFileBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + textOf(path));
}

void replaceFileBytes(const fs::path& path, const std::string& bytes) {
    fs::path temporary = path;
    temporary += ".tlvkit-new";
    // Removed on every way out, a failed write included, unless renamed in.
    platform::ScopeExit removeTemporary([&temporary] {
        std::error_code ignored;
        fs::remove(temporary, ignored);
    });
    writeFileBytes(temporary, bytes);
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) throw std::runtime_error("cannot replace " + textOf(path));
    removeTemporary.dismiss();
}

}  // namespace tlvkit

// Whole files, by UTF-8 host path.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tlvkit {

std::filesystem::path pathOf(const std::string& utf8);

// A path of this host that a manifest gives (a SOURCE, the applier): '/' and
// '\' both separate folders, on every host, so that one manifest builds the
// same package with tlvkit on Linux and with tlvkit.exe (a POSIX file name
// holding a backslash cannot be named there, as on Windows).
std::filesystem::path manifestPathOf(const std::string& utf8);
std::string textOf(const std::filesystem::path& path);  // UTF-8

// Nothing when the file cannot be read, and then why in `problem` (a phrase:
// "it does not exist", "Permission denied", ...).
std::optional<std::string> readFileBytes(const std::filesystem::path& path, std::string* problem = nullptr);
// Whether the file begins with `start`; when it cannot be read, false and
// why in `problem` (left empty when it is only shorter or different).
bool startsWithBytes(const std::filesystem::path& path, const std::string& start, std::string* problem);
// Writes through a temporary file beside it, renamed into place, so that a
// failed write leaves the former file; throws std::runtime_error on failure.
void replaceFileBytes(const std::filesystem::path& path, const std::string& bytes);
// Writes a new file; throws std::runtime_error on failure.
void writeFileBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace tlvkit

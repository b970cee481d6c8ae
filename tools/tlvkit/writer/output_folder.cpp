#include "tools/tlvkit/writer/output_folder.h"

#include "package/seal/seal_record.h"

#include "tools/tlvkit/file_io.h"
#include "tools/tlvkit/manifest/key_rules.h"
#include "tools/tlvkit/writer/package_writer.h"

namespace fs = std::filesystem;

namespace tlvkit {

namespace {

// Inside or the same: "a/b" holds "a/b/c" and "a/b", not "a/bc".
bool holds(const fs::path& folder, const fs::path& path) {
    auto part = path.begin();
    for (const fs::path& name : folder) {
        if (name.empty()) continue;
        if (part == path.end() || *part != name) return false;
        ++part;
    }
    return true;
}

fs::path resolved(const fs::path& path) {
    std::error_code error;
    const fs::path real = fs::weakly_canonical(path, error);
    return error ? fs::absolute(path).lexically_normal() : real;
}

bool isPackageEntry(const fs::path& name) {
    for (const char* own : {DESCRIPTION_FILE_NAME, APPLIER_FILE_NAME, SEAL_RECORD_FILE_NAME, "SET"}) {
        if (sameName(textOf(name), own)) return true;
    }
    return false;
}

}  // namespace

fs::path normalOutputFolder(const std::string& typed) {
    std::string text = typed;
    for (char& character : text) {
        if (character == '\\') character = '/';
    }
    fs::path path = fs::absolute(pathOf(text)).lexically_normal();
    while (path.has_relative_path() && path.filename().empty()) path = path.parent_path();
    return path;
}

std::string outputFolderProblem(const fs::path& outDir, bool replace, const std::vector<fs::path>& authorFiles) {
    const std::string shown = textOf(outDir);
    if (!outDir.has_relative_path()) return shown + " is a file system's root: give a folder of its own";
    const fs::path real = resolved(outDir);
    for (const fs::path& file : authorFiles) {
        if (holds(real, resolved(file))) {
            return shown + " holds " + textOf(file) + ", which build reads: give the package a folder of its own";
        }
    }
    std::error_code error;
    const fs::path aside = setAsideFolder(outDir);
    if (fs::exists(aside, error) && !fs::exists(outDir, error)) {
        return "an interrupted build left the former package at " + textOf(aside) + " and none at " + shown +
               ": move it back to " + shown + " or remove it, then build again";
    }
    if (!fs::exists(outDir, error)) return "";
    if (!fs::is_directory(outDir, error)) return shown + " exists and is not a folder";
    if (fs::is_empty(outDir, error)) return "";
    if (!replace) return shown + " is not empty: give --replace to replace the package in it";
    if (!fs::exists(outDir / DESCRIPTION_FILE_NAME, error)) {
        return shown + " holds no " + DESCRIPTION_FILE_NAME + ": --replace replaces only a package folder";
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(outDir, error)) {
        if (!isPackageEntry(entry.path().filename())) {
            return shown + " holds " + textOf(entry.path().filename()) + ", which is not part of a package (" +
                   DESCRIPTION_FILE_NAME + ", " + APPLIER_FILE_NAME + ", " + SEAL_RECORD_FILE_NAME +
                   ", SET): move it out first";
        }
    }
    if (error) return "cannot list " + shown + ": " + error.message();
    return "";
}

}  // namespace tlvkit

#include "tools/tlvkit/seal_check.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <set>

#include "platform/host/code_page.h"
#include "seal/file_digest.h"
#include "seal/executable_file_seal.h"
#include "seal/seal_record.h"
#include "tools/tlvkit/file_io.h"
#include "tools/tlvkit/key_rules.h"
#include "tools/tlvkit/seal_writer.h"

namespace fs = std::filesystem;

namespace tlvkit {

namespace {

// A record name ("SET\x86\bin\a.dll", code page 932) as a path below `folder`.
std::optional<fs::path> hostPathOf(const fs::path& folder, const std::string& name) {
    std::string utf8;
    if (!host::utf8FromCp932(name, &utf8)) return std::nullopt;
    fs::path path = folder;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t separator = utf8.find('\\', begin);
        const std::string part = utf8.substr(begin, separator == std::string::npos ? std::string::npos : separator - begin);
        if (part.empty() || part == "." || part == "..") return std::nullopt;
        path /= pathOf(part);
        if (separator == std::string::npos) return path;
        begin = separator + 1;
    }
}

// Record names of every file under SET, as build names them.
std::vector<std::string> filesUnderSet(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    const fs::path set = folder / "SET";
    if (!fs::is_directory(set, error)) return names;
    for (fs::recursive_directory_iterator item(set, error), end; !error && item != end; item.increment(error)) {
        if (!item->is_regular_file(error) && !item->is_symlink(error)) continue;
        std::string name = "SET";
        for (const fs::path& part : fs::relative(item->path(), set)) name += "\\" + textOf(part);
        std::string cp932;
        names.push_back(host::cp932FromUtf8(name, &cp932) ? cp932 : name);
    }
    return names;
}

}  // namespace

fs::path packageFolderOf(const fs::path& package) {
    std::error_code error;
    return fs::is_directory(package, error) ? package : fs::absolute(package).parent_path();
}

SealVerdict verifySeal(const fs::path& folder) {
    SealVerdict verdict;
    const std::optional<std::string> executable = readFileBytes(folder / APPLIER_FILE_NAME);
    if (!executable) return verdict;
    unsigned char expected[platform::SHA256_SIZE];
    const platform::ExecutableSeal carried = executableFileSeal(*executable, expected);
    verdict.signedUnsealed = carried == platform::ExecutableSeal::SignedUnsealed;
    verdict.sealed = carried == platform::ExecutableSeal::Sealed;
    if (!verdict.sealed) return verdict;

    const std::optional<std::string> record = readFileBytes(folder / SEAL_RECORD_FILE_NAME);
    unsigned char actual[platform::SHA256_SIZE];
    std::vector<SealEntry> entries;
    if (!record || !digestOfBytes(record->data(), record->size(), actual) || !sameDigest(actual, expected) ||
        !parseSealRecord(*record, &entries)) {
        verdict.recordBroken = true;
        verdict.differences.push_back(SEAL_RECORD_FILE_NAME);
        return verdict;
    }
    verdict.files = entries.size();
    for (const SealEntry& entry : entries) {
        const std::optional<fs::path> path = hostPathOf(folder, entry.name);
        const std::optional<FileDigest> read = path ? digestOfHostFile(*path) : std::nullopt;
        std::error_code error;
        if (!read || read->size != entry.size || !sameDigest(read->digest, entry.digest)) {
            verdict.differences.push_back(entry.name);
            if (!path || !fs::exists(*path, error)) verdict.missing.push_back(entry.name);
        }
    }
    for (const std::string& name : filesUnderSet(folder)) {
        if (findSealEntry(entries, name.c_str()) == nullptr) verdict.differences.push_back(name);
    }
    return verdict;
}

}  // namespace tlvkit

namespace tlvkit {

std::string brokenBeforeLoading(const SealVerdict& verdict) {
    for (const std::string& name : verdict.differences) {
        if (name == SEAL_RECORD_FILE_NAME || name == DESCRIPTION_FILE_NAME) return name;
    }
    return "";
}

std::string brokenAtFiles(const SealVerdict& verdict, const PatchContext& context,
                          const std::vector<FileVerdict>& files) {
    if (!verdict.sealed) return "";
    for (const FileVerdict& file : files) {
        if (!file.problem.empty() && file.refusedBeforeCopying) return "";
    }
    std::vector<SealEntry> differing;
    for (const std::string& name : verdict.differences) {
        if (std::find(verdict.missing.begin(), verdict.missing.end(), name) != verdict.missing.end()) continue;
        SealEntry entry;
        entry.name = name;
        differing.push_back(entry);
    }
    for (std::size_t i = 0; i < context.files.size(); ++i) {
        const std::string name = std::string("SET\\") + context.platform + "\\" + context.files[i].sourceName;
        // An entry is copied before its source is compared with the seal.
        if (i < files.size() && !files[i].problem.empty()) return "";
        if (findSealEntry(differing, name.c_str()) != nullptr) return name;
    }
    return "";
}

}  // namespace tlvkit

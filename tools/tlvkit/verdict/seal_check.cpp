#include "tools/tlvkit/verdict/seal_check.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <set>

#include "tools/tlvkit/host/code_page.h"
#include "tools/tlvkit/host/file_attributes.h"
#include "package/seal/file_digest.h"
#include "package/seal/executable_file_seal.h"
#include "package/seal/seal_record.h"
#include "tools/tlvkit/file_io.h"
#include "tools/tlvkit/manifest/key_rules.h"
#include "tools/tlvkit/writer/seal_writer.h"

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

// A folder between `folder` and `path` (below `folder`), or `path` itself, is a link.
bool throughLink(const fs::path& folder, const fs::path& path) {
    fs::path walked = folder;
    for (const fs::path& part : path.lexically_relative(folder)) {
        walked /= part;
        if (host::isLink(walked)) return true;
    }
    return false;
}

// A file under SET reached through a link below the package folder, or a link itself.
bool linkedSource(const fs::path& folder, const std::string& name, const fs::path& path) {
    return name.rfind("SET\\", 0) == 0 && throughLink(folder, path);
}

// Another process holds the file so that the applier's open, which lets
// others only read, fails with a sharing or lock violation. Only Windows
// tells; elsewhere no process can hold a file so.
bool heldElsewhere(const fs::path& path) {
#ifdef _WIN32
    std::FILE* file = _wfopen(path.c_str(), L"rb");
    if (file != nullptr) {
        std::fclose(file);
        return false;
    }
    return _doserrno == 32 || _doserrno == 33;
#else
    (void)path;
    return false;
#endif
}

// One file the record names: held elsewhere, reached through a link, or
// not as sealed.
void judgeEntry(const fs::path& folder, const SealEntry& entry, SealVerdict* verdict) {
    const std::optional<fs::path> path = hostPathOf(folder, entry.name);
    if (path && heldElsewhere(*path)) verdict->inUse.push_back(entry.name);
    if (path && linkedSource(folder, entry.name, *path)) {
        verdict->linked.push_back(entry.name);
        verdict->differences.push_back(entry.name);
        return;
    }
    const std::optional<FileDigest> read = path ? digestOfHostFile(*path) : std::nullopt;
    std::error_code error;
    if (!read || read->size != entry.size || !sameDigest(read->digest, entry.digest)) {
        verdict->differences.push_back(entry.name);
        if (!path || !fs::exists(*path, error)) verdict->missing.push_back(entry.name);
    }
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
    const ExecutableSeal carried = executableFileSeal(*executable, expected);
    verdict.signedUnsealed = carried == ExecutableSeal::SignedUnsealed;
    verdict.sealed = carried == ExecutableSeal::Sealed;
    if (!verdict.sealed) return verdict;

    // Held, the record cannot be read: the applier stops there with 3.
    if (heldElsewhere(folder / SEAL_RECORD_FILE_NAME)) {
        verdict.inUse.push_back(SEAL_RECORD_FILE_NAME);
        return verdict;
    }
    const std::optional<std::string> record = readFileBytes(folder / SEAL_RECORD_FILE_NAME);
    unsigned char actual[platform::SHA256_SIZE];
    std::vector<SealEntry> entries;
    if (!record || !digestOfBytes(record->data(), record->size(), actual) || !sameDigest(actual, expected) ||
        !parseSealRecord(*record, &entries, &verdict.codePages)) {
        verdict.recordBroken = true;
        verdict.differences.push_back(SEAL_RECORD_FILE_NAME);
        return verdict;
    }
    verdict.files = entries.size();
    for (const SealEntry& entry : entries) judgeEntry(folder, entry, &verdict);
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

namespace {

// The first source the staging finds reached through a link; "" when an
// entry refused before copying comes first, or none is.
std::string firstLinkedSource(const SealVerdict& verdict, const PatchContext& context,
                              const std::vector<FileVerdict>& files) {
    std::vector<SealEntry> linked;
    for (const std::string& name : verdict.linked) {
        SealEntry entry;
        entry.name = name;
        linked.push_back(entry);
    }
    for (std::size_t i = 0; i < context.files.size(); ++i) {
        const std::string name = std::string("SET\\") + context.platform + "\\" + context.files[i].sourceName;
        if (findSealEntry(linked, name.c_str()) != nullptr) return name;
        if (i < files.size() && !files[i].problem.empty() && files[i].refusedBeforeCopying) return "";
    }
    return "";
}

}  // namespace

std::string brokenAtFiles(const SealVerdict& verdict, const PatchContext& context,
                          const std::vector<FileVerdict>& files) {
    if (!verdict.sealed) return "";
    // Links are found while the entries are staged, before any is copied.
    const std::string linked = firstLinkedSource(verdict, context, files);
    if (!linked.empty()) return linked;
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

std::string inUseFirst(const SealVerdict& verdict, const PatchContext* context, const std::string& altered) {
    if (!verdict.sealed) return "";
    const auto held = [&verdict](const std::string& name) {
        return std::find(verdict.inUse.begin(), verdict.inUse.end(), name) != verdict.inUse.end();
    };
    // The record is read first, then the description; each is found in use
    // before it can be found changed.
    for (const char* name : {SEAL_RECORD_FILE_NAME, DESCRIPTION_FILE_NAME}) {
        if (held(name)) return name;
        if (altered == name) return "";
    }
    // A link is found while the entries are staged, before any source is opened.
    if (context == nullptr || std::find(verdict.linked.begin(), verdict.linked.end(), altered) != verdict.linked.end()) {
        return "";
    }
    for (const FileEntry& entry : context->files) {
        const std::string name = std::string("SET\\") + context->platform + "\\" + entry.sourceName;
        if (name == altered) return "";
        if (held(name)) return name;
    }
    return "";
}

}  // namespace tlvkit

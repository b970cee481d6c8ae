#include "tools/tlvkit/plan/applier_identity.h"

#include "tolva_version.h"
#include "tools/tlvkit/file_io.h"
#include "tools/tlvkit/manifest/key_rules.h"

namespace tlvkit {

namespace {

constexpr char PRODUCT_NAME[] = "Tolva patch applier";

std::string utf16(const std::string& ascii) {
    std::string text;
    for (const char character : ascii) text += std::string(1, character) + '\0';
    return text;
}

}  // namespace

std::string versionResourceText(const std::string& executable, const std::string& key) {
    // The key, its NUL, then zero units of padding up to the value.
    const std::size_t found = executable.find(utf16(key) + std::string(2, '\0'));
    if (found == std::string::npos) return "";
    std::size_t at = found + 2 * key.size() + 2;
    while (at + 1 < executable.size() && executable[at] == '\0' && executable[at + 1] == '\0') at += 2;
    std::string value;
    for (; at + 1 < executable.size() && (executable[at] != '\0' || executable[at + 1] != '\0'); at += 2) {
        value += executable[at + 1] == '\0' ? executable[at] : '?';
    }
    return value;
}

std::string applierProblem(const std::filesystem::path& path) {
    std::string problem;
    const std::optional<std::string> bytes = readFileBytes(path, &problem);
    if (!bytes) return textOf(path) + ": " + problem;
    if (bytes->compare(0, 2, "MZ") != 0) return textOf(path) + " is not a Windows executable";
    const std::string name = versionResourceText(*bytes, "OriginalFilename");
    if (name != APPLIER_FILE_NAME || versionResourceText(*bytes, "ProductName") != PRODUCT_NAME) {
        return textOf(path) + " is not the applier " + APPLIER_FILE_NAME + " (" +
               (name.empty() ? std::string("its version resource does not name it")
                             : "its version resource names it " + name) +
               "): give the " + APPLIER_FILE_NAME + " of the release that this tlvkit belongs to";
    }
    const std::string version = versionResourceText(*bytes, "FileVersion");
    if (version != TOLVA_VERSION_TEXT) {
        return textOf(path) + " is " + APPLIER_FILE_NAME + " " + version + ", but this tlvkit predicts what " +
               APPLIER_FILE_NAME + " " + TOLVA_VERSION_TEXT + " decides: give the " + APPLIER_FILE_NAME +
               " of the same release";
    }
    return "";
}

}  // namespace tlvkit

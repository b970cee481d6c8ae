#include <algorithm>
#include <map>
#include <set>

#include "package/windows_text_rules.h"
#include "tools/tlvkit/file_io.h"
#include "tools/tlvkit/plan/applier_identity.h"
#include "tools/tlvkit/plan/name_rules.h"
#include "tools/tlvkit/plan/package_sections.h"
#include "tools/tlvkit/text/stored_text.h"

namespace fs = std::filesystem;

namespace tlvkit {

namespace {

const char* const PACKAGE_KEYS[] = {"platforms", "languages", "applier", "run_from", "install_dir"};

// The platforms that the product's installers write as PLATFORM in a record:
// a package folder of any other name is never read.
const char* const KNOWN_PLATFORMS[] = {"x86", "x64", "arm64"};

std::string unknownPlatformProblem(const std::string& platform) {
    std::string names;
    for (const char* known : KNOWN_PLATFORMS) {
        if (sameName(platform, known)) return "";
        names += std::string(names.empty() ? "" : ", ") + known;
    }
    return "is no platform that an installation record names: use " + names;
}

std::vector<std::string> judgePlatforms(const ManifestLine& line, const std::string& where, Judge& judge) {
    std::vector<std::string> platforms;
    std::set<std::u32string> names;
    for (const std::string& platform : splitManifestFields(line.value)) {
        std::string problem;
        for (const char character : platform) {
            if (character == '\\' || character == '/' || character <= ' ' || character > '~') {
                problem = "must be one folder name of printable ASCII characters";
            }
        }
        if (problem.empty()) problem = storedNameProblem(platform, {host::LANGUAGE_ENGLISH_US});
        if (problem.empty()) problem = unknownPlatformProblem(platform);
        if (!problem.empty()) {
            judge.error(line.line, where, "platform \"" + platform + "\" " + problem);
        } else if (!names.insert(windows_text::foldedAnsiName(platform, true)).second) {
            judge.error(line.line, where, "platform \"" + platform + "\" is named twice");
        } else {
            platforms.push_back(platform);
        }
    }
    return platforms;
}

std::vector<std::uint16_t> judgeLanguages(const ManifestLine& line, const std::string& where, Judge& judge) {
    std::vector<std::uint16_t> languages;
    for (const std::string& language : splitManifestFields(line.value)) {
        const std::uint16_t code = language == "ja"   ? host::LANGUAGE_JAPANESE
                                   : language == "en" ? host::LANGUAGE_ENGLISH_US
                                                      : 0;
        if (code == 0) {
            judge.error(line.line, where,
                        "\"" + language + "\": the interface languages are ja (Japanese) and en (English)");
        } else if (std::find(languages.begin(), languages.end(), code) != languages.end()) {
            judge.error(line.line, where, "\"" + language + "\" is named twice");
        } else {
            languages.push_back(code);
        }
    }
    return languages;
}

// The applier to ship: the command line's wins over the manifest's.
void judgeApplier(const std::string& applierOverride, std::string applierText, int applierLine,
                  PackageSettings& settings, Judge& judge) {
    if (!applierOverride.empty()) {
        applierText = applierOverride;
        applierLine = 0;
        settings.applier = pathOf(applierOverride);
    }
    if (applierText.empty()) {
        judge.error(0, "applier", "no applier executable: give --applier FILE, or \"applier = FILE\" in [PACKAGE]");
        return;
    }
    const std::string problem = applierProblem(settings.applier);
    if (!problem.empty()) judge.error(applierLine, applierLine > 0 ? "[PACKAGE] applier" : "--applier", problem);
}

// Whether a line of [PACKAGE] gives a value to be judged: a known key, given
// once, not empty; why not is told as an error. `seen` holds the keys so far
// with their lines.
bool keyAccepted(const ManifestLine& line, const std::string& where, std::map<std::u32string, int>& seen,
                 Judge& judge) {
    bool known = false;
    for (const char* key : PACKAGE_KEYS) known = known || sameName(line.key, key);
    if (!known) {
        judge.error(line.line, where,
                    "unknown key: the keys are platforms, languages, applier, run_from and install_dir");
        return false;
    }
    const auto first = seen.emplace(windows_text::foldedAnsiName(line.key, true), line.line);
    if (!first.second) {
        judge.error(line.line, where, "given twice (first on line " + std::to_string(first.first->second) + ")");
        return false;
    }
    if (line.value.empty()) {
        judge.error(line.line, where, "empty: leave the key out to use its default");
        return false;
    }
    return true;
}

}  // namespace

PackageSettings judgePackageSection(const Manifest& manifest, const fs::path& manifestDir,
                                    const std::string& applierOverride, Judge& judge) {
    PackageSettings settings;
    std::map<std::u32string, int> seen;  // key, its line
    std::string applierText;
    int applierLine = 0;
    for (const ManifestLine& line : manifest.package) {
        const std::string where = "[PACKAGE] " + line.key;
        if (!keyAccepted(line, where, seen, judge)) continue;
        if (sameName(line.key, "platforms")) {
            settings.platforms = judgePlatforms(line, where, judge);
        } else if (sameName(line.key, "languages")) {
            settings.languages = judgeLanguages(line, where, judge);
        } else if (sameName(line.key, "applier")) {
            applierText = line.value;
            applierLine = line.line;
            settings.applier = manifestDir / manifestPathOf(line.value);
        } else {
            const auto bytes = judge.stored(line.line, where, line.value);
            if (!bytes) continue;
            (sameName(line.key, "run_from") ? settings.runFrom : settings.installDir) = *bytes;
        }
    }
    judgeApplier(applierOverride, applierText, applierLine, settings, judge);
    return settings;
}

}  // namespace tlvkit

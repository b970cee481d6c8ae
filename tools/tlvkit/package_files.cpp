#include <map>

#include "actions/copy_modes.h"
#include "tools/tlvkit/file_io.h"
#include "tools/tlvkit/name_rules.h"
#include "tools/tlvkit/package_sections.h"
#include "tools/tlvkit/stored_text.h"

namespace fs = std::filesystem;

namespace tlvkit {

namespace {

constexpr char PLATFORM_PLACEHOLDER[] = "{platform}";
const char* const FILE_FIELD_NAMES[] = {"mode", "source", "name in the package", "destination"};

std::string withPlatform(const std::string& source, const std::string& platform) {
    std::string result = source;
    for (std::size_t at = result.find(PLATFORM_PLACEHOLDER); at != std::string::npos;
         at = result.find(PLATFORM_PLACEHOLDER, at + platform.size())) {
        result.replace(at, sizeof PLATFORM_PLACEHOLDER - 1, platform);
    }
    return result;
}

// Names compared as Windows compares them under every language the package
// is for: two that are one file under any of them are one file.
struct NameTable {
    std::vector<std::uint16_t> languages;
    std::map<std::u32string, int> lines[2];  // per language: the folded name, its manifest line

    // The line that already holds `stored`, or 0 (and it is taken).
    int take(const std::string& stored, int line) {
        for (std::size_t i = 0; i < languages.size() && i < 2; ++i) {
            const auto taken = lines[i].emplace(comparedName(stored, languages[i]), line);
            if (!taken.second) return taken.first->second;
        }
        return 0;
    }
};

}  // namespace

void judgeFiles(const Manifest& manifest, const fs::path& manifestDir, const PackageSettings& settings,
                Judge& judge, PackagePlan& plan) {
    struct Placed {
        fs::path source;
        StoredBytes stored;
    };
    std::map<std::string, Placed> placed;  // SET\platform\name as stored
    NameTable placedNames{settings.languages, {}};
    std::map<std::string, int> lines;  // each FILE line as stored, its manifest line
    NameTable destinations{settings.languages, {}};
    for (const ManifestLine& line : manifest.files) {
        const std::string where = "[FILES] " + line.key;
        if (!sameName(line.key, "file")) {
            judge.error(line.line, where, "unknown key: each line of [FILES] is \"file = mode, source, name, "
                                          "destination\"");
            continue;
        }
        const auto fields = judgeListFields(line, where, FILE_FIELD_NAMES, 4, 1, judge);
        if (!fields) continue;
        const std::vector<std::string> utf8Fields = splitManifestFields(line.value);
        const std::string& mode = (*fields)[0];
        const std::string& name = (*fields)[2];
        const std::string& destination = (*fields)[3];
        bool good = true;
        for (std::size_t i = 2; i < 4; ++i) {
            std::string problem = changedByCodePage(utf8Fields[i]);
            if (problem.empty()) problem = storedNameProblem((*fields)[i], settings.languages);
            if (!problem.empty()) {
                judge.error(line.line, where, std::string(FILE_FIELD_NAMES[i]) + " \"" + utf8Fields[i] + "\" " + problem);
                good = false;
            }
        }
        const std::string fileLine = mode + "," + name + "," + destination;
        const auto sameLine = lines.emplace(fileLine, line.line);
        if (!sameLine.second) {
            judge.error(line.line, where, "repeats line " + std::to_string(sameLine.first->second) + ": leave it out");
            continue;
        }
        if (const int earlier = destinations.take(destination, line.line)) {
            judge.error(line.line, where,
                        "destination \"" + utf8Fields[3] + "\" is already written by line " + std::to_string(earlier) +
                            " (one file, as Windows compares names): the applier would replace it twice and keep "
                            "the later file");
            good = false;
        }
        good = judge.fits(line.line, where, "the line \"" + mode + "," + utf8Fields[2] + "," + utf8Fields[3] + "\"",
                          fileLine, PATH_LIMIT, "that the applier reads of a FILE line") && good;
        good = judge.fits(line.line, where,
                          "the completed destination " + displayText(settings.installDir) + "\\" + utf8Fields[3],
                          settings.installDir + "\\" + destination, PATH_LIMIT,
                          "characters of a Windows path (install_dir in [PACKAGE] sets the installation folder "
                          "that this is judged with)") && good;
        // The mode is judged by the applier's own file plan once the
        // description reads back; here it only says how the file is stored.
        const CopyMode* copyMode = findCopyMode(mode.c_str(), mode.size() + 1);
        const StoredBytes stored = copyMode != nullptr ? copyMode->stored : StoredBytes::Plain;
        for (const std::string& platform : settings.platforms) {
            const std::string sourceText = withPlatform(utf8Fields[1], platform);
            const fs::path source = manifestDir / pathOf(sourceText);
            std::error_code error;
            if (!fs::is_regular_file(source, error)) {
                std::string why;
                readFileBytes(source, &why);
                if (sourceText.find('\\') != std::string::npos) why += " (write the folders of SOURCE with '/')";
                judge.error(line.line, where,
                            "source \"" + sourceText + "\" (" + textOf(source) + ") cannot be read: " + why);
                good = false;
                continue;
            }
            const std::string placeKey = platform + "\\" + name;
            const auto earlier = placed.find(placeKey);
            if (earlier != placed.end()) {
                if (earlier->second.source != source || earlier->second.stored != stored) {
                    judge.error(line.line, where,
                                "SET\\" + platform + "\\" + utf8Fields[2] + " is already taken by line " +
                                    std::to_string(placedNames.take(placeKey, line.line)) +
                                    " for another file or mode");
                    good = false;
                }
                continue;
            }
            if (const int other = placedNames.take(placeKey, line.line)) {
                judge.error(line.line, where,
                            "SET\\" + platform + "\\" + utf8Fields[2] + " is already taken by line " +
                                std::to_string(other) + " (one file, as Windows compares names)");
                good = false;
                continue;
            }
            placed[placeKey] = {source, stored};
            if (good) plan.files.push_back({platform, utf8Fields[2], source, stored});
        }
        if (good) {
            plan.expected.files.push_back({mode, name, destination});
            plan.fileLines.push_back(line.line);
        }
    }
}

}  // namespace tlvkit

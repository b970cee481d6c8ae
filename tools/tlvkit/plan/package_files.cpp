#include <map>

#include "apply/files/copy_modes.h"
#include "tools/tlvkit/file_io.h"
#include "tools/tlvkit/plan/name_rules.h"
#include "tools/tlvkit/plan/package_sections.h"
#include "tools/tlvkit/text/stored_text.h"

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

struct Placed {
    fs::path source;
    ByteShift stored;
};

// What the lines judged so far have taken.
struct Taken {
    std::map<std::string, Placed> placed;  // SET\platform\name as stored
    NameTable placedNames;
    std::map<std::string, int> lines;      // each FILE line as stored, its manifest line
    NameTable destinations;
};

// One FILE line: its manifest line and key, and its fields in code page 932
// (the source, a host path, in UTF-8) and as the author wrote them.
struct FileLine {
    int line;
    std::string where;
    std::vector<std::string> fields;
    std::vector<std::string> utf8;
};

// The name in the package and the destination: each must read back
// unchanged and name a file under every declared language.
bool judgeNames(const FileLine& file, const PackageSettings& settings, Judge& judge) {
    bool good = true;
    for (std::size_t i = 2; i < 4; ++i) {
        std::string problem = changedByCodePage(file.utf8[i]);
        if (problem.empty()) problem = storedNameProblem(file.fields[i], settings.languages);
        if (!problem.empty()) {
            judge.error(file.line, file.where,
                        std::string(FILE_FIELD_NAMES[i]) + " \"" + file.utf8[i] + "\" " + problem);
            good = false;
        }
    }
    return good;
}

// The line's lengths, and its destination against the earlier lines'.
bool judgeDestination(const FileLine& file, const PackageSettings& settings, Taken& taken, Judge& judge) {
    const std::string& destination = file.fields[3];
    bool good = true;
    if (const int earlier = taken.destinations.take(destination, file.line)) {
        judge.error(file.line, file.where,
                    "destination \"" + file.utf8[3] + "\" is already written by line " + std::to_string(earlier) +
                        " (one file, as Windows compares names): the applier would replace it twice and keep the "
                        "later file");
        good = false;
    }
    const std::string fileLine = file.fields[0] + "," + file.fields[2] + "," + destination;
    good = judge.fits(file.line, file.where,
                      "the line \"" + file.fields[0] + "," + file.utf8[2] + "," + file.utf8[3] + "\"", fileLine,
                      PATH_LIMIT, "that the applier reads of a FILE line") && good;
    good = judge.fits(file.line, file.where,
                      "the completed destination " + displayText(settings.installDir) + "\\" + file.utf8[3],
                      settings.installDir + "\\" + destination, PATH_LIMIT,
                      "characters of a Windows path (install_dir in [PACKAGE] sets the installation folder that "
                      "this is judged with)") && good;
    return good;
}

// Whether the source a line names for one platform is a file this host can
// read; why not is told as an error of the line.
bool sourceReadable(const FileLine& file, const std::string& sourceText, const fs::path& source, Judge& judge) {
    std::error_code error;
    if (fs::is_regular_file(source, error)) return true;
    std::string why;
    readFileBytes(source, &why);
    judge.error(file.line, file.where, "source \"" + sourceText + "\" (" + textOf(source) + ") cannot be read: " + why);
    return false;
}

// The line's source for each platform, read from this host and placed at
// SET\platform\name unless an earlier line placed the same file there.
bool placeSources(const FileLine& file, const fs::path& manifestDir, const PackageSettings& settings, bool good,
                  Taken& taken, Judge& judge, PackagePlan& plan) {
    // The mode is judged by the applier's own file plan once the description
    // reads back; here it only says how the file is stored.
    const CopyMode* copyMode = findCopyMode(file.fields[0].c_str(), file.fields[0].size() + 1);
    const ByteShift stored = copyMode != nullptr ? copyMode->stored : ByteShift::None;
    for (const std::string& platform : settings.platforms) {
        const std::string sourceText = withPlatform(file.utf8[1], platform);
        const fs::path source = manifestDir / manifestPathOf(sourceText);
        if (!sourceReadable(file, sourceText, source, judge)) {
            good = false;
            continue;
        }
        const std::string placeKey = platform + "\\" + file.fields[2];
        const std::string placeName = "SET\\" + platform + "\\" + file.utf8[2];
        const auto earlier = taken.placed.find(placeKey);
        if (earlier != taken.placed.end()) {
            if (earlier->second.source != source || earlier->second.stored != stored) {
                judge.error(file.line, file.where,
                            placeName + " is already taken by line " +
                                std::to_string(taken.placedNames.take(placeKey, file.line)) + " for another file or mode");
                good = false;
            }
            continue;
        }
        if (const int other = taken.placedNames.take(placeKey, file.line)) {
            judge.error(file.line, file.where,
                        placeName + " is already taken by line " + std::to_string(other) +
                            " (one file, as Windows compares names)");
            good = false;
            continue;
        }
        taken.placed[placeKey] = {source, stored};
        if (good) plan.files.push_back({platform, file.utf8[2], source, stored});
    }
    return good;
}

}  // namespace

void judgeFiles(const Manifest& manifest, const fs::path& manifestDir, const PackageSettings& settings,
                Judge& judge, PackagePlan& plan) {
    Taken taken{{}, {settings.languages, {}}, {}, {settings.languages, {}}};
    for (const ManifestLine& line : manifest.files) {
        const std::string where = "[FILES] " + line.key;
        if (!sameName(line.key, "file")) {
            judge.error(line.line, where, "unknown key: each line of [FILES] is \"file = mode, source, name, "
                                          "destination\"");
            continue;
        }
        const auto fields = judgeListFields(line, where, FILE_FIELD_NAMES, 4, 1, judge);
        if (!fields) continue;
        const FileLine file{line.line, where, *fields, splitManifestFields(line.value)};
        bool good = judgeNames(file, settings, judge);
        const auto sameLine = taken.lines.emplace(file.fields[0] + "," + file.fields[2] + "," + file.fields[3], line.line);
        if (!sameLine.second) {
            judge.error(line.line, where, "repeats line " + std::to_string(sameLine.first->second) + ": leave it out");
            continue;
        }
        good = judgeDestination(file, settings, taken, judge) && good;
        good = placeSources(file, manifestDir, settings, good, taken, judge, plan);
        if (good) {
            plan.expected.files.push_back({file.fields[0], file.fields[2], file.fields[3]});
            plan.fileLines.push_back(line.line);
        }
    }
}

}  // namespace tlvkit

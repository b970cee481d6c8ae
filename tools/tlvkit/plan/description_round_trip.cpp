#include "tools/tlvkit/plan/description_round_trip.h"

#include <algorithm>
#include <memory>

#include "apply/files/copy_modes.h"
#include "apply/files/file_judge.h"
#include "apply/files/file_plan.h"
#include "apply/registry/registry_plan.h"
#include "apply/run_journal.h"
#include "app/stage_plan.h"
#include "tools/tlvkit/host/host_machine.h"
#include "package/bounded_text.h"
#include "package/load_settings.h"
#include "tools/tlvkit/manifest/key_rules.h"
#include "tools/tlvkit/text/applier_words.h"
#include "tools/tlvkit/text/load_words.h"
#include "tools/tlvkit/text/stored_text.h"
#include "tools/tlvkit/text/stored_value.h"

namespace tlvkit {

namespace {

// A folder that stands for the package while it exists only in memory.
constexpr char PACKAGE_IN_MEMORY[] = "/tlvkit-package-in-memory";

class Comparison {
public:
    explicit Comparison(std::vector<std::string>& problems) : problems_(problems) {}

    void same(const std::string& what, const std::string& read, const std::string& meant) {
        if (read != meant) {
            problems_.push_back("the applier would read " + what + " as \"" + displayText(read) + "\", not \"" +
                                displayText(meant) + "\"");
        }
    }
    void same(const std::string& what, long long read, long long meant) {
        same(what, std::to_string(read), std::to_string(meant));
    }

private:
    std::vector<std::string>& problems_;
};

void compare(const PatchContext& context, const ExpectedDescription& expected, bool japanese,
             std::vector<std::string>& problems) {
    Comparison check(problems);
    const std::string& name = japanese ? expected.moduleName : expected.moduleNameEnglish;
    const std::string& title = japanese ? expected.title : expected.titleEnglish;
    check.same("TARGET", context.target, expected.target);
    check.same("MODULE_TYPE", context.moduleType, expected.moduleType);
    check.same(japanese ? "MODULE_NM" : "MODULE_NM_E", context.moduleName, name);
    check.same(japanese ? "TITLE_NM" : "TITLE_NM_E", context.title, title.empty() ? name : title);
    check.same("VERSION", context.version, expected.version);
    check.same("VERSION_DISP", context.versionDisp, expected.versionDisp);
    check.same("SPNO651", context.spNo, expected.spNo);
    check.same("PTNO", context.ptNo, expected.ptNo);
    check.same("the number of files", static_cast<long long>(context.files.size()),
               static_cast<long long>(expected.files.size()));
    for (std::size_t i = 0; i < context.files.size() && i < expected.files.size(); ++i) {
        const FileEntry& entry = context.files[i];
        const auto& fields = expected.files[i];
        const std::string key = "FILE" + std::to_string(i + 1);
        check.same(key + " mode", entry.mode, fields[0]);
        check.same(key + " name", entry.sourceName, fields[1]);
        check.same(key + " destination", entry.destPath, fields[2]);
    }
    check.same("the number of registry values", static_cast<long long>(context.registries.size()),
               static_cast<long long>(expected.registries.size()));
    for (std::size_t i = 0; i < context.registries.size() && i < expected.registries.size(); ++i) {
        const RegistryEntry& entry = context.registries[i];
        const auto& fields = expected.registries[i];
        const std::string key = "REGISTRY" + std::to_string(i + 1);
        check.same(key + " action", entry.action, fields[0]);
        check.same(key + " root", entry.rootName, fields[1]);
        check.same(key + " key", entry.subKey, fields[2]);
        check.same(key + " value name", entry.valueName, fields[3]);
        check.same(key + " data", entry.data, fields[4]);
    }
}

// An installation record that the package fits: its version, the
// installation folder it is judged with, and one of its platforms.
std::string recordText(const PackagePlan& plan, const std::string& platform) {
    auto line = [](const keys::SettingKey& key, const std::string& value) {
        return std::string(key.name) + "=" + encodeText(value) + "\r\n";
    };
    return std::string("[") + RECORD_SECTION + "]\r\n" + line(keys::record::VERSION, plan.expected.version) +
           line(keys::record::DIR, plan.installDir) + line(keys::record::PLATFORM, platform);
}

std::string atLine(int line) { return line > 0 ? std::to_string(line) + ": " : ""; }

std::string fileRefusalText(const PatchContext& context, const PackagePlan& plan, std::size_t index,
                            const FileJudgement& judgement) {
    const FileEntry& entry = context.files[index];
    const std::string destination =
        displayText(index < plan.expected.files.size() ? plan.expected.files[index][2] : entry.destPath);
    switch (judgement.refusal) {
        case FileRefusal::None: return "";
        case FileRefusal::Plan: break;
        case FileRefusal::SealNameTooLong:
            return "SET\\" + std::string(context.platform) + "\\" + displayText(entry.sourceName) +
                   " is longer than a path, so the seal cannot name it";
        case FileRefusal::SourceLink:
        case FileRefusal::WaysNotHeld:
        case FileRefusal::Destination: return "destination \"" + destination + "\" is refused";
        case FileRefusal::NoNameBeside:
        case FileRefusal::NoBackupName:
            return "destination \"" + destination + "\" leaves no room beside it for the applier's numbered "
                   "temporary and backup names (sized for process id " + std::to_string(WIDEST_PROCESS_ID) +
                   "), and a sealed package's file is never written in place: shorten install_dir or the path";
    }
    switch (judgement.plan.fault) {
        case FilePlanFault::None: return "";
        case FilePlanFault::UnknownMode:
            return "mode \"" + displayText(entry.mode) + "\": use " + copyModeChoices();
        case FilePlanFault::SourcePathTooLong: {
            const std::string sourcePath =
                std::string(context.moduleDir) + "\\SET\\" + context.platform + "\\" + entry.sourceName;
            return "the source path " + displayText(sourcePath) + " is " + std::to_string(sourcePath.size()) +
                   " bytes in code page 932, more than the " + std::to_string(PATH_FIELD - 1) +
                   " characters of a Windows path (run_from in [PACKAGE] sets the package folder that this is "
                   "judged with)";
        }
        case FilePlanFault::NamedLikeTemporary:
            return "destination \"" + destination +
                   "\" is named like the applier's temporary file, which it refuses to replace";
    }
    return "the applier refuses it";
}

// The FILE entries through the applier's own judge, as the file stage would
// take them from this package's folder once sealed.
void judgeFilePlans(const PatchContext& context, const PackagePlan& plan, std::vector<std::string>& problems) {
    char journalPath[PATH_FIELD] = {};
    journalPathFor(context.productIniPath, journalPath);
    for (std::size_t i = 0; i < context.files.size(); ++i) {
        // Every package built is sealed.
        const EntryTurn turn{static_cast<std::uint32_t>(i + 1), WIDEST_PROCESS_ID, journalPath, true, nullptr};
        const std::string problem = fileRefusalText(context, plan, i, judgeFileEntry(context, context.files[i], turn));
        if (problem.empty()) continue;
        problems.push_back(atLine(i < plan.fileLines.size() ? plan.fileLines[i] : 0) + "[FILES] file: " + problem);
    }
}

// The REGISTRY entries through the applier's own registry plan.
void judgeRegistryPlans(const PatchContext& context, const PackagePlan& plan, std::vector<std::string>& problems) {
    for (std::size_t i = 0; i < context.registries.size(); ++i) {
        const RegistryEntry& entry = context.registries[i];
        const std::string where =
            atLine(i < plan.registryLines.size() ? plan.registryLines[i] : 0) + "[REGISTRY] registry: ";
        switch (planRegistryEntry(entry).step) {
            case RegistryStep::Quote: break;
            case RegistryStep::Skip:
                problems.push_back(where + "action \"" + displayText(entry.action) +
                                   "\": 0 quotes the value; the applier skips a line with any other action, so "
                                   "leave the line out");
                break;
            case RegistryStep::UnknownRoot:
                problems.push_back(where + "root \"" + displayText(entry.rootName) + "\": use " +
                                   registryRootChoices() + ", written out in capitals");
                break;
        }
    }
}

// The stages a run of this package takes, each judged by its own plan.
void judgeStages(const PatchContext& context, const PackagePlan& plan, std::vector<std::string>& problems) {
    const StagePlan stages = planStages(context);
    for (std::size_t i = 0; i < stages.count; ++i) {
        if (stages.stages[i] == ::Stage::ReplaceFiles) judgeFilePlans(context, plan, problems);
        if (stages.stages[i] == ::Stage::QuoteRegistryValues) judgeRegistryPlans(context, plan, problems);
    }
}

// The package in memory, as the applier under `language` finds it beside
// itself with an installation record for `platform`.
host::HostMachine machineInMemory(const PackagePlan& plan, std::uint16_t language, const std::string& platform) {
    const std::string folder = PACKAGE_IN_MEMORY;
    host::HostMachine machine;
    machine.modulePath = folder + "/" + APPLIER_FILE_NAME;
    machine.windowsDirectory = folder;
    machine.uiLanguage = language;
    machine.memoryFiles[folder + "/" + DESCRIPTION_FILE_NAME] = plan.description;
    for (const std::string& name : recordFileNames()) {
        machine.memoryFiles[folder + "/" + name] = recordText(plan, platform);
    }
    return machine;
}

// The description read back by the applier's loader on the machine set up,
// compared with the manifest and judged by the stages that read it.
void judgeReadBack(const PackagePlan& plan, bool japanese, std::vector<std::string>& problems) {
    auto context = std::make_unique<PatchContext>();
    try {
        loadPatchDescription(*context);
    } catch (const LoadFault& fault) {
        problems.push_back("the applier's loader refuses the description (code " + std::to_string(resultOf(fault)) +
                           "): " + describeLoadFault(fault, *context));
        return;
    }
    compare(*context, plan.expected, japanese, problems);
    try {
        loadInstallationRecord(*context);  // completes the destinations
    } catch (const LoadFault& fault) {
        problems.push_back("the applier's loader refuses an installation record for this package (code " +
                           std::to_string(resultOf(fault)) + "): " + describeLoadFault(fault, *context));
        return;
    }
    // Judged where the package is meant to run, not in memory.
    copyText(context->moduleDir, plan.runFrom.c_str());
    judgeStages(*context, plan, problems);
}

}  // namespace

std::vector<std::string> roundTripProblems(const PackagePlan& plan) {
    std::vector<std::string> problems;
    // Only the languages the package is meant for: a Japanese name is another
    // name under English, which the name checks already say.
    for (const std::uint16_t language : plan.languages) {
        for (const std::string& platform : plan.platforms) {
            host::setMachine(machineInMemory(plan, language, platform));
            judgeReadBack(plan, language == host::LANGUAGE_JAPANESE, problems);
        }
    }
    host::setMachine({});
    // A value read wrongly in both languages is told once.
    std::vector<std::string> distinct;
    for (const std::string& problem : problems) {
        if (std::find(distinct.begin(), distinct.end(), problem) == distinct.end()) distinct.push_back(problem);
    }
    return distinct;
}

}  // namespace tlvkit

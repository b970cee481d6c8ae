#include "tools/tlvkit/verdict/dry_run.h"

#include <cstdio>
#include <cstring>
#include <set>

#include "apply/files/copy_modes.h"
#include "apply/files/file_judge.h"
#include "apply/files/file_plan.h"
#include "apply/product/record_level.h"
#include "apply/registry/registry_plan.h"
#include "apply/registry/registry_quotes.h"
#include "apply/run_journal.h"
#include "apply/stages.h"
#include "apply/files/temporary_beside.h"
#include "app/outcome.h"
#include "app/stage_plan.h"
#include "tools/tlvkit/host/code_page.h"
#include "tools/tlvkit/host/host_machine.h"
#include "platform/platform.h"
#include "package/seal/package_check.h"
#include "package/seal/seal_record.h"
#include "package/bounded_text.h"
#include "package/load_settings.h"
#include "package/products.h"
#include "tools/tlvkit/file_io.h"
#include "tools/tlvkit/manifest/key_rules.h"
#include "tools/tlvkit/text/applier_words.h"
#include "tools/tlvkit/text/load_words.h"
#include "tools/tlvkit/text/stored_text.h"

namespace fs = std::filesystem;

namespace tlvkit {

namespace {

host::HostMachine machineFor(const fs::path& package, const fs::path& record, std::uint16_t language,
                             const std::map<char, std::string>& drives) {
    host::HostMachine machine;
    machine.drives = drives;
    std::error_code error;
    const fs::path packagePath = fs::absolute(package);
    machine.modulePath = textOf(fs::is_directory(packagePath, error) ? packagePath / APPLIER_FILE_NAME : packagePath);
    const fs::path recordPath = fs::absolute(record);
    if (fs::is_directory(recordPath, error)) {
        machine.windowsDirectory = textOf(recordPath);
    } else {
        machine.windowsDirectory = textOf(recordPath.parent_path());
        // The file given is the record, whichever name the package's target reads.
        if (const std::optional<std::string> bytes = readFileBytes(recordPath)) {
            for (const std::string& name : recordFileNames()) {
                machine.memoryFiles[textOf(recordPath.parent_path() / name)] = *bytes;
            }
        }
    }
    machine.uiLanguage = language;
    machine.writesNothing = true;
    return machine;
}

bool isPlainFile(std::uint32_t attributes) {
    return attributes != platform::INVALID_ATTRIBUTES && (attributes & platform::ATTRIBUTE_DIRECTORY) == 0;
}

// Why the applier's own judge refuses an entry, for the check's reader.
std::string refusalText(const FileJudgement& judgement) {
    switch (judgement.refusal) {
        case FileRefusal::None: return "";
        case FileRefusal::Plan: return std::string("the entry ") + describeFilePlanFault(judgement.plan.fault);
        case FileRefusal::SealNameTooLong: return "its name in the package does not fit a path";
        case FileRefusal::SourceLink: return "a link lies on the way to its source";
        case FileRefusal::WaysNotHeld: return "a folder on the way to it cannot be held";
        case FileRefusal::Destination:
            if ((judgement.destinationAttributes & platform::ATTRIBUTE_DIRECTORY) != 0) {
                return "a folder stands where the file goes";
            }
            return std::string("mode ") + judgement.plan.mode->text +
                   " refuses the destination's attributes (read-only, hidden or system)";
        case FileRefusal::NoNameBeside:
            return "no temporary name fits beside it, and a sealed package's file is never written in place "
                   "(names sized for process id " + std::to_string(WIDEST_PROCESS_ID) + ", the widest a run can have)";
        case FileRefusal::NoBackupName:
            return "no temporary name fits beside it, and no backup name beside the installation record's journal "
                   "for the copy written in place";
    }
    return "the applier refuses it";
}

// Why the copy of a judged entry would fail with the files as they stand;
// empty when it would try.
std::string copyProblem(const FileJudgement& judgement, bool sourcePresent) {
    if (!sourcePresent) return "the source is not in the package";
    // The applier creates no folder: the copy beside a missing one fails.
    std::string folder = folderOf(judgement.plan.destinationPath);
    if (!folder.empty()) folder.pop_back();  // its separator
    const std::uint32_t folderAttributes = platform::fileAttributes(folder.c_str());
    const bool folderMissing = folderAttributes == platform::INVALID_ATTRIBUTES ||
                               (folderAttributes & platform::ATTRIBUTE_DIRECTORY) == 0;
    if (host::seesPath(folder) && folderMissing) {
        return "its folder " + displayText(folder) + " does not exist, and the applier creates no folder";
    }
    return "";
}

// The files as file replacement would take them, each through the applier's
// own judge: the first entry that it cannot copy ends the run with 20 and is
// named in the message. Names are sized for the widest process id, so that
// the answer does not hang on this tool's own.
Failure predictFiles(const PatchContext& context, bool sealed, std::vector<FileVerdict>& verdicts) {
    Failure result;
    char journalPath[PATH_FIELD] = {};
    journalPathFor(context.productIniPath, journalPath);
    for (std::size_t i = 0; i < context.files.size(); ++i) {
        const FileEntry& entry = context.files[i];
        const EntryTurn turn{static_cast<std::uint32_t>(i + 1), WIDEST_PROCESS_ID, journalPath, sealed, nullptr};
        const FileJudgement judgement = judgeFileEntry(context, entry, turn);
        const FilePlan& plan = judgement.plan;
        FileVerdict verdict{entry.mode, entry.sourceName, "", false, entry.destPath, judgement.inPlace, "", true,
                            host::seesPath(entry.destPath), false};
        if (plan.fault == FilePlanFault::None) verdict.destinationPresent = isPlainFile(judgement.destinationAttributes);
        if (plan.fault != FilePlanFault::SourcePathTooLong) {
            verdict.sourcePath = plan.sourcePath;
            verdict.sourcePresent = isPlainFile(platform::fileAttributes(plan.sourcePath));
        }
        verdict.problem = refusalText(judgement);
        if (verdict.problem.empty()) {
            verdict.refusedBeforeCopying = false;
            verdict.problem = copyProblem(judgement, verdict.sourcePresent);
        }
        if (!verdict.problem.empty() && !result.failed()) {
            result = {RESULT_FILE_NOT_REPLACED, Named::Destination, entry.destPath};
        }
        verdicts.push_back(verdict);
    }
    return result;
}

}  // namespace

std::string changeWord(const FileVerdict& file) {
    if (!file.seen) return "added or replaced";
    return file.destinationPresent ? "replaced" : "added";
}

namespace {

// The registry entries through the applier's own plan: the stage stops at
// the first value it refuses, with 30, naming the value as it would.
Failure predictRegistries(const PatchContext& context, std::vector<RegistryVerdict>& verdicts) {
    Failure result;
    for (const RegistryEntry& entry : context.registries) {
        const RegistryPlan plan = planRegistryEntry(entry);
        RegistryVerdict verdict{entry, plan.step != RegistryStep::Skip, ""};
        if (plan.step == RegistryStep::UnknownRoot) {
            verdict.problem = "the root is none of " + registryRootChoices();
        }
        if (!verdict.problem.empty() && !result.failed()) {
            char name[FAILED_REGISTRY_VALUE_SIZE];
            nameRegistryValue(entry, name, sizeof name);
            result = {RESULT_REGISTRY_FAILED, Named::RegistryValue, name};
        }
        verdicts.push_back(verdict);
    }
    return result;
}

// Where a run stops, walking the applier's own stages in its order; closing
// the product, which a dry run cannot foresee, passes. The registry values
// (where this host reads the registry) and the record go through the
// applier's own stages over a machine that writes nothing.
std::pair<Stage, Failure> firstFailingStage(const PatchContext& context, ResultCode preconditions,
                                            const Failure& files, Failure registries) {
    const StagePlan plan = planStages(context);
    for (std::size_t i = 0; i < plan.count; ++i) {
        std::pair<Stage, Failure> step{Stage::Passed, RESULT_OK};
        switch (plan.stages[i]) {
            case ::Stage::CheckPreconditions: step = {Stage::Preconditions, preconditions}; break;
            case ::Stage::ReplaceFiles: step = {Stage::Files, files}; break;
            case ::Stage::QuoteRegistryValues:
                if (registries == RESULT_OK && host::readsRegistry()) registries = quoteRegistryValues(context);
                step = {Stage::Registry, registries};
                break;
            case ::Stage::RecordLevel: step = {Stage::Record, judgeRecordLevel(context)}; break;
            case ::Stage::StageFiles:
            case ::Stage::CloseProduct: break;
        }
        if (step.second != RESULT_OK) return step;
    }
    return {Stage::Passed, RESULT_OK};
}

// Bytes as code page 1252 reads them, for the terminal: the five bytes it
// leaves undefined (Windows reads them as control characters) as \xNN.
std::string westernText(const std::string& bytes) {
    std::string text;
    for (const char byte : bytes) {
        std::string character;
        if (host::toUtf8(host::CodePage::WesternEuropean, std::string(1, byte), &character)) {
            text += character;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(byte)));
            text += escape;
        }
    }
    return text;
}

struct LanguageRun {
    Stage stage = Stage::Loading;
    ResultCode code = RESULT_OK;
    Failure failure;  // the code with what it names
    LoadFault loadFault;
    std::unique_ptr<PatchContext> context = std::make_unique<PatchContext>();
    std::vector<FileVerdict> files;
    std::vector<RegistryVerdict> registries;
    LanguageOutcome outcome{};
};

LanguageRun runIn(std::uint16_t language, const fs::path& package, const fs::path& record,
                  const std::map<char, std::string>& drives, bool sealed,
                  const std::vector<std::uint32_t>& codePages) {
    host::setMachine(machineFor(package, record, language, drives));
    LanguageRun run;
    PatchContext& context = *run.context;
    // The applier refuses a code page its seal does not name before it loads anything.
    const bool foreign = sealed && !runsUnderCodePage(codePages, platform::ansiCodePage());
    if (foreign) run.failure = otherCodePageRefusal(codePages);
    run.code = foreign ? RESULT_OTHER_CODE_PAGE : loadSettings(context, &run.loadFault);
    if (run.code == RESULT_OK) {
        // Every file and value is judged, also those after the first failure;
        // the stages' order decides which failure is the run's.
        const ResultCode preconditions = checkPreconditions(context);
        const Failure files = predictFiles(context, sealed, run.files);
        const Failure registries = predictRegistries(context, run.registries);
        const auto [stage, failure] = firstFailingStage(context, preconditions, files, registries);
        run.stage = stage;
        if (failure.failed()) {
            run.code = failure.code;
            run.failure = failure;
        }
    }
    if (!run.failure.failed()) run.failure = run.code;
    const Outcome outcome = describeOutcome(run.failure, context);
    run.outcome = {language, run.code, outcome.exitCode, outcome.hasBox, context.title, outcome.text, run.stage, {}};
    if (language != host::LANGUAGE_JAPANESE && run.stage == Stage::Passed) {
        for (const FileVerdict& file : run.files) {
            const std::string written = westernText(file.destination);
            const std::string meant = displayText(file.destination);
            if (written != meant) run.outcome.otherNames.push_back(written + "\t" + meant);
        }
    }
    return run;
}

// Says so when the package reads a record of another name than the one
// given, which is then checked in its place.
std::string recordNoteOf(const fs::path& record, const PatchContext& context, const std::string& recordFile) {
    std::error_code error;
    if (fs::is_directory(record, error) || context.productIniPath[0] == '\0') return "";
    const std::string read = fs::u8path(recordFile).filename().u8string();
    const std::string given = record.filename().u8string();
    if (!isRecordFileName(read) || read == given) return "";
    return "the package reads " + read + "; " + given + " is checked in its place";
}

// What this machine cannot tell: the registry values, and the destinations
// on drives that no folder stands for.
std::vector<std::string> unknownsOf(const DryRun& result) {
    std::vector<std::string> unknowns;
    if (!host::readsRegistry() && !result.registries.empty()) {
        unknowns.push_back("whether the registry values exist and hold text (exit code 6) is not known on "
                           "this machine: run tlvkit.exe check on the Windows machine itself");
    }
    std::set<std::string> unseen;  // drives, as the destinations write them
    for (const FileVerdict& file : result.files) {
        if (!file.seen) unseen.insert(file.destination.substr(0, 1));
    }
    for (const std::string& drive : unseen) {
        unknowns.push_back("drive " + drive + ": is not mapped to a folder of this machine, so whether the "
                           "destinations' folders exist and what attributes the destinations have is not "
                           "known: give --drive " + drive + "=FOLDER");
    }
    return unknowns;
}

}  // namespace

DryRun dryRun(const fs::path& package, const fs::path& record, std::uint16_t language,
              const std::map<char, std::string>& drives, bool sealed, const std::vector<std::uint32_t>& codePages) {
    LanguageRun english = runIn(host::LANGUAGE_ENGLISH_US, package, record, drives, sealed, codePages);
    LanguageRun japanese = runIn(host::LANGUAGE_JAPANESE, package, record, drives, sealed, codePages);
    LanguageRun chosen = language == host::LANGUAGE_JAPANESE ? std::move(japanese) : std::move(english);
    // The chosen language's machine again, so that its paths map back to this host's.
    host::setMachine(machineFor(package, record, language, drives));
    DryRun result;
    result.language = language;
    result.stage = chosen.stage;
    result.code = chosen.code;
    result.exitCode = chosen.outcome.exitCode;
    if (result.stage == Stage::Loading) result.why = describeLoadFault(chosen.loadFault, *chosen.context);
    result.recordFile = textOf(fs::u8path(host::hostPath(chosen.context->productIniPath)));
    result.recordNote = recordNoteOf(record, *chosen.context, result.recordFile);
    result.context = std::move(chosen.context);
    result.files = std::move(chosen.files);
    result.registries = std::move(chosen.registries);
    result.unknowns = unknownsOf(result);
    result.japanese = language == host::LANGUAGE_JAPANESE ? chosen.outcome : japanese.outcome;
    result.english = language == host::LANGUAGE_JAPANESE ? english.outcome : chosen.outcome;
    host::setMachine({});
    return result;
}

}  // namespace tlvkit

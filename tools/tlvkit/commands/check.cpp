// check PACKAGE RECORD: what the applier would decide for that package on
// that installation, and the exit code it would end with; changes nothing.
#include <map>
#include <memory>
#include <optional>

#include "outcome/outcome_table.h"
#include "package/level_rules.h"
#include "tools/tlvkit/host/code_page.h"
#include "tools/tlvkit/host/host_machine.h"
#include "package/windows_text_rules.h"
#include "tools/tlvkit/commands/command.h"
#include "tools/tlvkit/commands/tlvkit.h"
#include "tools/tlvkit/file_io.h"
#include "tools/tlvkit/manifest/key_rules.h"
#include "tools/tlvkit/manifest/manifest.h"
#include "tools/tlvkit/text/applier_words.h"
#include "tools/tlvkit/text/json_text.h"
#include "tools/tlvkit/text/stored_text.h"
#include "tools/tlvkit/verdict/dry_run.h"
#include "tools/tlvkit/verdict/seal_check.h"

namespace fs = std::filesystem;

namespace tlvkit {

namespace {

struct CheckOptions {
    std::string package;
    std::string record;
    std::string language;  // "": the machine's own (tlvkit.exe), else ja
    bool json = false;
    std::vector<std::string> drives;  // LETTER=FOLDER
};

// "C=/srv/c" as the drive C and its folder.
std::map<char, std::string> drivesOf(const std::vector<std::string>& given) {
    std::map<char, std::string> drives;
    for (const std::string& text : given) {
        const char letter = text.empty() ? 0 : text[0];
        const bool isLetter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
        if (!isLetter || text.size() < 3 || text[1] != '=') {
            throw UsageError("--drive " + text + ": write a drive letter, '=' and the folder that stands for it, "
                             "such as --drive C=/srv/windows/c");
        }
        const fs::path folder = pathOf(text.substr(2));
        std::error_code error;
        if (!fs::is_directory(folder, error)) {
            throw UsageError("--drive " + text + ": " + text.substr(2) + " is not a folder");
        }
        drives[static_cast<char>(letter & ~0x20)] = textOf(fs::absolute(folder).lexically_normal());
    }
    return drives;
}

std::string quoted(const char* stored) { return "\"" + displayText(stored) + "\""; }

std::string targetName(char target) {
    const Product* product = findProduct(target);
    return product != nullptr ? productWords(*product) : "no product";
}

void printMessage(const Io& io, const char* languageName, const LanguageOutcome& outcome) {
    if (!outcome.hasBox) {
        io.out << "  " << languageName << ": no message box\n";
        return;
    }
    io.out << "  " << languageName << " box, caption " << quoted(outcome.title.c_str()) << ":\n";
    std::size_t begin = 0;
    for (;;) {
        const std::size_t newline = outcome.message.find('\n', begin);
        io.out << "    " << displayText(outcome.message.substr(begin, newline - begin)) << "\n";
        if (newline == std::string::npos) break;
        begin = newline + 1;
    }
}

void printPatch(const Io& io, const PatchContext& context) {
    const bool servicePack = recordsServicePack(context);
    io.out << "Patch         " << quoted(context.moduleName) << ": "
           << (servicePack ? "service pack " + std::to_string(context.spNo) + " (SPNO651)"
                           : "patch " + std::to_string(context.ptNo) + " (PTNO)")
           << " for version " << quoted(context.version) << " (" << displayText(context.versionDisp)
           << "), target " << displayText(std::string(context.target).substr(0, 1)) << " ("
           << targetName(context.target[0]) << ")\n";
}

void printInstallation(const Io& io, const PatchContext& context) {
    io.out << "Installation  " << displayText(context.productName) << " version " << quoted(context.installedVersion)
           << ", platform " << displayText(context.platform) << ", service pack " << context.installedSpNo
           << ", patch " << context.installedPtNo << ", edition marker " << quoted(context.editionMarker)
           << ", folder " << displayText(context.installDir) << "\n";
}

void printFiles(const Io& io, const DryRun& run) {
    io.out << "Files         " << run.files.size() << ", from SET\\" << displayText(run.context->platform) << "\n";
    std::size_t number = 0;
    for (const FileVerdict& file : run.files) {
        // The source is named alone when it is there: only the destination is added or replaced.
        io.out << "  " << ++number << "  mode " << displayText(file.mode) << "  " << displayText(file.sourceName)
               << (file.sourcePresent ? "" : "  MISSING") << "  -> " << displayText(file.destination);
        if (!file.problem.empty()) {
            io.out << "  (not replaced: " << file.problem << ")";
        } else {
            io.out << "  " << changeWord(file);
            if (file.inPlace) io.out << "  (written in place: no temporary name fits beside it)";
        }
        io.out << "\n";
    }
}

void printRegistries(const Io& io, const DryRun& run) {
    io.out << "Registry      " << run.registries.size() << " value(s)\n";
    std::size_t number = 0;
    for (const RegistryVerdict& value : run.registries) {
        io.out << "  " << ++number << "  " << (value.quoted ? "quote " : "skip  ") << displayText(value.entry.rootName)
               << "\\" << displayText(value.entry.subKey) << "  value " << quoted(value.entry.valueName);
        if (!value.problem.empty()) io.out << "  (fails: " << value.problem << ")";
        io.out << "\n";
    }
}

std::string verdictWords(const LanguageOutcome& outcome) {
    if (outcome.code == RESULT_OTHER_CODE_PAGE) {
        return "the applier refuses a package built for another code page, before changing anything";
    }
    switch (outcome.stage) {
        case Stage::Loading: return "the applier cannot load the package or the record";
        case Stage::Preconditions: return "the applier refuses the patch before changing anything";
        case Stage::Files: return "the applier stops at a file it cannot replace";
        case Stage::Registry: return "the applier stops at a registry value it cannot quote";
        case Stage::Record: return "the applier cannot write the new level into the installation record";
        case Stage::Passed: return "the applier would apply the patch";
    }
    return "";
}

bool isJapanese(const LanguageOutcome& outcome) { return outcome.language == host::LANGUAGE_JAPANESE; }

const char* interfaceWords(const LanguageOutcome& outcome) {
    return isJapanese(outcome) ? "a Japanese interface" : "an English interface";
}

// What a packaging engineer can do about the outcome in this language.
std::string adviceFor(const LanguageOutcome& outcome, const LanguageOutcome& other) {
    if (outcome.code == RESULT_OTHER_CODE_PAGE) {
        return "Its seal binds it to the code pages its names were built for: give the files ASCII names and "
               "build it with languages = ja, en if the package must run on " +
               std::string(isJapanese(outcome) ? "Japanese" : "English") + " Windows.";
    }
    if (outcome.stage == Stage::Passed) {
        return "A dry run cannot see whether the product is running or a destination is in use by another "
               "program (exit code " + std::to_string(EXIT_PRODUCT_RUNNING) + "), or whether a destination's folder "
               "refuses writing (" + std::to_string(EXIT_FILE_NOT_REPLACED) + ")" +
               (host::readsRegistry() ? std::string(".")
                                      : "; nor, on this machine, whether the registry values exist (" +
                                            std::to_string(EXIT_REGISTRY_FAILED) + ").");
    }
    if (!isJapanese(outcome) && other.stage == Stage::Passed && outcome.stage == Stage::Files) {
        return "Names stored in code page 932 are other names in code page 1252: give the files ASCII names if "
               "the package must run on English Windows.";
    }
    return "";
}

void printOutcome(const Io& io, const LanguageOutcome& outcome, const LanguageOutcome& other) {
    io.out << "\nOutcome under " << interfaceWords(outcome) << ": code " << outcome.code << ", exit code "
           << outcome.exitCode << ": " << verdictWords(outcome) << "\n";
    printMessage(io, isJapanese(outcome) ? "Japanese" : "English", outcome);
    for (const std::string& names : outcome.otherNames) {
        const std::size_t tab = names.find('\t');
        io.out << "  Writes " << names.substr(0, tab) << ", not " << names.substr(tab + 1)
               << ": code page 1252 reads the name's code page 932 bytes as other characters\n";
    }
    const std::string advice = adviceFor(outcome, other);
    if (!advice.empty()) io.out << "  " << advice << "\n";
}

// Line breaks stay line breaks; other control characters are shown as \xNN.
std::string jsonDisplay(const std::string& stored) {
    std::string text;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t newline = stored.find('\n', begin);
        text += displayText(stored.substr(begin, newline - begin));
        if (newline == std::string::npos) break;
        text += '\n';
        begin = newline + 1;
    }
    return jsonString(text);
}

std::string jsonOutcome(const LanguageOutcome& outcome, const LanguageOutcome& other) {
    std::string text = "{\"language\":" + jsonString(isJapanese(outcome) ? "ja" : "en") +
                       ",\"code\":" + std::to_string(outcome.code) +
                       ",\"exitCode\":" + std::to_string(outcome.exitCode) +
                       ",\"verdict\":" + jsonString(verdictWords(outcome)) + ",\"box\":";
    text += outcome.hasBox ? "{\"caption\":" + jsonDisplay(outcome.title) + ",\"text\":" + jsonDisplay(outcome.message) + "}"
                           : "null";
    return text + ",\"advice\":" + jsonString(adviceFor(outcome, other)) + "}";
}

void printJsonFiles(const Io& io, const DryRun& run) {
    bool first = true;
    for (const FileVerdict& file : run.files) {
        io.out << (first ? "" : ",") << "{\"mode\":" << jsonDisplay(file.mode)
               << ",\"source\":" << jsonDisplay(file.sourceName)
               << ",\"sourcePresent\":" << (file.sourcePresent ? "true" : "false")
               << ",\"destination\":" << jsonDisplay(file.destination)
               << ",\"change\":" << jsonString(file.problem.empty() ? changeWord(file) : "")
               << ",\"inPlace\":" << (file.inPlace ? "true" : "false") << ",\"problem\":" << jsonString(file.problem)
               << "}";
        first = false;
    }
}

void printJsonRegistries(const Io& io, const DryRun& run) {
    bool first = true;
    for (const RegistryVerdict& value : run.registries) {
        io.out << (first ? "" : ",") << "{\"quoted\":" << (value.quoted ? "true" : "false")
               << ",\"root\":" << jsonDisplay(value.entry.rootName) << ",\"key\":" << jsonDisplay(value.entry.subKey)
               << ",\"valueName\":" << jsonDisplay(value.entry.valueName)
               << ",\"problem\":" << jsonString(value.problem) << "}";
        first = false;
    }
}

// What a run that loaded the package found: the patch, the installation,
// the files, the registry values and what is not known here.
void printJsonLoaded(const Io& io, const DryRun& run) {
    const PatchContext& context = *run.context;
    io.out << ",\"patch\":{\"moduleName\":" << jsonDisplay(context.moduleName)
           << ",\"servicePack\":" << (recordsServicePack(context) ? "true" : "false")
           << ",\"level\":" << (recordsServicePack(context) ? context.spNo : context.ptNo)
           << ",\"version\":" << jsonDisplay(context.version) << ",\"target\":" << jsonDisplay(context.target)
           << "},\"installation\":{\"version\":" << jsonDisplay(context.installedVersion)
           << ",\"platform\":" << jsonDisplay(context.platform) << ",\"servicePack\":" << context.installedSpNo
           << ",\"patch\":" << context.installedPtNo << ",\"folder\":" << jsonDisplay(context.installDir)
           << "},\"files\":[";
    printJsonFiles(io, run);
    io.out << "],\"registry\":[";
    printJsonRegistries(io, run);
    io.out << "],\"notKnown\":[";
    bool first = true;
    for (const std::string& unknown : run.unknowns) {
        io.out << (first ? "" : ",") << jsonString(unknown);
        first = false;
    }
    io.out << "]";
}

void printJson(const Io& io, const fs::path& package, const fs::path& record, const DryRun& run,
               const LanguageOutcome& chosen, const LanguageOutcome& other) {
    io.out << "{\"package\":" << jsonString(textOf(fs::absolute(package)))
           << ",\"record\":" << jsonString(textOf(fs::absolute(record)))
           << ",\"recordNote\":" << jsonString(run.recordNote) << ",\"loaded\":"
           << (run.stage == Stage::Loading ? "false" : "true");
    if (run.stage == Stage::Loading) {
        io.out << ",\"whyNotLoaded\":" << jsonString(run.why);
    } else {
        printJsonLoaded(io, run);
    }
    io.out << ",\"exitCode\":" << chosen.exitCode << ",\"outcomes\":[" << jsonOutcome(chosen, other) << ","
           << jsonOutcome(other, chosen) << "]}\n";
}

// A package the applier refuses before it reads its description, and how
// check says so: the seal's word and the file named (JSON), the seal's line,
// and the applier's exit code with its meaning.
struct SealRefusal {
    const char* sealWord;
    const char* fileKey;  // nullptr: no file is named
    std::string file;
    std::string sealLine;
    int exitCode;
    const char* meaning;
};

int reportSealRefusal(const Io& io, const fs::path& package, const SealRefusal& refusal, bool json) {
    if (json) {
        io.out << "{\"package\":" << jsonString(textOf(fs::absolute(package))) << ",\"seal\":\"" << refusal.sealWord
               << "\"";
        if (refusal.fileKey != nullptr) io.out << ",\"" << refusal.fileKey << "\":" << jsonDisplay(refusal.file);
        io.out << ",\"exitCode\":" << refusal.exitCode << "}\n";
        return refusal.exitCode;
    }
    io.out << "Package       " << textOf(fs::absolute(package)) << "\n";
    io.out << "Seal          " << refusal.sealLine << "\n";
    io.out << "\nExit code " << refusal.exitCode << ": " << refusal.meaning << "\n";
    return refusal.exitCode;
}

// The package differs from its seal: 14, nothing changed.
SealRefusal alteredPackage(const std::string& altered) {
    return {"broken", "differs", altered,
            "broken: " + displayText(altered) +
                " differs from it; the applier changes nothing and says the package was altered",
            EXIT_PACKAGE_ALTERED, "the package was altered after it was built"};
}

// Its program is signed but carries no seal: 14 too, before the package is read.
SealRefusal signedUnsealed() {
    return {"signed without a seal", nullptr, "",
            std::string("none, but ") + APPLIER_FILE_NAME +
                " is signed: the applier refuses a signed program that tlvkit build did not seal",
            EXIT_PACKAGE_ALTERED, "the package was not built by tlvkit build"};
}

// Whole, but bound to code pages that the checked language's is not: 15.
SealRefusal otherCodePage(const std::vector<std::uint32_t>& codePages, std::uint32_t codePage) {
    std::string pages;
    for (const std::uint32_t page : codePages) pages += (pages.empty() ? "" : ", ") + std::to_string(page);
    return {"other code page", nullptr, "",
            "intact, built for code page " + pages + " only; under code page " + std::to_string(codePage) +
                " the applier changes nothing and says the package is for Windows of another code page",
            EXIT_OTHER_CODE_PAGE, exitCodeMeaning(EXIT_OTHER_CODE_PAGE)};
}

// A file of it is held by another program: 3, retry once it is let go.
SealRefusal packageInUse(const std::string& busy) {
    return {"in use", "inUse", busy,
            "not checked: " + displayText(busy) +
                " is held by another program; the applier changes nothing and says the file is in use",
            EXIT_PRODUCT_RUNNING, "a file of the package is in use; run again once it is let go"};
}

// The exit codes a dry run can end with, as the exit-code table words them
// for check: "0 applied, 1 other version, ...".
std::string checkExitCodes() {
    std::string list;
    for (const ExitCodeRow& row : EXIT_CODES) {
        if (row.checkWords == nullptr) continue;
        list += (list.empty() ? "" : ", ") + std::to_string(row.code) + " " + row.checkWords;
    }
    return list;
}

// The language asked for; else, on Windows, this machine's own interface
// language, which is the one a check run on the target machine means; else ja.
std::string languageOf(const CheckOptions& options) {
    if (!options.language.empty()) return options.language;
    const std::uint16_t own = host::hostInterfaceLanguage();
    return own == 0 || own == host::LANGUAGE_JAPANESE ? "ja" : "en";
}

// Only the question asked is answered: a path that names nothing, or a
// manifest given for a package, is a slip.
void refuseSlips(const CheckOptions& options, const fs::path& package, const fs::path& record) {
    std::error_code error;
    if (!fs::exists(package, error)) {
        throw UsageError("PACKAGE " + options.package + " does not exist: give a package folder or its " +
                         APPLIER_FILE_NAME);
    }
    if (!fs::exists(record, error)) {
        throw UsageError("RECORD " + options.record + " does not exist: give the installation record, or a "
                         "folder standing for the Windows directory (where a missing record means not installed)");
    }
    if (!fs::is_directory(package, error)) {
        const std::optional<std::string> content = readFileBytes(package);
        const std::string section = content ? manifestSection(*content) : "";
        if (!section.empty()) {
            throw UsageError("PACKAGE " + options.package + " is a manifest (it has a [" + section +
                             "] section): build it first with 'tlvkit build MANIFEST OUTDIR', then check the package");
        }
    }
}

// Why the applier refuses the sealed package before it changes anything, as
// it finds out in the run; nothing when it does not. `altered` is what the
// seal found broken before the description is read.
std::optional<SealRefusal> sealRefusalIn(const SealVerdict& seal, const DryRun& run, std::uint16_t language,
                                         std::string altered) {
    // The applier refuses a foreign code page once its record and description are read whole.
    if (run.code == RESULT_OTHER_CODE_PAGE && altered.empty() && inUseFirst(seal, nullptr, altered).empty()) {
        return otherCodePage(seal.codePages, windows_text::codePageOfLanguage(language));
    }
    const PatchContext& context = *run.context;
    // Every run past the preconditions replaces the files first, also one
    // that then stops at a registry value or the record.
    const bool reachesFiles = run.stage != Stage::Loading && run.stage != Stage::Preconditions;
    if (altered.empty() && reachesFiles) altered = brokenAtFiles(seal, context, run.files);
    const std::string busy = inUseFirst(seal, reachesFiles ? &context : nullptr, altered);
    if (!busy.empty()) return packageInUse(busy);
    if (!altered.empty()) return alteredPackage(altered);
    return std::nullopt;
}

void printLoadedRun(const Io& io, const DryRun& run) {
    const PatchContext& context = *run.context;
    printPatch(io, context);
    printInstallation(io, context);
    io.out << "Preconditions " << (run.stage == Stage::Preconditions ? "refused" : "passed") << "\n";
    printFiles(io, run);
    printRegistries(io, run);
    for (const std::string& unknown : run.unknowns) io.out << "Not known     " << unknown << "\n";
    if (run.stage == Stage::Passed || run.stage == Stage::Record) {
        io.out << "Level         "
               << (recordsServicePack(context) ? "SPNO651 := " + std::to_string(context.spNo)
                                           : "PTNO := " + std::to_string(context.ptNo))
               << " in " << run.recordFile << "\n";
    }
}

void printText(const Io& io, const CheckOptions& options, const fs::path& package, const fs::path& record,
               const SealVerdict& seal, const DryRun& run, const LanguageOutcome& chosen,
               const LanguageOutcome& other) {
    io.out << "Package       " << textOf(fs::absolute(package)) << "\n";
    io.out << "Seal          "
           << (!seal.sealed                ? "none (the applier checks nothing)"
               : seal.differences.empty() ? "intact"
                                          : "intact for what this run reads; other files differ (tlvkit verify)")
           << "\n";
    io.out << "Record        " << textOf(fs::absolute(record)) << "\n";
    if (!run.recordNote.empty()) io.out << "              (" << run.recordNote << ")\n";
    if (run.stage == Stage::Loading) {
        io.out << "Loading       refused: " << run.why << "\n";
    } else {
        printLoadedRun(io, run);
    }
    printOutcome(io, chosen, other);
    printOutcome(io, other, chosen);
    io.out << "\nExit code " << run.exitCode << ": the outcome under " << interfaceWords(chosen)
           << " (--language " << options.language << ")\n";
}

int runCheck(CheckOptions options, const Io& io) {
    options.language = languageOf(options);
    const fs::path package = pathOf(options.package);
    const fs::path record = pathOf(options.record);
    refuseSlips(options, package, record);
    const bool japanese = options.language == "ja";
    // A sealed package is checked first, as the applier checks it.
    const SealVerdict seal = verifySeal(packageFolderOf(package));
    if (seal.signedUnsealed) return reportSealRefusal(io, package, signedUnsealed(), options.json);
    const std::string altered = brokenBeforeLoading(seal);
    const std::uint16_t language = japanese ? host::LANGUAGE_JAPANESE : host::LANGUAGE_ENGLISH_US;
    const DryRun run = dryRun(package, record, language, drivesOf(options.drives), seal.sealed, seal.codePages);
    const std::optional<SealRefusal> refusal = sealRefusalIn(seal, run, language, altered);
    if (refusal) return reportSealRefusal(io, package, *refusal, options.json);
    const LanguageOutcome& chosen = japanese ? run.japanese : run.english;
    const LanguageOutcome& other = japanese ? run.english : run.japanese;
    if (options.json) {
        printJson(io, package, record, run, chosen, other);
    } else {
        printText(io, options, package, record, seal, run, chosen, other);
    }
    return run.exitCode;
}

}  // namespace

void addCheckCommand(CLI::App& app, const Io& io, int& exitCode) {
    auto options = std::make_shared<CheckOptions>();
    CLI::App* command = app.add_subcommand(
        "check", "Dry run: what the applier would decide for a package on an installation. Changes nothing.");
    command->add_option("PACKAGE", options->package, "the package folder (or its tlvpatch.exe)")->required();
    command->add_option("RECORD", options->record,
                        "the installation record; or a folder standing for the Windows directory")
        ->required();
    command->add_option("--language", options->language,
                        "the interface language of the machine: ja (Japanese, code page 932) or en (English, code "
                        "page 1252); by default tlvkit.exe takes the interface language of the Windows it runs on "
                        "(ja when Japanese, else en), tlvkit on other systems ja")
        ->check(CLI::IsMember({"ja", "en"}));
    command->add_flag("--json", options->json, "print JSON for scripts instead of text");
    command->add_option("--drive", options->drives,
                        "LETTER=FOLDER: the folder of this machine that stands for a drive, where the destinations "
                        "(their folders and attributes) are looked for; may be given for several drives")
        ->type_name("LETTER=FOLDER");
    command->footer("Runs the applier's own loaders, precondition check, file and registry plans, order of stages "
                    "and outcome table, as tlvpatch.exe in "
                    "PACKAGE would on a machine whose installation record is RECORD, and prints the verdict with "
                    "the message in English and Japanese. The exit code is the one the applier would end with "
                    "(" + checkExitCodes() + "); a usage error, such as a "
                    "PACKAGE or RECORD that does not exist, exits with " + std::to_string(EXIT_USAGE) + ".");
    command->callback([options, io, &exitCode] { exitCode = runCheck(*options, io); });
}

}  // namespace tlvkit

// record FILE: create or change an installation record, every value encoded
// as the product's installer writes it.
#include <memory>

#include "package/profile_text.h"
#include "package/fixed_texts.h"
#include "package/number_text.h"
#include "tools/tlvkit/commands/command.h"
#include "tools/tlvkit/commands/tlvkit.h"
#include "tools/tlvkit/file_io.h"
#include "tools/tlvkit/manifest/key_rules.h"
#include "tools/tlvkit/text/applier_words.h"
#include "tools/tlvkit/text/stored_text.h"
#include "tools/tlvkit/text/stored_value.h"

namespace fs = std::filesystem;

namespace tlvkit {

namespace {

struct RecordOptions {
    std::string file;
    std::string version;
    std::string platform;
    std::string servicePack;
    std::string patch;
    std::string edition;
    std::string dir;
    std::vector<std::string> settings;  // KEY=VALUE
    std::vector<std::string> givenEmpty;  // options given with an empty value
};

// A key that a line "KEY=value" of the record can hold and the profile calls
// find again: printable ASCII, no '=', no brackets, not a comment, no outer blanks.
std::string keyProblem(const std::string& key) {
    if (key.front() == ' ' || key.back() == ' ') return "has blanks around it";
    if (key.front() == ';') return "starts with ';', which makes the line a comment";
    for (const char character : key) {
        if (character < ' ' || character > '~') return "holds a character other than printable ASCII";
        if (character == '[' || character == ']') return "holds a bracket, which would open a section";
    }
    return "";
}

struct Change {
    std::string key;
    std::string text;  // code page 932
    std::string shown; // UTF-8, for the report
};

// A value asked for, before it is judged.
struct Asked {
    std::string key;
    std::string text;
    bool stored;  // already code page 932
};

// --set KEY=VALUE, each added to `asked` unless it is malformed.
void askSettings(const std::vector<std::string>& settings, std::vector<Asked>& asked,
                 std::vector<std::string>& errors) {
    for (const std::string& setting : settings) {
        const std::size_t equals = setting.find('=');
        if (equals == std::string::npos || equals == 0) {
            errors.push_back("--set \"" + setting + "\": write KEY=VALUE");
            continue;
        }
        const std::string key = setting.substr(0, equals);
        const std::string problem = keyProblem(key);
        if (!problem.empty()) {
            errors.push_back("--set \"" + setting + "\": the key " + problem);
            continue;
        }
        asked.push_back({key, setting.substr(equals + 1), false});
    }
}

// The values asked for, in the order the record keeps its keys.
std::vector<Asked> askedOf(const RecordOptions& options, std::vector<std::string>& errors) {
    std::vector<Asked> asked;
    auto ask = [&asked](const char* key, const std::string& utf8) {
        if (!utf8.empty()) asked.push_back({key, utf8, false});
    };
    ask("VERSION", options.version);
    ask("PLATFORM", options.platform);
    ask("SPNO651", options.servicePack);
    ask("PTNO", options.patch);
    if (options.edition == "standard") {
        asked.push_back({"VORN_INST", ENHANCED_NOT_INSTALLED_MARKER, true});
    } else if (options.edition == "enhanced") {
        asked.push_back({"VORN_INST", "", true});
    } else if (!options.edition.empty()) {
        errors.push_back("--edition \"" + options.edition + "\": use standard or enhanced");
    }
    ask("DIR", options.dir);
    askSettings(options.settings, asked, errors);
    return asked;
}

// The value as the record stores it, added to `changes` unless it cannot be
// stored at all; why the applier would not read it back in `errors`.
void addChange(const Asked& item, std::vector<Change>& changes, std::vector<std::string>& errors) {
    if (!item.stored && item.text.find_first_of("\r\n") != std::string::npos) {
        errors.push_back(item.key + ": the value holds a line break, which would end the line");
        return;
    }
    const std::optional<std::string> stored = item.stored ? item.text : storedFromUtf8(item.text);
    if (!stored) {
        errors.push_back(item.key + ": the value holds a character that code page 932 cannot store");
        return;
    }
    const SettingKey* rule = findKeyRule(RECORD_SECTION, item.key);
    if (rule != nullptr && rule->kind == ValueKind::Number && std::to_string(readNumber(stored->c_str())) != *stored) {
        errors.push_back(item.key + ": \"" + item.text + "\" is not a whole number such as 3");
    }
    if (rule != nullptr && stored->size() + 1 > rule->width) {
        errors.push_back(item.key + ": " + std::to_string(stored->size()) + " bytes, more than the " +
                         std::to_string(rule->width - 1) + " the applier reads");
    }
    if (encodeText(*stored).size() > STORED_VALUE_LIMIT) errors.push_back(item.key + ": too long to store");
    changes.push_back({item.key, *stored, displayText(*stored)});
}

// The changes asked for, in the order the record keeps its keys; the
// problems with them as one-line errors.
std::vector<Change> changesOf(const RecordOptions& options, std::vector<std::string>& errors) {
    const std::vector<Asked> asked = askedOf(options, errors);
    for (const std::string& option : options.givenEmpty) {
        errors.push_back(option + " is empty: leave it out to keep the record's value, or give one");
    }
    std::vector<Change> changes;
    for (const Asked& item : asked) addChange(item, changes, errors);
    return changes;
}

// Why no record may be created at `file`: its folder, and the values
// without which the applier refuses a record.
void judgeNewRecord(const RecordOptions& options, const fs::path& file, std::vector<std::string>& errors) {
    std::error_code error;
    const fs::path folder = fs::absolute(file).parent_path();
    if (!fs::is_directory(folder, error)) errors.push_back("the folder " + textOf(folder) + " does not exist");
    if (options.version.empty() || options.dir.empty()) {
        errors.push_back(options.file + " does not exist: a new record needs --version and --dir, without "
                         "which the applier refuses it");
    }
}

void reportWritten(const Io& io, const fs::path& file, bool existed, const std::vector<Change>& changes) {
    io.out << (existed ? "Changed " : "Created ") << textOf(file) << ":";
    for (const Change& change : changes) io.out << " " << change.key << "=\"" << change.shown << "\"";
    io.out << "\n";
    if (!isRecordFileName(textOf(file.filename()))) {
        io.err << "tlvkit record: note: the applier reads only " << listInWords(recordFileNames())
               << " in the Windows directory\n";
    }
}

int runRecord(const RecordOptions& options, const Io& io) {
    const fs::path file = pathOf(options.file);
    std::vector<std::string> errors;
    const std::vector<Change> changes = changesOf(options, errors);
    if (changes.empty() && errors.empty()) throw UsageError("nothing to change: give at least one option");

    std::error_code error;
    const bool exists = fs::exists(file, error);
    std::string content;
    if (exists) {
        std::string why;
        const std::optional<std::string> bytes = readFileBytes(file, &why);
        if (!bytes) {
            reportError(io, "record", "cannot read " + options.file + ": " + why);
            return EXIT_FAILED;
        }
        content = *bytes;
    } else {
        judgeNewRecord(options, file, errors);
    }
    if (!errors.empty()) {
        for (const std::string& problem : errors) reportError(io, "record", options.file + ": " + problem);
        reportError(io, "record", "nothing written");
        return EXIT_FAILED;
    }
    for (const Change& change : changes) {
        content = withProfileValue(content, RECORD_SECTION, change.key.c_str(), encodeText(change.text).c_str());
    }
    replaceFileBytes(file, content);
    reportWritten(io, file, exists, changes);
    return EXIT_OK;
}

}  // namespace

void addRecordCommand(CLI::App& app, const Io& io, int& exitCode) {
    auto options = std::make_shared<RecordOptions>();
    CLI::App* command = app.add_subcommand(
        "record", "Create or change an installation record (" + listInWords(recordFileNames()) + ").");
    command->add_option("FILE", options->file, "the record; created when it does not exist")->required();
    command->add_option("--version", options->version, "VERSION: the installed version, e.g. 65");
    command->add_option("--platform", options->platform, "PLATFORM: the package folder below SET, e.g. x86");
    command->add_option("--sp", options->servicePack, "SPNO651: the installed service-pack number");
    command->add_option("--pt", options->patch, "PTNO: the installed patch number");
    command->add_option("--edition", options->edition,
                        "VORN_INST: 'standard' writes the marker that the security-enhanced edition is not "
                        "installed; 'enhanced' writes an empty marker");
    command->add_option("--dir", options->dir, "DIR: the installation folder, e.g. 'C:\\Tolva'");
    command->add_option("--set", options->settings, "KEY=VALUE: any other value of section LICENSE (repeatable)");
    command->footer("Values are plain UTF-8 and are stored encoded in code page 932. Other keys and lines of an "
                    "existing record stay as they are.");
    command->callback([options, io, command, &exitCode] {
        options->givenEmpty.clear();
        for (const char* name : {"--version", "--platform", "--sp", "--pt", "--edition", "--dir"}) {
            const CLI::Option* option = command->get_option(name);
            if (option->count() > 0 && option->as<std::string>().empty()) options->givenEmpty.push_back(name);
        }
        exitCode = runRecord(*options, io);
    });
}

}  // namespace tlvkit

#include "tools/tlvkit/commands/tlvkit.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "tools/tlvkit/commands/command.h"
#include "tolva_version.h"

namespace tlvkit {

namespace {

std::string chosenCommand(const CLI::App& app) {
    const auto chosen = app.get_subcommands();
    return chosen.empty() ? "" : chosen.front()->get_name();
}

int usageError(const Io& io, const CLI::App& app, const std::string& message) {
    const std::string command = chosenCommand(app);
    const std::string name = command.empty() ? "tlvkit" : "tlvkit " + command;
    io.err << name << ": " << message << "\n"
           << "Run '" << name << " --help' for usage.\n";
    return EXIT_USAGE;
}

std::size_t editDistance(const std::string& left, const std::string& right) {
    std::vector<std::size_t> row(right.size() + 1);
    for (std::size_t j = 0; j <= right.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= left.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= right.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (left[i - 1] == right[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[right.size()];
}

// For arguments the parser did not expect: an option spelt nearly as one of
// the command's is named with the right spelling.
std::string extrasMessage(const CLI::App& app, const std::vector<std::string>& extras, const std::string& what) {
    const std::string command = chosenCommand(app);
    const CLI::App* scope = command.empty() ? &app : app.get_subcommand(command);
    for (const std::string& extra : extras) {
        if (extra.size() < 2 || extra[0] != '-') continue;
        const std::string given = extra.substr(0, extra.find('='));
        if (scope->get_option_no_throw(given) != nullptr || given == "--help" || given == "-h") continue;
        std::string best;
        std::size_t bestDistance = 3;  // at most two slips
        for (const CLI::Option* option : scope->get_options()) {
            for (const std::string& name : option->get_lnames()) {
                const std::size_t distance = editDistance(given, "--" + name);
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = "--" + name;
                }
            }
        }
        return "unknown option '" + given + "'" + (best.empty() ? "" : ": did you mean '" + best + "'?");
    }
    return what;
}

void describeApp(CLI::App& app) {
    app.name("tlvkit");
    app.require_subcommand(1);
    // tlvkit runs the applier's own core: both carry the one release version.
    app.set_version_flag("-V,--version",
                         "tlvkit " TOLVA_VERSION_TEXT "\n"
                         "applier " TOLVA_VERSION_TEXT " (the loaders, checks and outcome table of tlvpatch.exe "
                         TOLVA_VERSION_TEXT ", built into this tlvkit; the release ships that tlvpatch.exe beside it)",
                         "print tlvkit's version and the applier version it carries, then exit");
    app.footer("Run 'tlvkit COMMAND --help' for the options of a command. Texts on the terminal are UTF-8; "
               "the files store them in code page 932. A usage error exits with 64, a code the applier never "
               "ends with.");
}

void addCommands(CLI::App& app, const Io& io, int& exitCode) {
    addEncodeCommand(app, io, exitCode);
    addDecodeCommand(app, io, exitCode);
    addShowCommand(app, io, exitCode);
    addBuildCommand(app, io, exitCode);
    addRecordCommand(app, io, exitCode);
    addCheckCommand(app, io, exitCode);
    addInitCommand(app, io, exitCode);
    addVerifyCommand(app, io, exitCode);
}

// The parser would only say that a command is required: a first argument
// that names no command is told with the commands' names; "" otherwise.
std::string unknownCommandMessage(const CLI::App& app, const std::vector<std::string>& args) {
    bool knownCommand = false;
    std::vector<std::string> commandNames;
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
        knownCommand = knownCommand || (!args.empty() && command->check_name(args.front()));
        commandNames.push_back(command->get_name());
    }
    if (args.empty() || args.front().empty() || args.front()[0] == '-' || knownCommand) return "";
    // Init first, as an author starts with it; then the others as added.
    std::stable_partition(commandNames.begin(), commandNames.end(),
                          [](const std::string& name) { return name == "init"; });
    std::string names;
    for (std::size_t i = 0; i < commandNames.size(); ++i) {
        names += (i == 0 ? "" : i + 1 == commandNames.size() ? " and " : ", ") + commandNames[i];
    }
    return "unknown command '" + args.front() + "': the commands are " + names;
}

// Parses the command line, which runs the chosen command's callback: the
// exit code of help, the version or an error; nothing when the command ran
// and left its own.
std::optional<int> parseAndRun(CLI::App& app, const std::vector<std::string>& args, const Io& io) {
    std::vector<std::string> argvTexts{"tlvkit"};
    argvTexts.insert(argvTexts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& text : argvTexts) argv.push_back(text.data());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForHelp&) {
        io.out << app.help();
        return EXIT_OK;
    } catch (const CLI::CallForVersion& version) {
        io.out << version.what() << "\n";
        return EXIT_OK;
    } catch (const CLI::CallForAllHelp&) {
        io.out << app.help("", CLI::AppFormatMode::All);
        return EXIT_OK;
    } catch (const CLI::ExtrasError& error) {
        return usageError(io, app, extrasMessage(app, args, error.what()));
    } catch (const CLI::ParseError& error) {
        return usageError(io, app, error.what());
    } catch (const UsageError& error) {
        return usageError(io, app, error.what());
    } catch (const std::exception& error) {
        reportError(io, chosenCommand(app), error.what());
        return EXIT_FAILED;
    }
    return std::nullopt;
}

}  // namespace

void reportError(const Io& io, const std::string& command, const std::string& message) {
    io.err << "tlvkit " << command << ": " << message << "\n";
}

int runTlvkit(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const Io io{out, err};
    CLI::App app{"tlvkit: writes and reads the patch packages and installation records of the Tolva patch "
                 "applier (tlvpatch.exe)."};
    describeApp(app);
    int exitCode = EXIT_OK;
    addCommands(app, io, exitCode);
    const std::string unknown = unknownCommandMessage(app, args);
    if (!unknown.empty()) return usageError(io, app, unknown);
    return parseAndRun(app, args, io).value_or(exitCode);
}

}  // namespace tlvkit

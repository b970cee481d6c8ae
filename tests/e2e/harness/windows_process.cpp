#include "tests/e2e/harness/windows_process.h"

#include <stdexcept>

#include "tests/e2e/harness/box_peek.h"
#include "tests/e2e/harness/e2e_setup.h"
#include "tests/e2e/harness/wine_prefix.h"

namespace e2e {

WindowsProcess WindowsProcess::start(const std::string& program, const std::string& commandLine,
                                     const UiLanguage& language, const std::filesystem::path& workingDirectory) {
    return startIn(WinePrefix::shared(), program, commandLine, language, workingDirectory);
}

WindowsProcess WindowsProcess::startIn(const WinePrefix& prefix, const std::string& program,
                                       const std::string& commandLine, const UiLanguage& language,
                                       const std::filesystem::path& workingDirectory) {
    return WindowsProcess(prefix.start(std::string(TOOLS_FOLDER) + "\\" + LAUNCHER_PROGRAM,
                                       {program, hexOf(commandLine)}, language, workingDirectory, true));
}

std::optional<std::uint32_t> WindowsProcess::waitForExit(int timeoutMs) {
    const std::optional<int> launcherExit = launcher_.waitForExit(timeoutMs);
    if (!launcherExit) return std::nullopt;
    const std::string& output = launcher_.output();
    const std::size_t found = output.find("exit=");
    // The launcher's own code for a program that CreateProcessA could not
    // start; and 1, which it never returns, is Wine's loader failing before
    // the launcher's own code ran.
    constexpr int NOT_STARTED = 3;
    constexpr int LOADER_FAILED = 1;
    if (*launcherExit == NOT_STARTED || (*launcherExit == LOADER_FAILED && found == std::string::npos)) {
        throw ProgramNotStarted("the launcher ended with " + std::to_string(*launcherExit) +
                                " before the program ran: " + output);
    }
    if (*launcherExit != 0 || found == std::string::npos) {
        throw std::runtime_error("the launcher ended with " + std::to_string(*launcherExit) +
                                 " without the program's exit code (killed, or the program did not start)");
    }
    return static_cast<std::uint32_t>(std::stoul(output.substr(found + 5)));
}

std::string commandLineOf(const std::string& program, const std::vector<std::string>& args) {
    std::string line = "\"" + program + "\"";
    for (const std::string& arg : args) {
        line += " ";
        line += arg.find(' ') == std::string::npos && !arg.empty() ? arg : "\"" + arg + "\"";
    }
    return line;
}

}  // namespace e2e

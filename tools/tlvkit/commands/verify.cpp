// verify PACKAGE: whether a package is as `tlvkit build` sealed it.
#include <algorithm>
#include <memory>

#include "tools/tlvkit/commands/command.h"
#include "tools/tlvkit/commands/tlvkit.h"
#include "tools/tlvkit/file_io.h"
#include "tools/tlvkit/text/stored_text.h"
#include "tools/tlvkit/verdict/seal_check.h"

namespace fs = std::filesystem;

namespace tlvkit {

namespace {

int runVerify(const std::string& package, const Io& io) {
    const fs::path path = pathOf(package);
    std::error_code error;
    if (!fs::exists(path, error)) throw UsageError("PACKAGE " + package + " does not exist: give a package folder");
    const fs::path folder = packageFolderOf(path);
    const SealVerdict verdict = verifySeal(folder);
    if (!verdict.sealed) {
        io.out << textOf(folder) << ": not sealed (its tlvpatch.exe carries no seal)\n";
        return EXIT_FAILED;
    }
    if (verdict.files == 0 && !verdict.inUse.empty()) {
        io.out << textOf(folder) << ": " << displayText(verdict.inUse.front())
               << " is held by another program and cannot be read; verify again once it is let go\n";
        return EXIT_FAILED;
    }
    if (verdict.differences.empty()) {
        io.out << textOf(folder) << ": as built (" << verdict.files << " file(s) match the seal)\n";
        return EXIT_OK;
    }
    for (const std::string& name : verdict.differences) {
        const bool missing = std::find(verdict.missing.begin(), verdict.missing.end(), name) != verdict.missing.end();
        io.out << textOf(folder) << ": " << displayText(name) << " differs from the seal"
               << (missing ? " (it is missing)" : "") << "\n";
    }
    return EXIT_FAILED;
}

}  // namespace

void addVerifyCommand(CLI::App& app, const Io& io, int& exitCode) {
    auto package = std::make_shared<std::string>();
    CLI::App* command = app.add_subcommand("verify", "Whether a package is as tlvkit build sealed it.");
    command->add_option("PACKAGE", *package, "the package folder (or its tlvpatch.exe)")->required();
    command->footer("Checks tlvSeal.txt against the digest in the package's tlvpatch.exe, then tlvIni.ini and every "
                    "file under SET against tlvSeal.txt, as the applier does before it changes anything. Exit code "
                    "0: the package is as built; 1: it is not sealed, or a file differs (each is named, "
                    "tlvSeal.txt when the record itself was changed; a file under SET that the record does not "
                    "name differs too); 64: a usage error. An unsigned package proves only that nothing changed "
                    "since someone ran build: sign tlvpatch.exe to know who.");
    command->callback([package, io, &exitCode] { exitCode = runVerify(*package, io); });
}

}  // namespace tlvkit

// init MANIFEST: a commented manifest to start a patch from.
#include <memory>

#include "tools/tlvkit/commands/command.h"
#include "tools/tlvkit/commands/tlvkit.h"
#include "tools/tlvkit/file_io.h"
#include "tools/tlvkit/manifest/manifest_reference.h"

namespace fs = std::filesystem;

namespace tlvkit {

namespace {

int runInit(const std::string& manifest, const Io& io) {
    const fs::path path = pathOf(manifest);
    std::error_code error;
    if (fs::exists(path, error)) {
        reportError(io, "init", manifest + " exists: init never overwrites a file; give a new name");
        return EXIT_FAILED;
    }
    writeFileBytes(path, manifestTemplate());
    io.out << "Wrote " << manifest << ": fill it in, then run 'tlvkit build " << manifest << " OUTDIR'\n";
    return EXIT_OK;
}

}  // namespace

void addInitCommand(CLI::App& app, const Io& io, int& exitCode) {
    auto manifest = std::make_shared<std::string>();
    CLI::App* command = app.add_subcommand("init", "Write a commented manifest template to start a patch from.");
    command->add_option("MANIFEST", *manifest, "the manifest to create; an existing file is never overwritten")
        ->required();
    command->footer(manifestReference());
    command->callback([manifest, io, &exitCode] { exitCode = runInit(*manifest, io); });
}

}  // namespace tlvkit

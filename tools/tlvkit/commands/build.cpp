// build MANIFEST OUTDIR: a complete package from a plain manifest, refused
// whole, before anything is written, when the applier would refuse any part
// of it or read it otherwise.
#include <algorithm>
#include <memory>
#include <optional>
#include <set>

#include "outcome/exit_codes.h"
#include "package/windows_text_rules.h"
#include "tools/tlvkit/commands/command.h"
#include "tools/tlvkit/commands/tlvkit.h"
#include "tools/tlvkit/file_io.h"
#include "tools/tlvkit/manifest/key_rules.h"
#include "tools/tlvkit/manifest/manifest.h"
#include "tools/tlvkit/manifest/manifest_reference.h"
#include "tools/tlvkit/plan/description_round_trip.h"
#include "tools/tlvkit/plan/package_plan.h"
#include "tools/tlvkit/text/stored_text.h"
#include "tools/tlvkit/writer/output_folder.h"
#include "tools/tlvkit/writer/package_writer.h"
#include "tools/tlvkit/writer/seal_writer.h"

namespace fs = std::filesystem;

namespace tlvkit {

namespace {

struct BuildOptions {
    std::string manifest;
    std::string outDir;
    std::string applier;
    bool replace = false;
};

// The former package's files that the new one does not hold (a stray file
// under SET\, a file of a platform or a name no longer built), as the
// package names them: --replace removes them with the rest.
std::vector<std::string> formerFilesNotKept(const fs::path& outDir, const PackagePlan& plan) {
    std::set<std::string> kept{DESCRIPTION_FILE_NAME, APPLIER_FILE_NAME};
    for (const PackageFile& file : plan.files) kept.insert("SET\\" + file.platform + "\\" + file.nameInPackage);
    std::vector<std::string> dropped;
    std::error_code error;
    for (fs::recursive_directory_iterator entry(outDir, error), end; !error && entry != end; entry.increment(error)) {
        if (entry->is_directory(error)) continue;
        std::string name = textOf(entry->path().lexically_relative(outDir));
        std::replace(name.begin(), name.end(), '/', '\\');
        if (kept.count(name) == 0) dropped.push_back(name);
    }
    std::sort(dropped.begin(), dropped.end());
    return dropped;
}

// The folders below the installation folder that the destinations lie in
// (code page 932, walked by characters: a trail byte may be 0x5C).
std::set<std::string> destinationFolders(const PackagePlan& plan) {
    std::set<std::string> folders;
    for (const auto& fields : plan.expected.files) {
        const std::string& destination = fields[2];
        std::size_t end = 0;
        for (std::size_t at = 0; at < destination.size(); at += windows_text::characterLength(destination, at, true)) {
            if (destination[at] == '\\') end = at;
        }
        if (end > 0) folders.insert(destination.substr(0, end));
    }
    return folders;
}

// The manifest's bytes, or nothing once why it cannot be read (or is no
// UTF-8) is reported.
std::optional<std::string> readManifest(const BuildOptions& options, const fs::path& manifestPath, const Io& io) {
    std::string readProblem;
    const std::optional<std::string> text = readFileBytes(manifestPath, &readProblem);
    if (!text) {
        reportError(io, "build", "cannot read the manifest " + options.manifest + ": " + readProblem);
        return std::nullopt;
    }
    const std::string encodingProblem = manifestEncodingProblem(*text);
    if (!encodingProblem.empty()) {
        reportError(io, "build", "the manifest " + options.manifest + " " + encodingProblem);
        return std::nullopt;
    }
    return text;
}

// The files of the author that OUTDIR must not hold: the manifest, every
// source (thousands of lines may share one: each is judged once) and the applier.
std::vector<fs::path> authorFilesOf(const fs::path& manifestPath, const std::optional<PackagePlan>& plan) {
    std::vector<fs::path> authorFiles{manifestPath};
    if (!plan) return authorFiles;
    std::set<fs::path> sources;
    for (const PackageFile& file : plan->files) {
        if (sources.insert(file.source).second) authorFiles.push_back(file.source);
    }
    authorFiles.push_back(plan->applier);
    return authorFiles;
}

// The package the manifest makes, with every problem of it in `errors`: its
// lines, the output folder, the applier, and last the description as the
// applier reads it back.
std::optional<PackagePlan> judgedPlan(const BuildOptions& options, const fs::path& manifestPath,
                                      const std::string& text, const fs::path& outDir,
                                      std::vector<std::string>& errors) {
    std::vector<ManifestError> syntaxErrors;
    const Manifest manifest = parseManifest(options.manifest, text, syntaxErrors);
    for (const ManifestError& error : syntaxErrors) {
        errors.push_back(options.manifest + ":" + std::to_string(error.line) + ": " + error.message);
    }
    const fs::path manifestDir = fs::absolute(manifestPath).parent_path();
    std::optional<PackagePlan> plan = planPackage(manifest, manifestDir, options.applier, errors);
    const std::string outProblem = outputFolderProblem(outDir, options.replace, authorFilesOf(manifestPath, plan));
    if (!outProblem.empty()) errors.push_back(outProblem);
    if (plan) {
        const std::string sealProblem = sealResourceProblem(plan->applier);
        if (!sealProblem.empty()) errors.push_back(sealProblem);
    }
    if (plan && errors.empty()) {
        // A problem of one line starts with its number.
        for (const std::string& problem : roundTripProblems(*plan)) {
            const bool atLine = !problem.empty() && problem[0] >= '0' && problem[0] <= '9';
            errors.push_back(options.manifest + (atLine ? ":" : ": ") + problem);
        }
    }
    return plan;
}

void reportBuilt(const Io& io, const fs::path& outDir, const PackagePlan& plan,
                 const std::vector<std::string>& dropped) {
    io.out << "Built " << textOf(outDir) << ": " << DESCRIPTION_FILE_NAME << " (" << plan.expected.files.size()
           << " file(s), " << plan.expected.registries.size() << " registry value(s)), " << APPLIER_FILE_NAME;
    for (const std::string& platform : plan.platforms) io.out << ", SET\\" << platform;
    io.out << "\n";
    const std::set<std::string> folders = destinationFolders(plan);
    if (!folders.empty()) {
        io.out << "The applier creates no folder: the installation folder must hold";
        for (const std::string& folder : folders) io.out << " " << displayText(folder) << "\\";
        io.out << "\n";
    }
    for (const std::string& name : dropped) {
        io.out << "Removed " << name << " of the former package: the new one does not hold it\n";
    }
    io.out << "Sealed: " << SEAL_RECORD_FILE_NAME << " holds the SHA-256 of " << DESCRIPTION_FILE_NAME
           << " and of every file under SET, and " << APPLIER_FILE_NAME
           << " the digest of that record. Sign the package's " << APPLIER_FILE_NAME
           << " now (osslsigncode or signtool): the signature then covers the whole package.\n";
}

int runBuild(const BuildOptions& options, const Io& io) {
    const fs::path manifestPath = pathOf(options.manifest);
    const std::optional<std::string> text = readManifest(options, manifestPath, io);
    if (!text) return EXIT_FAILED;
    std::vector<std::string> errors;
    const fs::path outDir = normalOutputFolder(options.outDir);
    const std::optional<PackagePlan> plan = judgedPlan(options, manifestPath, *text, outDir, errors);
    if (!errors.empty() || !plan) {
        for (const std::string& error : errors) reportError(io, "build", error);
        reportError(io, "build", "nothing written (" + std::to_string(errors.size()) + " problem(s))");
        return EXIT_FAILED;
    }
    std::error_code error;
    const std::vector<std::string> dropped =
        options.replace && fs::exists(outDir, error) ? formerFilesNotKept(outDir, *plan) : std::vector<std::string>{};
    const std::string warning = writePackage(*plan, outDir);
    if (!warning.empty()) io.err << "tlvkit build: warning: " << warning << "\n";
    reportBuilt(io, outDir, *plan, dropped);
    return EXIT_OK;
}

}  // namespace

void addBuildCommand(CLI::App& app, const Io& io, int& exitCode) {
    auto options = std::make_shared<BuildOptions>();
    CLI::App* command = app.add_subcommand(
        "build", "Make a complete package (tlvIni.ini, SET\\<platform>\\..., tlvpatch.exe) from a manifest.");
    command->add_option("MANIFEST", options->manifest, "the manifest (described below)")->required();
    command->add_option("OUTDIR", options->outDir, "the package folder to create")->required();
    command->add_option("--applier", options->applier,
                        "the tlvpatch.exe to copy into the package (instead of [PACKAGE] applier)");
    command->add_flag("--replace", options->replace, "replace the package already in OUTDIR");
    command->footer(std::string("Every problem is reported, one line each, and nothing is written while there is "
                                "one. The same manifest and files always give a byte-identical package. OUTDIR "
                                "is written beside itself and renamed into place: it never holds the manifest or "
                                "a source, and an existing package is kept until the new one stands.\n\n"
                                "Every package is sealed: tlvSeal.txt records the size and SHA-256 of tlvIni.ini "
                                "and of every file under SET, and the digest of that record is written into the "
                                "package's own tlvpatch.exe, which refuses (exit code " +
                                std::to_string(EXIT_PACKAGE_ALTERED) +
                                ") to change anything when "
                                "the package differs; a package whose names hold Japanese text also refuses (exit "
                                "code " + std::to_string(EXIT_OTHER_CODE_PAGE) + ") Windows of another code page than its languages'. Sign that tlvpatch.exe "
                                "afterwards, so that the elevation prompt vouches for the whole package (the "
                                "password read from a file, never given on the command line):\n"
                                "  osslsigncode sign -pkcs12 CERT.pfx -readpass PASSWORD-FILE -h sha256 \\\n"
                                "      -ts http://timestamp.example -in OUTDIR/tlvpatch.exe -out signed.exe\n"
                                "  mv signed.exe OUTDIR/tlvpatch.exe\n"
                                "or on Windows, with the certificate in the user's store:\n"
                                "  signtool sign /fd SHA256 /a /n \"SIGNER NAME\" /tr http://timestamp.example ^\n"
                                "      /td SHA256 OUTDIR\\tlvpatch.exe\n"
                                "Unsigned, the seal only shows what changed after the build (tlvkit verify): "
                                "whoever can change the package can also replace tlvpatch.exe.\n\n") +
                    manifestReference());
    command->callback([options, io, &exitCode] { exitCode = runBuild(*options, io); });
}

}  // namespace tlvkit

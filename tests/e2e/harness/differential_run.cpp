#include "tests/e2e/harness/differential_run.h"

#include <filesystem>
#include <stdexcept>

#include "package/fixed_texts.h"
#include "tests/e2e/harness/dos_attributes.h"
#include "tests/e2e/harness/e2e_setup.h"
#include "tests/e2e/harness/encoded_ini.h"
#include "tests/e2e/harness/file_bytes.h"
#include "tests/e2e/harness/native_kit.h"
#include "tests/e2e/harness/windows_process.h"

namespace fs = std::filesystem;

namespace e2e {

namespace {

constexpr int RUN_TIMEOUT_MS = 60000;
const fs::perms READ_ONLY = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

std::string sourceFolderOf(const DifferentialCase& drawn) { return "C:\\src\\" + std::to_string(drawn.number); }

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Every installation record of the Windows directory, in whatever capitals
// an earlier case wrote it, goes.
void removeRecords(const WinePrefix& prefix) {
    for (const auto& item : fs::directory_iterator(prefix.windowsDirectory())) {
        const std::string name = lowerAscii(item.path().filename().string());
        if (name == "tolva.ini" || name == "vorncreator.ini" || name == "vornlogmng.ini") {
            fs::permissions(item.path(), fs::perms::owner_write, fs::perm_options::add);
            fs::remove(item.path());
        }
    }
}

void writeRecord(const WinePrefix& prefix, const DifferentialCase& drawn) {
    if (drawn.recordName.empty()) return;
    IniValues values;
    if (drawn.recordVersion) values.emplace_back("VERSION", *drawn.recordVersion);
    if (drawn.recordPlatform) values.emplace_back("PLATFORM", *drawn.recordPlatform);
    if (drawn.recordServicePack) values.emplace_back("SPNO651", std::to_string(*drawn.recordServicePack));
    if (drawn.recordPatch) values.emplace_back("PTNO", std::to_string(*drawn.recordPatch));
    if (drawn.recordStandardEdition) {
        values.emplace_back("VORN_INST", *drawn.recordStandardEdition ? ENHANCED_NOT_INSTALLED_MARKER : "");
    }
    if (drawn.recordHasDir) values.emplace_back("DIR", drawn.installDir + (drawn.dirEndsInSeparator ? "\\" : ""));
    const fs::path record = prefix.windowsDirectory() / drawn.recordName;
    writeEncodedIni(record, "LICENSE", values);
    if (drawn.recordReadOnly) fs::permissions(record, READ_ONLY);
}

void layOutInstallation(const WinePrefix& prefix, const DifferentialCase& drawn) {
    if (drawn.installDirMissing) return;
    fs::create_directories(prefix.unixPath(drawn.installDirOnDisk));
    for (const CaseFile& file : drawn.files) {
        if (file.folderMissing) continue;
        std::string folder = drawn.installDirOnDisk;
        if (!file.folder.empty()) folder += "\\" + (file.folderOtherCase ? inOtherCase(file.folder) : file.folder);
        fs::create_directories(prefix.unixPath(folder));
        if (file.state == DestinationState::Absent) continue;
        const std::string name = file.state == DestinationState::OtherCase ? inOtherCase(file.name) : file.name;
        const fs::path destination = prefix.unixPath(folder + "\\" + name);
        writeBytes(destination, "old " + name + "\r\n");
        switch (file.state) {
            case DestinationState::ReadOnly: fs::permissions(destination, READ_ONLY); break;
            case DestinationState::Hidden: setDosAttributes(destination, DOS_HIDDEN); break;
            case DestinationState::System: setDosAttributes(destination, DOS_SYSTEM); break;
            default: break;
        }
    }
}

// Builds the package as a packaging engineer would; "" or why build refused.
std::string buildPackage(const WinePrefix& prefix, const DifferentialCase& drawn) {
    const fs::path source = prefix.unixPath(sourceFolderOf(drawn));
    writeBytes(source / "patch.ini", drawn.manifest());
    for (const CaseFile& file : drawn.files) writeBytes(source / "payload" / fs::u8path(file.source), file.payload);
    const fs::path applier = prefix.unixPath(std::string(TOOLS_FOLDER) + "\\" + APPLIER_PROGRAM);
    const KitResult built = runNativeKit({"build", "--applier", applier.string(), (source / "patch.ini").string(),
                                          prefix.unixPath(packageFolderOf(drawn)).string()},
                                         source / "build-stderr.txt");
    return built.exitCode == 0 ? "" : "tlvkit build refused the manifest (exit code " +
                                          std::to_string(built.exitCode) + "):\n" + built.err;
}

void alterPackage(const WinePrefix& prefix, const DifferentialCase& drawn) {
    if (drawn.unsealed) {
        const fs::path folder = prefix.unixPath(packageFolderOf(drawn));
        fs::remove(folder / "tlvSeal.txt");
        fs::copy_file(prefix.unixPath(std::string(TOOLS_FOLDER) + "\\" + APPLIER_PROGRAM), folder / APPLIER_PROGRAM,
                      fs::copy_options::overwrite_existing);
    }
    if (drawn.alteredFile.empty()) return;
    const fs::path file = prefix.unixPath(packageFolderOf(drawn) + "\\" + drawn.alteredFile);
    std::string bytes = readBytes(file).value_or("");
    if (bytes.empty()) throw std::runtime_error("no file to alter at " + file.string());
    bytes[drawn.alteredOffset % bytes.size()] ^= 0x01;
    writeBytes(file, bytes);
}

const UiLanguage& languageOf(const DifferentialCase& drawn) { return drawn.japaneseInterface ? JAPANESE : ENGLISH_US; }

}  // namespace

std::string packageFolderOf(const DifferentialCase& drawn) { return "C:\\p\\" + std::to_string(drawn.number); }

std::vector<std::string> checkArguments(const DifferentialCase& drawn) {
    return {"check", packageFolderOf(drawn), "C:\\windows", "--language", drawn.japaneseInterface ? "ja" : "en"};
}

namespace {

// A program that Wine could not start at all (its loader failing under load,
// before any of the program's code ran) is no answer of the program's.
struct NotStarted : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Checks the case, then applies it, on the machine as laid out.
void checkThenApply(const WinePrefix& prefix, const DifferentialCase& drawn, CaseResult& result) {
    const fs::path packageUnix = prefix.unixPath(packageFolderOf(drawn));
    ChildProcess check = prefix.start(std::string(TOOLS_FOLDER) + "\\" + KIT_PROGRAM, checkArguments(drawn),
                                      languageOf(drawn), packageUnix, true);
    const std::optional<int> predicted = check.waitForExit(RUN_TIMEOUT_MS);
    if (!predicted) {
        check.kill();
        result.problem = "tlvkit.exe check did not end within " + std::to_string(RUN_TIMEOUT_MS) + " ms";
        return;
    }
    // check's report always starts with the package; Wine's loader failing ends with 1 and prints none.
    if (*predicted == 1 && check.output().find("Package") == std::string::npos) {
        throw NotStarted("tlvkit.exe check ended with 1 without a report: " + check.output());
    }
    result.predicted = *predicted;
    result.checkOutput = check.output();

    const std::string applier = packageFolderOf(drawn) + "\\" + APPLIER_PROGRAM;
    WindowsProcess applied =
        WindowsProcess::startIn(prefix, applier, "\"" + applier + "\" /Silent", languageOf(drawn), packageUnix);
    std::optional<std::uint32_t> actual;
    try {
        actual = applied.waitForExit(RUN_TIMEOUT_MS);
    } catch (const std::runtime_error& error) {
        throw NotStarted(error.what());
    }
    if (!actual) {
        applied.kill();
        result.problem = "tlvpatch.exe /Silent did not end within " + std::to_string(RUN_TIMEOUT_MS) + " ms";
        return;
    }
    result.actual = *actual;
}

}  // namespace

CaseResult runCase(const WinePrefix& prefix, const DifferentialCase& drawn) {
    CaseResult result;
    try {
        result.problem = buildPackage(prefix, drawn);
        if (!result.problem.empty()) return result;
        alterPackage(prefix, drawn);
        // A program that Wine could not start is tried once more, on the machine laid out afresh.
        for (int attempt = 1;; ++attempt) {
            try {
                if (attempt > 1 && !drawn.installDirMissing) fs::remove_all(prefix.unixPath(drawn.installDirOnDisk));
                removeRecords(prefix);
                writeRecord(prefix, drawn);
                layOutInstallation(prefix, drawn);
                checkThenApply(prefix, drawn, result);
                break;
            } catch (const NotStarted& error) {
                if (attempt == 2) throw;
                result.retried = error.what();
            }
        }
    } catch (const std::exception& error) {
        result.problem = error.what();
        if (!result.retried.empty()) result.problem += " (also on the first attempt: " + result.retried + ")";
    }
    return result;
}

}  // namespace e2e

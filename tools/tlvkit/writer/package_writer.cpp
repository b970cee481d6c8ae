#include "tools/tlvkit/writer/package_writer.h"

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

#include "apply/files/byte_shift.h"
#include "platform/scope_exit.h"
#include "tools/tlvkit/file_io.h"
#include "tools/tlvkit/manifest/key_rules.h"
#include "tools/tlvkit/writer/seal_writer.h"

namespace fs = std::filesystem;

namespace tlvkit {

namespace {

// Files are copied through a buffer of this size, so that memory does not
// grow with them.
constexpr std::size_t COPY_BLOCK = 1 << 20;

}  // namespace

// "bin\tolva.exe" below SET\<platform>, as this host names it.
fs::path packagePath(const fs::path& root, const PackageFile& file) {
    fs::path path = root / "SET" / file.platform;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t separator = file.nameInPackage.find('\\', begin);
        path /= pathOf(file.nameInPackage.substr(begin, separator == std::string::npos ? std::string::npos
                                                                                         : separator - begin));
        if (separator == std::string::npos) return path;
        begin = separator + 1;
    }
}

namespace {

void copyFile(const fs::path& source, const fs::path& target, ByteShift shift, std::vector<char>& block) {
    std::ifstream in(source, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + textOf(source) + ": " + std::strerror(errno));
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + textOf(target) + ": " + std::strerror(errno));
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto count = static_cast<std::size_t>(in.gcount());
        shiftBytes(reinterpret_cast<unsigned char*>(block.data()), count, shift);
        out.write(block.data(), static_cast<std::streamsize>(count));
    }
    if (in.bad()) throw std::runtime_error("cannot read " + textOf(source));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + textOf(target));
}

void writeInto(const PackagePlan& plan, const fs::path& folder) {
    fs::create_directories(folder);
    writeFileBytes(folder / DESCRIPTION_FILE_NAME, plan.description);
    std::vector<char> block(COPY_BLOCK);
    for (const PackageFile& file : plan.files) {
        const fs::path target = packagePath(folder, file);
        fs::create_directories(target.parent_path());
        copyFile(file.source, target, file.stored, block);
    }
    copyFile(plan.applier, folder / APPLIER_FILE_NAME, ByteShift::None, block);
    sealPackage(plan, folder);
}

fs::path besideWithSuffix(const fs::path& outDir, const std::string& suffix) {
    return outDir.parent_path() / pathOf("." + textOf(outDir.filename()) + suffix);
}

constexpr char STAGING_SUFFIX[] = ".tlvkit-partial";

// The half-written packages that interrupted builds left beside `outDir`.
// None is the only copy of anything; each is removed without following a
// link, and one that is not ours to remove (another user's, in a shared
// folder) stays.
void removeFormerStaging(const fs::path& outDir) {
    const std::string prefix = "." + textOf(outDir.filename()) + STAGING_SUFFIX;
    std::error_code error;
    std::vector<fs::path> leftovers;
    for (fs::directory_iterator it(outDir.parent_path(), error), end; !error && it != end; it.increment(error)) {
        if (textOf(it->path().filename()).rfind(prefix, 0) == 0) leftovers.push_back(it->path());
    }
    for (const fs::path& leftover : leftovers) {
        std::error_code ignored;
        removeTree(leftover, ignored);
    }
}

// A new folder beside `outDir` under a name nobody could have known, so that
// nothing made there beforehand (a link in a shared folder such as /tmp) is
// ever written through: creating a folder never follows a link, and a name
// that exists is drawn again.
fs::path createStagingFolder(const fs::path& outDir) {
    // The folders above OUTDIR are the engineer's to name, and are made as given.
    fs::create_directories(outDir.parent_path());
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char tag[20];
        std::snprintf(tag, sizeof tag, "-%08x%08x", random(), random());
        const fs::path folder = besideWithSuffix(outDir, std::string(STAGING_SUFFIX) + tag);
        std::error_code error;
        if (fs::create_directory(folder, error)) return folder;
        if (error) throw fs::filesystem_error("cannot create the staging folder", folder, error);
    }
    throw std::runtime_error("cannot create a staging folder beside " + textOf(outDir) + ": every name drawn exists");
}

}  // namespace

fs::path setAsideFolder(const fs::path& outDir) { return besideWithSuffix(outDir, ".tlvkit-former"); }

std::string writePackage(const PackagePlan& plan, const fs::path& outDir, const FolderRemover& removeFormer) {
    const fs::path aside = setAsideFolder(outDir);
    std::error_code error;
    // Leftovers of an interrupted build: a half-written package is never the
    // only copy of anything; a former package set aside is, unless a whole
    // package stands at OUTDIR (the caller refuses the other case).
    removeFormerStaging(outDir);
    if (fs::exists(outDir, error)) removeTree(aside);
    const fs::path partial = createStagingFolder(outDir);
    // The half-written package goes on every way out until it is renamed in.
    platform::ScopeExit removePartial([&partial] {
        std::error_code ignored;
        removeTree(partial, ignored);
    });
    writeInto(plan, partial);
    const bool former = fs::exists(outDir, error);
    if (former) {
        fs::rename(outDir, aside, error);
        if (error) {
            throw std::runtime_error("cannot move the former package " + textOf(outDir) + " aside: " +
                                     error.message() + "; it stays as it was");
        }
    }
    fs::rename(partial, outDir, error);
    if (error) {
        const std::string why = error.message();
        if (former) fs::rename(aside, outDir, error);
        throw std::runtime_error("cannot rename the new package to " + textOf(outDir) + ": " + why +
                                 (former ? "; the former package stays" : ""));
    }
    removePartial.dismiss();
    if (!former) return "";
    try {
        removeFormer(aside);
    } catch (const std::exception& failure) {
        return "the new package stands at " + textOf(outDir) + ", but the former one could not be removed from " +
               textOf(aside) + " (" + failure.what() + "): remove it by hand";
    }
    return "";
}

}  // namespace tlvkit

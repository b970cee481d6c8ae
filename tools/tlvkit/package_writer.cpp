#include "tools/tlvkit/package_writer.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "actions/byte_shift.h"
#include "platform/scope_exit.h"
#include "tools/tlvkit/file_io.h"
#include "tools/tlvkit/key_rules.h"
#include "tools/tlvkit/seal_writer.h"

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

fs::path besideWithSuffix(const fs::path& outDir, const char* suffix) {
    return outDir.parent_path() / pathOf("." + textOf(outDir.filename()) + suffix);
}

}  // namespace

fs::path stagingFolder(const fs::path& outDir) { return besideWithSuffix(outDir, ".tlvkit-partial"); }

fs::path setAsideFolder(const fs::path& outDir) { return besideWithSuffix(outDir, ".tlvkit-former"); }

std::string writePackage(const PackagePlan& plan, const fs::path& outDir, const FolderRemover& removeFormer) {
    const fs::path partial = stagingFolder(outDir);
    const fs::path aside = setAsideFolder(outDir);
    std::error_code error;
    // Leftovers of an interrupted build: a half-written package is never the
    // only copy of anything; a former package set aside is, unless a whole
    // package stands at OUTDIR (the caller refuses the other case).
    removeTree(partial);
    if (fs::exists(outDir, error)) removeTree(aside);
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

// Whether a package on this host is as `tlvkit build` sealed it, checked the
// way the applier checks it: the record against the digest in tlvpatch.exe,
// then every file the record names.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "package/patch_context.h"
#include "tools/tlvkit/verdict/dry_run.h"

namespace tlvkit {

struct SealVerdict {
    bool sealed = false;      // tlvpatch.exe carries a seal
    // tlvpatch.exe is signed but carries no seal: the applier refuses to run
    // (exit code 14) before it reads anything.
    bool signedUnsealed = false;
    bool recordBroken = false;  // tlvSeal.txt is missing or not the one sealed
    std::size_t files = 0;    // entries of the record
    std::vector<std::uint32_t> codePages;  // the ANSI code pages the record binds it to; empty: any
    // Names of the files that differ (code page 932, as the record names
    // them), in the record's order; tlvSeal.txt first when it is broken.
    // Files under SET that the record does not name count too.
    std::vector<std::string> differences;
    // Of those, the files the record names that are not there (the applier
    // cannot open them: it reports them as files it cannot replace).
    std::vector<std::string> missing;
    // Of those, the files under SET reached through a link below the package
    // folder, or a link themselves: the applier takes them for a change.
    std::vector<std::string> linked;
    // Files the record names that another process holds now (seen on Windows
    // only): the applier ends with exit code 3 at the first it opens.
    std::vector<std::string> inUse;
};

// The package folder of PACKAGE (a folder, or the tlvpatch.exe in one).
std::filesystem::path packageFolderOf(const std::filesystem::path& package);

SealVerdict verifySeal(const std::filesystem::path& packageFolder);

// The name the applier's box would give for a broken seal (it then ends with
// exit code 14), or "": before it reads the package, the record or the
// description; once it gets to the files (`files` as the dry run judged the
// FILE lines of `context`), in the applier's order: no source is read while
// any entry is refused before copying (20 then); then the entries one by one,
// where one that cannot be copied (20) comes before the sources after it.
std::string brokenBeforeLoading(const SealVerdict& verdict);
std::string brokenAtFiles(const SealVerdict& verdict, const PatchContext& context,
                          const std::vector<FileVerdict>& files);

// A file the applier would find in use, in its order, before a change it
// would find ("" when none): `altered` is what brokenBeforeLoading or
// brokenAtFiles named. The record, then the description, then the sources
// as copied.
std::string inUseFirst(const SealVerdict& verdict, const PatchContext* context, const std::string& altered);

}  // namespace tlvkit

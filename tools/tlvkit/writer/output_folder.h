// Where build puts a package, judged before anything is written: the folder
// named on the command line in one form whatever way it was typed, and the
// reasons it may not receive a package.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tlvkit {

// OUTDIR as one absolute folder: '\' is a separator on every host (package
// paths are Windows paths), trailing separators and "." parts do not count.
std::filesystem::path normalOutputFolder(const std::string& typed);

// Why a package may not be written at `outDir` (normalised): empty when it
// may. `authorFiles` are the files build reads (the manifest, the sources,
// the applier): none may lie inside OUTDIR. An existing OUTDIR is replaced
// only with `replace`, and only when it holds nothing but a package's own
// files.
std::string outputFolderProblem(const std::filesystem::path& outDir, bool replace,
                                const std::vector<std::filesystem::path>& authorFiles);

}  // namespace tlvkit

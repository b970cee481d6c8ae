#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "tools/tlvkit/plan/package_plan.h"
#include "tools/tlvkit/writer/remove_tree.h"

namespace tlvkit {

// Removes a folder and all it holds; throws std::filesystem::filesystem_error.
using FolderRemover = std::function<void(const std::filesystem::path&)>;

// Where `file` lies in the package folder `root`, as this host names it.
std::filesystem::path packagePath(const std::filesystem::path& root, const PackageFile& file);

// Where the former package waits while the new one is renamed in: beside
// `outDir`, never inside it. The new package is written beside it too, into a
// folder of a name drawn at random for each build.
std::filesystem::path setAsideFolder(const std::filesystem::path& outDir);

// Writes the package beside `outDir` (normalised), renames a former `outDir`
// aside, renames the new package in and only then removes the former one: at
// every moment either the whole former folder or the whole new package stands
// at `outDir`. Throws std::runtime_error when the package cannot be written
// (the former folder then stays); returns a warning, or "", when only the
// removal of the former package failed.
std::string writePackage(const PackagePlan& plan, const std::filesystem::path& outDir,
                         const FolderRemover& removeFormer = [](const std::filesystem::path& folder) {
                             removeTree(folder);
                         });

}  // namespace tlvkit

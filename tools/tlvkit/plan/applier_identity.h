// Whether an executable is the applier that this tlvkit judges for: its
// version resource must name it tlvpatch.exe of this project, of the same
// release, since build predicts what that applier decides.
#pragma once

#include <filesystem>
#include <string>

namespace tlvkit {

// A text of an executable's version resource (its StringFileInfo, which
// stores key and value as UTF-16) for an ASCII key, as ASCII; "" when the
// bytes hold no such key.
std::string versionResourceText(const std::string& executable, const std::string& key);

// Why the executable at `path` is not this release's tlvpatch.exe; "" when it is.
std::string applierProblem(const std::filesystem::path& path);

}  // namespace tlvkit

// The native tlvkit (the Linux build of the authoring kit) run to its end:
// how the tests build packages and write records as a packaging engineer
// would.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

struct KitResult {
    int exitCode;
    std::string out;
    std::string err;
};

// TOLVA_E2E_TLVKIT, else beside the Windows programs (scripts/run-e2e.sh
// copies it there).
std::filesystem::path nativeKitProgram();

// Runs it with `args`; its standard error passes through `errFile`, which is
// overwritten. Throws std::runtime_error when it runs longer than a minute.
KitResult runNativeKit(const std::vector<std::string>& args, const std::filesystem::path& errFile);

}  // namespace e2e

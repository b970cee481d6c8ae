#include "tests/e2e/harness/native_kit.h"

#include <cstdlib>

#include "tests/e2e/harness/child_process.h"
#include "tests/e2e/harness/e2e_setup.h"
#include "tests/e2e/harness/file_bytes.h"

namespace fs = std::filesystem;

namespace e2e {

namespace {

constexpr int KIT_TIMEOUT_MS = 60000;

}  // namespace

fs::path nativeKitProgram() {
    if (const char* chosen = std::getenv("TOLVA_E2E_TLVKIT")) return chosen;
    return e2eSetup().binDir / "tlvkit";
}

KitResult runNativeKit(const std::vector<std::string>& args, const fs::path& errFile) {
    LaunchOptions options;
    options.argv.push_back(nativeKitProgram().string());
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.captureStdout = true;
    fs::remove(errFile);
    options.stderrFile = errFile.string();
    const auto [exitCode, out] = runToEnd(options, KIT_TIMEOUT_MS);
    return {exitCode, out, readBytes(errFile).value_or("")};
}

}  // namespace e2e

// The Windows layer (platform/win32) checked by its effects on the system, not
// only through the test double: platform_probe.exe of the build under test,
// linked with that build's platform/win32, run under the Japanese locale so
// that the ANSI code page is 932.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/e2e/harness/applier_test.h"
#include "tests/e2e/harness/e2e_setup.h"
#include "tests/e2e/harness/wine_prefix.h"

namespace e2e {
namespace {

class PlatformProbeTest : public ApplierTest {};

TEST_F(PlatformProbeTest, TheWindowsLayerHasItsEffectsOnTheRealSystem) {
    const std::string program = std::string(TOOLS_FOLDER) + "\\" + PLATFORM_PROBE_PROGRAM;
    ChildProcess probe = WinePrefix::shared().start(program, {}, JAPANESE, {}, true);
    const auto exitCode = probe.waitForExit(EXIT_TIMEOUT_MS);
    ASSERT_TRUE(exitCode.has_value()) << "platform_probe.exe did not end";
    // Every case's line, on every run: a failure names its case and what was
    // seen, and what Wine cannot show is said each time.
    const std::string& output = probe.output();
    std::printf("%s", output.c_str());
    EXPECT_EQ(*exitCode, 0) << "platform_probe.exe found a fault (its FAIL lines above)";
    EXPECT_NE(output.find(" passed, 0 failed"), std::string::npos) << "platform_probe.exe gave no tally";
}

}  // namespace
}  // namespace e2e

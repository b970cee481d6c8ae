// A temporary folder per test and the kit's command line run in-process in
// it, over the portable host platform and real files.
#pragma once

#include "tolva_version.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/scope_exit.h"

namespace tools_test {

struct CommandResult {
    int exitCode;
    std::string out;
    std::string err;
};

// Bytes every value 0x00 to 0xFF, repeated to `size`.
std::string allByteValues(std::size_t size);

// Replaces line `number` (from 1) of `text`; an empty replacement keeps an empty line.
// An executable whose version resource's texts are those given (ASCII keys
// and values, stored as UTF-16 as a StringFileInfo stores them); by default
// this release's tlvpatch.exe. It carries the seal resource, unsealed, as the
// real applier does.
std::string applierStandIn(const std::string& originalName = "tlvpatch.exe",
                           const std::string& version = TOLVA_VERSION_TEXT);

std::string replaceLine(const std::string& text, int number, const std::string& line);

// `json` read by python3's json module (strict: bytes that are no UTF-8 and
// raw control characters fail), then `expression` of it (the parsed value is
// `d`) printed with json.dumps; nothing when the text does not parse.
std::optional<std::string> readJson(const std::string& json, const std::string& expression);
inline bool isJson(const std::string& json) { return readJson(json, "0").has_value(); }

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override;  // makes `root`

    CommandResult run(const std::vector<std::string>& args);

    std::filesystem::path path(const std::string& relative) const;
    void write(const std::string& relative, const std::string& bytes) const;
    std::optional<std::string> read(const std::string& relative) const;
    // Every file below a folder with its bytes, by relative path.
    std::vector<std::pair<std::string, std::string>> tree(const std::string& relative) const;

    // The sample package of tests/support/sample_package.h as a manifest
    // (manifest.ini) with its payload files and an applier to copy: a patch
    // (PTNO 3) for HARBORSTONE V6.5 standard edition with Japanese names (so
    // for Japanese Windows only), one file stored raised by one, one copied as
    // it is (Japanese name, destination whose "表" ends in the byte 0x5C), one
    // registry value.
    static std::string sampleManifest();
    // Makes a built package an unsealed one, as another tool would have made
    // it: the applier stand-in without a seal, no tlvSeal.txt. For tests that
    // change a package by hand to see what the applier makes of it.
    void unsealPackage(const std::string& relative) const;
    void writeSamplePackageSources(const std::string& manifest = sampleManifest()) const;
    // Its installation record: version 65, patch 2, standard edition, in C:\Tolva.
    void writeSampleRecord(const std::string& relative = "windows/Tolva.ini");

    std::filesystem::path root;

private:
    // The test's folder goes with the fixture, however the test ends.
    platform::ScopeExit<std::function<void()>> removeRoot_{[this] {
        std::error_code ignored;
        if (!root.empty()) std::filesystem::remove_all(root, ignored);
    }};
};

// Line numbers of the sample manifest, for the cases that change one line.
namespace sample_line {
constexpr int TARGET = 3;
constexpr int MODULE_TYPE = 4;
constexpr int MODULE_NM = 5;
constexpr int TITLE_NM = 6;
constexpr int MODULE_NM_E = 7;
constexpr int TITLE_NM_E = 8;
constexpr int VERSION = 9;
constexpr int PTNO = 11;
constexpr int FILE1 = 14;
constexpr int FILE2 = 15;
constexpr int REGISTRY1 = 18;
constexpr int LANGUAGES = 22;
constexpr int PACKAGE_SPARE = 23;  // an empty line at the end of [PACKAGE]
}  // namespace sample_line

}  // namespace tools_test

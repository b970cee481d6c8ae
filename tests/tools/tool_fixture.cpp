#include "tests/tools/tool_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/scope_exit.h"
#include "resources/seal_marker.h"
#include "tests/support/sample_package.h"
#include "tools/tlvkit/commands/tlvkit.h"

namespace fs = std::filesystem;

namespace tools_test {

std::string allByteValues(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 256);
    return bytes;
}

std::string applierStandIn(const std::string& originalName, const std::string& version) {
    auto utf16 = [](const std::string& ascii) {
        std::string text;
        for (const char character : ascii) text += std::string(1, character) + '\0';
        return text + std::string(2, '\0');
    };
    std::string bytes = "MZ applier stand-in";
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"OriginalFilename", originalName},
                                     {"ProductName", "Tolva patch applier"},
                                     {"FileVersion", version}}) {
        bytes += utf16(key) + std::string(2, '\0') + utf16(value);  // a unit of padding, as the resource may hold
    }
    return bytes + SEAL_MARKER + std::string(32, '\0') + " end";
}

std::string replaceLine(const std::string& text, int number, const std::string& line) {
    std::istringstream in(text);
    std::string result;
    std::string current;
    for (int n = 1; std::getline(in, current); ++n) result += (n == number ? line : current) + "\n";
    return result;
}

std::optional<std::string> readJson(const std::string& json, const std::string& expression) {
    char pattern[] = "/tmp/tlvkit-json.XXXXXX";
    const int descriptor = mkstemp(pattern);
    if (descriptor < 0) return std::nullopt;
    close(descriptor);
    const platform::ScopeExit removeFile([&pattern] { std::remove(pattern); });
    {
        std::ofstream out(pattern, std::ios::binary);
        out << json;
    }
    const std::string program = "import json,sys\nd=json.load(open(sys.argv[1],encoding='utf-8'))\n"
                                "print(json.dumps(" + expression + "))";
    const std::string command = "python3 -c \"" + program + "\" " + pattern + " 2>/dev/null";
    std::optional<std::string> result;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::string output;
        char buffer[4096];
        for (std::size_t count; (count = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, count);
        if (pclose(pipe) == 0) result = output.substr(0, output.size() - (output.empty() ? 0 : 1));
    }
    return result;
}

void ToolTest::SetUp() {
    std::string pattern = (fs::temp_directory_path() / "tlvkit-test.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
}

CommandResult ToolTest::run(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    // Relative paths in the arguments are relative to the test's folder.
    const fs::path before = fs::current_path();
    fs::current_path(root);
    const int exitCode = tlvkit::runTlvkit(args, out, err);
    fs::current_path(before);
    return {exitCode, out.str(), err.str()};
}

fs::path ToolTest::path(const std::string& relative) const { return root / fs::u8path(relative); }

void ToolTest::write(const std::string& relative, const std::string& bytes) const {
    const fs::path file = path(relative);
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::optional<std::string> ToolTest::read(const std::string& relative) const {
    std::ifstream in(path(relative), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::pair<std::string, std::string>> ToolTest::tree(const std::string& relative) const {
    std::vector<std::pair<std::string, std::string>> files;
    const fs::path base = path(relative);
    if (!fs::exists(base)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(base)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = fs::relative(entry.path(), base).generic_u8string();
        files.emplace_back(name, *read(relative + "/" + name));
    }
    std::sort(files.begin(), files.end());
    return files;
}

void ToolTest::unsealPackage(const std::string& relative) const {
    write(relative + "/tlvpatch.exe", applierStandIn());
    fs::remove(path(relative + "/tlvSeal.txt"));
}

std::string ToolTest::sampleManifest() {
    std::string text = std::string("# Patch 7 for HARBORSTONE V6.5, standard edition\n") + "[INSTALL]\n";
    for (const sample::Key& key : sample::PATCH_KEYS) text += std::string(key.name) + " = " + key.value + "\n";
    text += "\n[FILES]\n";
    for (const sample::File& file : sample::FILES) {
        text += std::string("file = ") + file.mode + ", " + file.payload + ", " + file.source + ", " + file.destination +
                "\n";
    }
    text += "\n[REGISTRY]\n";
    for (const sample::RegistryValue& value : sample::REGISTRY_VALUES) {
        text += std::string("registry = ") + value.action + ", " + value.root + ", " + value.subKey + ", " +
                value.valueName + ", " + value.data + "\n";
    }
    return text + "\n[PACKAGE]\napplier = " + sample::APPLIER + "\nlanguages = " + sample::LANGUAGES + "\n\n";
}

void ToolTest::writeSamplePackageSources(const std::string& manifest) const {
    write("manifest.ini", manifest);
    for (const sample::File& file : sample::FILES) {
        write(file.payload, file.text != nullptr ? std::string(file.text) : allByteValues(file.size));
    }
    write(sample::APPLIER, applierStandIn());
}

void ToolTest::writeSampleRecord(const std::string& relative) {
    fs::create_directories(path(relative).parent_path());
    const CommandResult made = run({"record", relative, "--version", sample::VERSION, "--pt",
                                    sample::RECORDED_PATCH_LEVEL, "--sp", sample::SERVICE_PACK, "--edition", "standard",
                                    "--dir", sample::INSTALL_DIR});
    ASSERT_EQ(made.exitCode, 0) << made.err;
}

}  // namespace tools_test

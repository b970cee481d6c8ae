#include "tests/e2e/harness/wine_registry.h"

#include <sstream>
#include <stdexcept>

#include "tests/e2e/harness/wine_prefix.h"

namespace e2e {

void setRegistryString(const std::string& key, const std::string& valueName, const std::string& data) {
    const auto [exitCode, output] = WinePrefix::shared().runTool(
        {"reg", "add", key, "/v", valueName, "/t", "REG_SZ", "/d", data, "/f", "/reg:32"});
    if (exitCode != 0) throw std::runtime_error("reg add " + key + " failed: " + output);
}

void importRegistry(const WinePrefix& prefix, const std::string& regFile) {
    const auto [exitCode, output] = prefix.runTool({"reg", "import", regFile, "/reg:32"});
    if (exitCode != 0) throw std::runtime_error("reg import " + regFile + " failed: " + output);
}

namespace {

// reg.exe prints "    <name>    <type>    <data>"; the data is the rest of the line.
std::optional<std::string> registryData(const std::string& key, const std::string& valueName,
                                        const std::string& typeName) {
    const auto [exitCode, output] = WinePrefix::shared().runTool({"reg", "query", key, "/v", valueName, "/reg:32"});
    if (exitCode != 0) return std::nullopt;
    std::istringstream lines(output);
    std::string line;
    const std::string marker = "    " + typeName + "    ";
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t type = line.find(marker);
        if (type == std::string::npos || line.compare(0, type, "    " + valueName) != 0) continue;
        return line.substr(type + marker.size());
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> registryString(const std::string& key, const std::string& valueName) {
    return registryData(key, valueName, "REG_SZ");
}

// Printed as "0x" and hexadecimal digits.
std::optional<std::uint32_t> registryNumber(const std::string& key, const std::string& valueName) {
    const std::optional<std::string> data = registryData(key, valueName, "REG_DWORD");
    if (!data || data->compare(0, 2, "0x") != 0) return std::nullopt;
    return static_cast<std::uint32_t>(std::stoul(data->substr(2), nullptr, 16));
}

void removeRegistryKey(const std::string& key) {
    static_cast<void>(WinePrefix::shared().runTool({"reg", "delete", key, "/f", "/reg:32"}));
}

}  // namespace e2e

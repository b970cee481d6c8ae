#include "tests/support/package_fixture.h"

#include <cstddef>
#include <vector>

#include "package/read_setting.h"
#include "tests/support/fake_platform.h"
#include "tests/support/ini_builder.h"
#include "tests/support/sample_package.h"

std::string encodedIni(const std::string& section, const IniEntries& entries) {
    std::vector<IniLine> lines;
    for (const auto& [key, value] : entries) lines.push_back({section, key, value});
    return buildIni(lines);
}

void writePatchDescription(const IniEntries& entries) {
    fake::writeFile("C:\\package\\tlvIni.ini", encodedIni("INSTALL", entries));
}

void writeInstallationRecord(const std::string& fileName, const IniEntries& entries) {
    fake::writeFile("C:\\Windows\\" + fileName, encodedIni("LICENSE", entries));
}

namespace {

template <std::size_t N>
void addKeys(IniEntries& entries, const sample::Key (&keys)[N]) {
    for (const sample::Key& key : keys) entries.emplace_back(key.name, sample::applierValue(key));
}

}  // namespace

IniEntries samplePatch() {
    IniEntries entries;
    addKeys(entries, sample::PATCH_KEYS);
    addKeys(entries, sample::DESCRIPTION_ONLY_KEYS);
    return entries;
}

IniEntries sampleRecord() {
    fake::makeDirectory(sample::INSTALL_DIR);
    IniEntries entries;
    addKeys(entries, sample::RECORD_KEYS);
    return entries;
}

IniEntries with(IniEntries entries, const std::string& key, const std::string& value) {
    for (auto& entry : entries) {
        if (entry.first == key) {
            entry.second = value;
            return entries;
        }
    }
    entries.emplace_back(key, value);
    return entries;
}

std::string readDecoded(const std::string& windowsPath, const std::string& section, const std::string& key) {
    char value[1024] = {};
    readSetting(section.c_str(), key.c_str(), "", value, sizeof value, windowsPath.c_str());
    return value;
}

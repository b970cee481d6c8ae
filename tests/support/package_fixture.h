// A patch package and an installation record laid out in the test double,
// every value encoded as the applier expects it.
#pragma once

#include <string>
#include <utility>
#include <vector>

using IniEntries = std::vector<std::pair<std::string, std::string>>;  // key, plain value

// An INI text of one section with every value encoded by the codec.
std::string encodedIni(const std::string& section, const IniEntries& entries);

// Writes "tlvIni.ini" into C:\package (beside the double's executable).
void writePatchDescription(const IniEntries& entries);
// Writes an installation record C:\Windows\<fileName>.
void writeInstallationRecord(const std::string& fileName, const IniEntries& entries);

// The sample patch of tests/support/sample_package.h, Japanese names in
// code page 932; no files, no registry entries.
IniEntries samplePatch();
// Its installation record (standard edition, installed in C:\Tolva, which
// this creates).
IniEntries sampleRecord();

// Replaces or adds a key.
IniEntries with(IniEntries entries, const std::string& key, const std::string& value);

// Decoded value of a key of an encoded INI file ("" when missing or undecodable).
std::string readDecoded(const std::string& windowsPath, const std::string& section, const std::string& key);

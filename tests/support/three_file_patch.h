// A patch of three files (two replacing files of the installation, one new)
// and one registry value, laid out in the test double with its installation
// record: what the tests of whole-or-nothing runs apply, kill and fail.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/process_values.h"
#include "tests/support/fake_platform.h"
#include "tests/support/package_fixture.h"

namespace three_file_patch {


inline constexpr char RECORD[] = "C:\\Windows\\Tolva.ini";
inline constexpr char JOURNAL[] = "C:\\Windows\\Tolva.ini.tlvjournal";

struct Destination {
    const char* path;
    const char* former;  // nullptr: new with this patch
    const char* now;
};

inline const Destination DESTINATIONS[] = {
    {"C:\\Tolva\\bin\\a.dll", "old a", "new a"},
    {"C:\\Tolva\\b.exe", "old b", "new b"},
    {"C:\\Tolva\\doc\\c.txt", nullptr, "new c"},
};

inline void layOutPackage() {
    fake::reset();
    silent = 0;
    IniEntries patch = with(samplePatch(), "FILES", "3");
    patch = with(patch, "FILE1", "0,a.dll,bin\\a.dll");
    patch = with(patch, "FILE2", "1,b.exe,b.exe");
    patch = with(patch, "FILE3", "0,c.txt,doc\\c.txt");
    patch = with(patch, "REGISTRIES", "1");
    patch = with(patch, "REGISTRY1", "0,HKEY_LOCAL_MACHINE,SOFTWARE\\Tolva,Path,x");
    writePatchDescription(patch);
    writeInstallationRecord("Tolva.ini", sampleRecord());
    fake::writeFile("C:\\package\\SET\\x86\\a.dll", "new a");
    fake::writeFile("C:\\package\\SET\\x86\\b.exe", "ofx!c");  // "new b", stored raised by one
    fake::writeFile("C:\\package\\SET\\x86\\c.txt", "new c");
    fake::makeDirectory("C:\\Tolva\\doc");
    for (const Destination& destination : DESTINATIONS) {
        if (destination.former != nullptr) fake::writeFile(destination.path, destination.former);
    }
    fake::registryKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Tolva").values["Path"] = {platform::VALUE_SZ,
                                                                              std::string("C:\\x\0", 5)};
}

inline std::string registryPath() { return fake::registryKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Tolva").values["Path"].bytes; }

// The run's own files anywhere below the installation folder or beside the record.
inline std::vector<std::string> runFilesLeft() {
    std::vector<std::string> left;
    for (const char* folder : {"C:\\Tolva", "C:\\Windows"}) {
        for (const std::string& name : fake::namesBelow(folder)) {
            if (name.rfind("~tlvpatch", 0) == 0 || name.find("tlvjournal") != std::string::npos) left.push_back(name);
        }
    }
    return left;
}

// Every destination as it was before the patch (`applied` false) or after it.
inline void expectInstallation(bool applied) {
    for (const Destination& destination : DESTINATIONS) {
        SCOPED_TRACE(destination.path);
        const char* expected = applied ? destination.now : destination.former;
        EXPECT_EQ(fake::exists(destination.path), expected != nullptr);
        if (expected != nullptr && fake::exists(destination.path)) {
            EXPECT_EQ(fake::readFile(destination.path), expected);
        }
    }
    EXPECT_EQ(readDecoded(RECORD, "LICENSE", "PTNO"), applied ? "3" : "2");
    EXPECT_EQ(registryPath(), applied ? std::string("\"C:\\x\"\0", 7) : std::string("C:\\x\0", 5));
}

}  // namespace three_file_patch

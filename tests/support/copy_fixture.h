// Shared by the tests of the copies: an installation folder in a fresh test
// double, and no handle left open after a test; for file replacement, a
// package beside it and the entries to replace.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "apply/stages.h"
#include "platform/platform.h"
#include "package/bounded_text.h"
#include "tests/support/fake_platform.h"

inline bool sameTimes(const platform::FileTimes& a, const platform::FileTimes& b) {
    return a.creation == b.creation && a.lastAccess == b.lastAccess && a.lastWrite == b.lastWrite;
}

// A swapped-in destination carries the source's times as the temporary file's
// handle gave them before the swap: a new file all three; a replaced one the
// last-write time, keeping its own creation time (ReplaceFileA keeps it, as
// CopyFileA keeps it when it overwrites).
inline void expectSourceTimes(const platform::FileTimes& got, const platform::FileTimes& source, bool replaced) {
    EXPECT_EQ(got.lastWrite, source.lastWrite);
    if (!replaced) {
        EXPECT_EQ(got.creation, source.creation);
        EXPECT_EQ(got.lastAccess, source.lastAccess);
    }
}

// What a package stores for a mode "1" file of `bytes`: each byte raised by
// one, modulo 256. Written out here rather than through the shift under test.
inline std::string raisedByOne(std::string bytes) {
    for (char& byte : bytes) byte = static_cast<char>(static_cast<unsigned char>(byte) + 1);
    return bytes;
}

class InstallFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::reset();
        fake::makeDirectory("C:\\Tolva");
    }

    void TearDown() override { EXPECT_EQ(fake::openFileCount(), 0); }
};

constexpr char PACKAGE_FILES[] = "C:\\package\\SET\\x86\\";

// File replacement from the package at C:\package for platform x86.
class PackageFilesTest : public InstallFolderTest {
protected:
    void SetUp() override {
        InstallFolderTest::SetUp();
        clearEntries();
    }

    // A context with the package and platform and no entries yet.
    void clearEntries() {
        context = PatchContext{};
        copyText(context.moduleDir, "C:\\package");
        copyText(context.platform, "x86");
        // Where the run keeps its journal, beside the record.
        copyText(context.productIniPath, "C:\\Windows\\Tolva.ini");
    }

    // A package file as it is stored for its mode: raised by one for "1".
    static void packageFile(const std::string& name, const std::string& mode, const std::string& content) {
        fake::writeFile(std::string(PACKAGE_FILES) + name, mode == "1" ? raisedByOne(content) : content);
    }

    void add(const std::string& mode, const std::string& sourceName, const std::string& destPath) {
        FileEntry entry{};
        copyText(entry.mode, mode.c_str());
        copyText(entry.sourceName, sourceName.c_str());
        copyText(entry.destPath, destPath.c_str());
        appendFile(context, entry);
    }

    PatchContext context{};
};

// apply_bench: lays out a patch package for tlvpatch.exe and times whole
// silent runs of it, beside the bare loop of the calls that replacing its
// files takes at the least.
//
//   apply_bench.exe lay-out WORK APPLIER COUNT SIZE_KIB
//   apply_bench.exe record WORK
//   apply_bench.exe time-laid-out WORK COUNT [ROUNDS [new]]
//   apply_bench.exe time-runs WORK APPLIER COUNT SIZE_KIB [ROUNDS]
//
// lay-out: WORK\package holds a copy of APPLIER, its tlvIni.ini and COUNT
// files of SIZE_KIB KiB in SET\x86 (modes "1" and "0" in turn, "1" first);
// WORK\install holds the installed files they replace, and WORK\scratch and
// WORK\loop the same files again, for the in-process copies and the bare
// loop (below) to replace; and the record (below).
//
// record: the installation record Tolva.ini in the Windows folder names
// WORK\install and says patch level 2, so that the package (a patch of level
// 3 for the standard edition) applies once more.
//
// time-laid-out: over a package laid out before (and perhaps sealed since),
// ROUNDS times (default 5) and in this order:
//   - the bare loop: for each file, creates a temporary file in WORK\loop
//     (CREATE_NEW), writes the file's bytes as installed (read beforehand),
//     flushes it, closes it and moves it over the file of the same name
//     (MOVEFILE_REPLACE_EXISTING): the least that replacing it safely takes;
//   - runs a copy of the applier with /Silent in WORK\bare, a folder without
//     a patch description, where it ends at once with exit code 5: what
//     starting and ending the program costs;
//   - writes the record afresh and runs the packaged applier with /Silent.
// With "new", every round starts (untimed) with the destinations removed
// from WORK\install and WORK\loop: the applier and the bare loop then
// write files that do not exist yet, as a patch that adds files does.
// Prints "key=value" lines, the medians in milliseconds: run_ms, loop_ms,
// process_start_ms; and exit_code and bare_exit_code, the last exit codes.
//
// time-runs: lay-out, then as time-laid-out, each round starting with the
// package's files copied the way the applier does (each mode's own copy)
// into WORK\scratch; copy_ms is printed too.
#include <windows.h>

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "apply/files/byte_shift.h"
#include "bench/win_bench_support.h"
#include "package/fixed_texts.h"
#include "package/value_codec.h"
#include "tests/support/copy_as.h"

namespace {

constexpr int VALUE_SIZE = 1024;

struct Layout {
    std::string work;
    std::string package;
    std::string set;  // package\SET\x86
    std::string install;
    std::string scratch;
    std::string loop;
    std::string applier;      // the copy in the package
    std::string bareApplier;  // a copy beside no patch description
    std::string record;
    int count = 0;
};

Layout layoutOf(const std::string& work, int count) {
    Layout layout;
    layout.work = work;
    layout.package = work + "\\package";
    layout.set = layout.package + "\\SET\\x86";
    layout.install = work + "\\install";
    layout.scratch = work + "\\scratch";
    layout.loop = work + "\\loop";
    layout.applier = layout.package + "\\tlvpatch.exe";
    layout.bareApplier = work + "\\bare\\tlvpatch.exe";
    char windowsDir[MAX_PATH] = {};
    GetWindowsDirectoryA(windowsDir, MAX_PATH);
    layout.record = std::string(windowsDir) + "\\Tolva.ini";
    layout.count = count;
    return layout;
}

bool shifted(int index) { return index % 2 == 0; }
std::string fileName(int index) { return "file" + std::to_string(index + 1) + ".bin"; }

// Every value of both INI files is stored encoded.
std::string encoded(const std::string& key, const std::string& plain) {
    char value[VALUE_SIZE] = {};
    if (!encodeValueInto(plain.c_str(), value, VALUE_SIZE)) throw std::runtime_error("cannot encode " + key);
    return value;
}

void writeValue(const std::string& file, const char* section, const std::string& key, const std::string& plain) {
    if (!WritePrivateProfileStringA(section, key.c_str(), encoded(key, plain).c_str(), file.c_str())) {
        throw std::runtime_error("cannot write " + key + " to " + file);
    }
}

void writeRecord(const Layout& layout) {
    DeleteFileA(layout.record.c_str());
    const char* const record[][2] = {
        {"VERSION", "65"}, {"PLATFORM", "x86"}, {"SPNO651", "1"}, {"PTNO", "2"},
        {"VORN_INST", ENHANCED_NOT_INSTALLED_MARKER},
    };
    for (const auto& value : record) writeValue(layout.record, "LICENSE", value[0], value[1]);
    writeValue(layout.record, "LICENSE", "DIR", layout.install);
}

void layOut(const Layout& layout, const std::string& applier, std::uint64_t fileSize) {
    for (const std::string* folder : {&layout.set, &layout.install, &layout.scratch, &layout.loop}) {
        bench::createFolders(*folder);
    }
    bench::createFolders(layout.work + "\\bare");
    if (!CopyFileA(applier.c_str(), layout.applier.c_str(), FALSE) ||
        !CopyFileA(applier.c_str(), layout.bareApplier.c_str(), FALSE)) {
        throw std::runtime_error("cannot copy " + applier);
    }

    // Written whole: a profile call per value rewrites the file each time,
    // which for thousands of files takes longer than the runs.
    std::string description = "[INSTALL]\r\n";
    const auto add = [&description](const std::string& key, const std::string& plain) {
        description += key + "=" + encoded(key, plain) + "\r\n";
    };
    const char* const patch[][2] = {
        {"TARGET", "0"},          {"MODULE_TYPE", "0"},       {"MODULE_NM", "Bench Patch"},
        {"TITLE_NM", "Bench"},    {"MODULE_NM_E", "Bench Patch"}, {"TITLE_NM_E", "Bench"},
        {"VERSION", "65"},        {"VERSION_DISP", "V6.5"},   {"SPNO651", "1"},
        {"PTNO", "3"},            {"REGISTRIES", "0"},
    };
    for (const auto& value : patch) add(value[0], value[1]);
    add("FILES", std::to_string(layout.count));
    for (int i = 0; i < layout.count; ++i) {
        const std::string name = fileName(i);
        add("FILE" + std::to_string(i + 1), std::string(shifted(i) ? "1," : "0,") + name + "," + name);
        bench::writePseudoRandomFile(layout.set + "\\" + name, fileSize, static_cast<std::uint32_t>(i + 1), shifted(i));
        for (const std::string* folder : {&layout.install, &layout.scratch, &layout.loop}) {
            bench::writePseudoRandomFile(*folder + "\\" + name, 1024, 0, false);
        }
    }
    bench::writeWholeFile(layout.package + "\\tlvIni.ini", description);
    writeRecord(layout);
}

// Milliseconds from the start of the program to its end; its exit code in `exitCode`.
double timeProgram(const std::string& program, const std::string& arguments, DWORD& exitCode) {
    std::string commandLine = "\"" + program + "\"" + (arguments.empty() ? "" : " " + arguments);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    const double start = bench::now();
    if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        throw std::runtime_error("cannot start " + program);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    const double elapsed = (bench::now() - start) * 1000;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return elapsed;
}

// The applier's copying alone: the same files, the same calls.
double timeCopying(const Layout& layout) {
    const double start = bench::now();
    for (int i = 0; i < layout.count; ++i) {
        const std::string source = layout.set + "\\" + fileName(i);
        const std::string destination = layout.scratch + "\\" + fileName(i);
        const int result = copyAs(shifted(i) ? "1" : "0", source.c_str(), destination.c_str());
        if (result != 0) throw std::runtime_error("cannot copy " + source);
    }
    return (bench::now() - start) * 1000;
}

// The bytes of every file as installed: a mode "1" file lowered by one.
std::vector<std::string> installedBytes(const Layout& layout) {
    std::vector<std::string> files;
    for (int i = 0; i < layout.count; ++i) {
        std::string bytes = bench::readWholeFile(layout.set + "\\" + fileName(i));
        if (shifted(i) && !bytes.empty()) {
            shiftBytes(reinterpret_cast<unsigned char*>(&bytes[0]), bytes.size(), ByteShift::Lower);
        }
        files.push_back(std::move(bytes));
    }
    return files;
}

// The least that replacing each file safely takes, in WORK\loop: a
// temporary file beside it, written, flushed, closed and moved over it.
double timeBareLoop(const Layout& layout, const std::vector<std::string>& files) {
    const std::string temporary = layout.loop + "\\~tlvloop.tmp";
    const double start = bench::now();
    for (int i = 0; i < layout.count; ++i) {
        const std::string& bytes = files[static_cast<std::size_t>(i)];
        HANDLE file =
            CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + temporary);
        DWORD written = 0;
        const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                        written == bytes.size() && FlushFileBuffers(file);
        CloseHandle(file);
        const std::string destination = layout.loop + "\\" + fileName(i);
        if (!ok || !MoveFileExA(temporary.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            throw std::runtime_error("the bare loop cannot replace " + destination);
        }
    }
    return (bench::now() - start) * 1000;
}

// The files of WORK\install and WORK\loop removed: destinations not there yet.
void removeDestinations(const Layout& layout) {
    for (int i = 0; i < layout.count; ++i) {
        for (const std::string* folder : {&layout.install, &layout.loop}) {
            const std::string path = *folder + "\\" + fileName(i);
            if (!DeleteFileA(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
                throw std::runtime_error("cannot remove " + path);
            }
        }
    }
}

struct Rounds {
    int count = 5;
    bool copies = false;           // time the applier's copying in-process too
    bool newDestinations = false;  // remove the destinations before each round
};

void timeRounds(const Layout& layout, const Rounds& options) {
    const std::vector<std::string> files = installedBytes(layout);
    std::vector<double> copyMs, loopMs, startMs, runMs;
    DWORD exitCode = 0;
    DWORD bareExitCode = 0;
    const bool copies = options.copies;
    for (int round = 0; round < options.count; ++round) {
        if (options.newDestinations) removeDestinations(layout);
        if (copies) copyMs.push_back(timeCopying(layout));
        loopMs.push_back(timeBareLoop(layout, files));
        startMs.push_back(timeProgram(layout.bareApplier, "/Silent", bareExitCode));
        writeRecord(layout);
        runMs.push_back(timeProgram(layout.applier, "/Silent", exitCode));
    }
    bench::report("run_ms", bench::median(runMs));
    if (copies) bench::report("copy_ms", bench::median(copyMs));
    bench::report("loop_ms", bench::median(loopMs));
    bench::report("process_start_ms", bench::median(startMs));
    bench::report("exit_code", exitCode);
    bench::report("bare_exit_code", bareExitCode);
}

int usage() {
    std::fprintf(stderr,
                 "usage: apply_bench lay-out WORK APPLIER COUNT SIZE_KIB\n"
                 "       apply_bench record WORK\n"
                 "       apply_bench time-laid-out WORK COUNT [ROUNDS [new]]\n"
                 "       apply_bench time-runs WORK APPLIER COUNT SIZE_KIB [ROUNDS]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    const bool known = (command == "record" && argc == 3) || (command == "lay-out" && argc == 6) ||
                       (command == "time-laid-out" && argc >= 4 && argc <= 6 &&
                        (argc < 6 || std::string(argv[5]) == "new")) ||
                       (command == "time-runs" && (argc == 6 || argc == 7));
    if (!known) return usage();
    try {
        if (command == "record") {
            writeRecord(layoutOf(argv[2], 0));
            return 0;
        }
        const Layout layout = layoutOf(argv[2], std::atoi(argv[command == "time-laid-out" ? 3 : 4]));
        if (command == "time-laid-out") {
            timeRounds(layout, {argc >= 5 ? std::atoi(argv[4]) : 5, false, argc == 6});
            return 0;
        }
        layOut(layout, argv[3], std::strtoull(argv[5], nullptr, 10) * 1024);
        if (command == "time-runs") timeRounds(layout, {argc == 7 ? std::atoi(argv[6]) : 5, true, false});
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 3;
    }
    return 0;
}

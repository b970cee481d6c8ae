// file_call_bench: what each file call of the applier's per-file path costs
// on the system it runs on, in a folder of COUNT files: the breakdown behind
// the per-file measure of scripts/bench.sh.
//
//   file_call_bench.exe FOLDER COUNT
//
// Lays out FOLDER\dest and FOLDER\src, each with COUNT files of 1 KiB, then
// times each step over every file in turn and prints "key=value" lines, the
// mean microseconds per file:
//   create_write_flush        a new name in dest: CreateFileA CREATE_NEW,
//                             WriteFile of 1 KiB, FlushFileBuffers
//   close                     CloseHandle of it
//   move_onto_existing        MoveFileExA of that file over its destination
//                             (the bare loop's swap)
//   replace_with_backup       ReplaceFileA over an existing destination, the
//                             folder's backup name standing (the applier's swap)
//   set_times_by_handle       SetFileTime on the new file's open handle
//   write_probe               probeExclusiveWrite of a destination (open,
//                             attributes through the handle, close)
//   attributes_by_path        GetFileAttributesA of an existing source
//   open_read_facts_close     a source opened sharing reads, read to its end
//                             (the read of 0 bytes included), getFileFacts,
//                             closed
//   list_folder               one FindFirstFileA/FindNextFileA pass over
//                             "~tlvpatch.*" in dest (once per folder in a run)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/win_bench_support.h"
#include "platform/platform.h"

namespace {

std::string name(int index) { return "f" + std::to_string(index) + ".bin"; }

struct Clock {
    double seconds = 0;
    template <typename Step>
    void time(const char* what, int file, Step step) {
        const double start = bench::now();
        const bool ok = step();
        seconds += bench::now() - start;
        if (!ok) {
            std::fprintf(stderr, "%s failed at file %d (error %lu)\n", what, file, GetLastError());
            std::exit(1);
        }
    }
};

HANDLE createWrittenFlushed(const std::string& path) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    static const char block[1024] = {};
    DWORD written = 0;
    if (WriteFile(file, block, sizeof block, &written, nullptr) == FALSE || FlushFileBuffers(file) == FALSE) {
        CloseHandle(file);
        return nullptr;
    }
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: file_call_bench.exe FOLDER COUNT\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int count = std::atoi(argv[2]);
    const std::string dest = folder + "\\dest\\", src = folder + "\\src\\";
    bench::createFolders(dest);
    bench::createFolders(src);
    for (int i = 0; i < count; ++i) {
        bench::writePseudoRandomFile(dest + name(i), 1024, i, false);
        bench::writePseudoRandomFile(src + name(i), 1024, i, false);
    }
    const std::string temporary = dest + "~tlvpatch.1.tmp", backup = dest + "~tlvpatch.1.bak";
    bench::writePseudoRandomFile(backup, 1024, 0, false);

    Clock create, setTimes, close, replace, move, probe, attributes, source, list;
    FILETIME times{};
    GetSystemTimeAsFileTime(&times);
    static unsigned char block[64 * 1024];
    for (int i = 0; i < count; ++i) {
        const std::string destination = dest + name(i), sourcePath = src + name(i);
        HANDLE file = nullptr;
        create.time("create, write, flush", i, [&] { return (file = createWrittenFlushed(temporary)) != nullptr; });
        setTimes.time("SetFileTime", i, [&] { return SetFileTime(file, &times, &times, &times) != FALSE; });
        close.time("CloseHandle", i, [&] { return CloseHandle(file) != FALSE; });
        replace.time("ReplaceFileA", i, [&] {
            return ReplaceFileA(destination.c_str(), temporary.c_str(), backup.c_str(), 0, nullptr, nullptr) != FALSE;
        });
        file = createWrittenFlushed(temporary);
        if (file != nullptr) CloseHandle(file);
        move.time("MoveFileExA", i, [&] {
            return MoveFileExA(temporary.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
        });
        probe.time("probeExclusiveWrite", i, [&] {
            std::uint32_t found = 0;
            return platform::probeExclusiveWrite(destination.c_str(), &found) == platform::WriteProbe::Free;
        });
        attributes.time("GetFileAttributesA", i, [&] {
            return GetFileAttributesA(sourcePath.c_str()) != INVALID_FILE_ATTRIBUTES;
        });
        source.time("source read", i, [&] {
            const platform::FileHandle open = platform::openFileSharingReads(sourcePath.c_str());
            if (open == nullptr) return false;
            std::uint32_t read = 0;
            bool ok = true;
            do {
                ok = platform::readFile(open, block, sizeof block, &read);
            } while (ok && read > 0);
            platform::FileFacts facts{};
            ok = ok && platform::getFileFacts(open, &facts);
            platform::closeFile(open);
            return ok;
        });
    }
    list.time("FindFirstFileA", 0, [&] {
        WIN32_FIND_DATAA found;
        const HANDLE search = FindFirstFileA((dest + "~tlvpatch.*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return false;
        while (FindNextFileA(search, &found) != FALSE) {
        }
        FindClose(search);
        return true;
    });

    const auto us = [count](const Clock& clock) { return clock.seconds * 1e6 / count; };
    bench::report("files", count);
    bench::report("create_write_flush_us", us(create));
    bench::report("set_times_by_handle_us", us(setTimes));
    bench::report("close_us", us(close));
    bench::report("replace_with_backup_us", us(replace));
    bench::report("move_onto_existing_us", us(move));
    bench::report("write_probe_us", us(probe));
    bench::report("attributes_by_path_us", us(attributes));
    bench::report("open_read_facts_close_us", us(source));
    bench::report("list_folder_us", list.seconds * 1e6);
    return 0;
}

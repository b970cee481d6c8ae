// copy_bench: the copy modes' own copies against CopyFileA and against bare
// read/write loops, on the same file in the same run.
//
//   copy_bench.exe FOLDER SIZE_MIB [ROUNDS]
//   copy_bench.exe blocks FOLDER SIZE_MIB [ROUNDS]
//
// Writes FOLDER\source.bin of SIZE_MIB MiB, reads it once so that every copy
// starts from the cache, then times each way ROUNDS times (default 3), the
// ways taking turns, each copy to a destination that does not exist yet and
// is removed right after. The fastest round of each way counts. Prints
// "key=value" lines: size_mib, and for each way <way>_seconds and
// <way>_mib_per_s.
//
// The ways: plain_copy and shift_copy (the copies of modes "0" and "1", as
// the applier plans and runs them: through a temporary file, flushed, moved
// into place), copy_file_a, copy_file_a_flushed (CopyFileA, then the copy
// opened for writing and FlushFileBuffers: the least that a copy made safe
// on disk takes), provider_hash (the system provider's SHA-256 of the
// source, read and hashed in 256 KiB blocks: the least that checking a
// sealed file takes; nothing is written), bare_loop (ReadFile of 1024 bytes,
// shift, WriteFile: the shift copy's core as it was first written) and
// bare_loop_flushed (the same, then FlushFileBuffers, as the copies flush
// before they move their file into place).
//
// With "blocks", the ways are instead the bare loop at each block size B
// (1 KiB to 1 MiB): shift_B (read, shift as the applier shifts, write),
// shift_B_flushed (then FlushFileBuffers), plain_B and plain_B_flushed (no
// shift: mode "0"'s loop), and copy_file_a; B in bytes.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "apply/files/block_stream.h"
#include "apply/files/byte_shift.h"
#include "apply/files/temporary_copy.h"
#include "bench/provider_hash.h"
#include "bench/win_bench_support.h"
#include "platform/scope_exit.h"
#include "tests/support/copy_as.h"

namespace {

constexpr DWORD FIRST_BLOCK_SIZE = 1024;

// What a copy does at its core, and nothing more.
bool bareLoop(const std::string& source, const std::string& destination, DWORD blockSize, bool shift, bool flush) {
    HANDLE in = CreateFileA(source.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE out =
        CreateFileA(destination.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE;
    std::vector<unsigned char> block(blockSize);
    while (ok) {
        DWORD read = 0;
        if (!ReadFile(in, block.data(), blockSize, &read, nullptr)) ok = false;
        if (!ok || read == 0) break;
        if (shift) shiftBytes(block.data(), read, ByteShift::Lower);
        DWORD written = 0;
        ok = WriteFile(out, block.data(), read, &written, nullptr) && written == read;
    }
    if (ok && flush) ok = FlushFileBuffers(out) != FALSE;
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    return ok;
}

using Copy = std::function<bool(const std::string& source, const std::string& destination)>;

struct Way {
    std::string name;
    Copy copy;
    double fastest = std::numeric_limits<double>::max();
};

Copy loopOf(DWORD blockSize, bool shift, bool flush) {
    return [=](const std::string& s, const std::string& d) { return bareLoop(s, d, blockSize, shift, flush); };
}

bool copyFileA(const std::string& source, const std::string& destination) {
    return CopyFileA(source.c_str(), destination.c_str(), FALSE) != FALSE;
}

bool copyFileAFlushed(const std::string& source, const std::string& destination) {
    if (!copyFileA(source, destination)) return false;
    HANDLE copy = CreateFileA(destination.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (copy == INVALID_HANDLE_VALUE) return false;
    const bool ok = FlushFileBuffers(copy) != FALSE;
    CloseHandle(copy);
    return ok;
}

// A sealed file's staging as the applier runs it: read once, hashed, written
// into a temporary file of the run's own and flushed; through the blocks of
// one copier (BLOCKS_IN_FLIGHT: the reader and the writer side by side) or
// through one block (one after the other).
bool sealedStaging(const std::string& source, const std::string& destination, std::uint32_t blocks) {
    const std::string temporary = destination + ".tmp";
    platform::ScopedFile in(platform::openFileForReading(source.c_str()));
    TemporaryFile out(temporary.c_str());
    CopyBlocks copier(blocks);
    FileDigest read;
    if (!in || !out.isOpen()) return false;
    return streamHashed(in.get(), out.handle(), ByteShift::None, &read, copier) == StreamEnd::Copied &&
           out.finish(nullptr) && out.moveOnto(destination.c_str());
}

std::vector<Way> copyWays() {
    return {
        {"bare_loop", loopOf(FIRST_BLOCK_SIZE, true, false)},
        {"bare_loop_flushed", loopOf(FIRST_BLOCK_SIZE, true, true)},
        {"shift_copy", [](const std::string& s, const std::string& d) { return copyAs("1", s.c_str(), d.c_str()) == 0; }},
        {"plain_copy", [](const std::string& s, const std::string& d) { return copyAs("0", s.c_str(), d.c_str()) == 0; }},
        {"copy_file_a", copyFileA},
        {"copy_file_a_flushed", copyFileAFlushed},
        {"provider_hash", [](const std::string& s, const std::string&) { return bench::providerSha256OfFile(s); }},
        {"sealed_staging_beside", [](const std::string& s, const std::string& d) { return sealedStaging(s, d, BLOCKS_IN_FLIGHT); }},
        {"sealed_staging_in_series", [](const std::string& s, const std::string& d) { return sealedStaging(s, d, 1); }},
    };
}

std::vector<Way> blockWays() {
    std::vector<Way> ways;
    for (DWORD size = 1024; size <= 1024 * 1024; size *= 4) {
        const std::string bytes = std::to_string(size);
        ways.push_back({"shift_" + bytes, loopOf(size, true, false)});
        ways.push_back({"shift_" + bytes + "_flushed", loopOf(size, true, true)});
        ways.push_back({"plain_" + bytes, loopOf(size, false, false)});
        ways.push_back({"plain_" + bytes + "_flushed", loopOf(size, false, true)});
    }
    ways.push_back({"copy_file_a", copyFileA});
    return ways;
}

}  // namespace

int main(int argc, char** argv) {
    const bool blocks = argc > 1 && std::string(argv[1]) == "blocks";
    char** arguments = argv + (blocks ? 2 : 1);
    const int count = argc - (blocks ? 2 : 1);
    if (count < 2 || count > 3) {
        std::fprintf(stderr, "usage: copy_bench [blocks] FOLDER SIZE_MIB [ROUNDS]\n");
        return 2;
    }
    const std::string folder = arguments[0];
    const double sizeMib = std::strtod(arguments[1], nullptr);
    const int rounds = count == 3 ? std::atoi(arguments[2]) : 3;
    const std::string source = folder + "\\source.bin";
    // The large source file is not left behind, whichever way the run ends.
    const platform::ScopeExit removeSource([&source] { DeleteFileA(source.c_str()); });
    try {
        bench::createFolders(folder);
        bench::writePseudoRandomFile(source, static_cast<std::uint64_t>(sizeMib * 1024 * 1024), 1, false);
        bench::readThrough(source);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 3;
    }

    std::vector<Way> ways = blocks ? blockWays() : copyWays();
    for (int round = 0; round < rounds; ++round) {
        for (Way& way : ways) {
            const std::string destination = folder + "\\out-" + way.name + ".bin";
            // Removed at once, so that its pages are not written back while
            // the next way is timed; a failed copy's part too.
            const platform::ScopeExit removeDestination([&destination] { DeleteFileA(destination.c_str()); });
            const double start = bench::now();
            if (!way.copy(source, destination)) {
                std::fprintf(stderr, "%s failed\n", way.name.c_str());
                return 4;
            }
            const double seconds = bench::now() - start;
            if (seconds < way.fastest) way.fastest = seconds;
        }
    }
    bench::report("size_mib", sizeMib);
    for (const Way& way : ways) {
        bench::report(way.name + "_seconds", way.fastest);
        bench::report(way.name + "_mib_per_s", sizeMib / way.fastest);
    }
    return 0;
}

// wine_probe: whether the system (here Wine) itself gains from threads, for
// the calls that replacing a file takes and for the provider's hash; with
// none of the applier's code.
//
//   wine_probe.exe FOLDER COUNT HASH_MIB [ROUNDS]
//
// Lays out FOLDER\files with COUNT files of 1 KiB and FOLDER\hash-1.bin and
// hash-2.bin of HASH_MIB MiB each, then times each way ROUNDS times (default
// 3), the fastest round counting, and prints "key=value" lines:
//   files_<n>_threads_per_s   n = 1, 2, 4 threads, each replacing its own
//                             share of the files (file i goes to thread
//                             i mod n): a temporary file of its own created
//                             (CREATE_NEW), 1 KiB written, flushed, closed and
//                             moved over the file (MOVEFILE_REPLACE_EXISTING);
//                             files replaced per second, all threads together
//   hash_<n>_threads_mib_per_s  n = 1, 2 threads, each hashing its own file
//                             whole (SHA-256, 256 KiB blocks); MiB hashed per
//                             second, all threads together
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/provider_hash.h"
#include "bench/win_bench_support.h"

namespace {

struct Share {
    std::string folder;
    int count = 0;
    int thread = 0;
    int threads = 1;
    bool ok = true;
};

std::string fileName(int index) { return "f" + std::to_string(index) + ".bin"; }

bool replaceFile(const std::string& temporary, const std::string& destination) {
    static const char bytes[1024] = {};
    HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok =
        WriteFile(file, bytes, sizeof bytes, &written, nullptr) && written == sizeof bytes && FlushFileBuffers(file);
    CloseHandle(file);
    return ok && MoveFileExA(temporary.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING);
}

DWORD WINAPI replaceShare(void* argument) {
    Share& share = *static_cast<Share*>(argument);
    const std::string temporary = share.folder + "\\~probe." + std::to_string(share.thread) + ".tmp";
    for (int i = share.thread; i < share.count && share.ok; i += share.threads) {
        share.ok = replaceFile(temporary, share.folder + "\\" + fileName(i));
    }
    return 0;
}

DWORD WINAPI hashFile(void* argument) {
    Share& share = *static_cast<Share*>(argument);
    share.ok = bench::providerSha256OfFile(share.folder + "\\hash-" + std::to_string(share.thread + 1) + ".bin");
    return 0;
}

// Seconds that `threads` threads running `work`, each on its own share, take together.
double timeThreads(LPTHREAD_START_ROUTINE work, const std::string& folder, int count, int threads) {
    std::vector<Share> shares(static_cast<std::size_t>(threads));
    std::vector<HANDLE> handles;
    const double start = bench::now();
    for (int t = 0; t < threads; ++t) {
        shares[static_cast<std::size_t>(t)] = {folder, count, t, threads, true};
        HANDLE thread = CreateThread(nullptr, 0, work, &shares[static_cast<std::size_t>(t)], 0, nullptr);
        if (thread == nullptr) throw std::runtime_error("cannot start a thread");
        handles.push_back(thread);
    }
    WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), TRUE, INFINITE);
    const double seconds = bench::now() - start;
    for (HANDLE thread : handles) CloseHandle(thread);
    for (const Share& share : shares) {
        if (!share.ok) throw std::runtime_error("a thread's calls failed");
    }
    return seconds;
}

double fastest(int rounds, LPTHREAD_START_ROUTINE work, const std::string& folder, int count, int threads) {
    double best = std::numeric_limits<double>::max();
    for (int round = 0; round < rounds; ++round) best = std::min(best, timeThreads(work, folder, count, threads));
    return best;
}

void layOut(const std::string& folder, int count, double hashMib) {
    bench::createFolders(folder + "\\files");
    for (int i = 0; i < count; ++i) bench::writePseudoRandomFile(folder + "\\files\\" + fileName(i), 1024, i, false);
    for (int file = 1; file <= 2; ++file) {
        const std::string path = folder + "\\hash-" + std::to_string(file) + ".bin";
        bench::writePseudoRandomFile(path, static_cast<std::uint64_t>(hashMib * 1024 * 1024), file, false);
        // From the cache, as the other benchmarks hash and copy; and the
        // provider is loaded before any thread asks for it.
        if (!bench::providerSha256OfFile(path)) throw std::runtime_error("the provider cannot hash " + path);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: wine_probe.exe FOLDER COUNT HASH_MIB [ROUNDS]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int count = std::atoi(argv[2]);
    const double hashMib = std::strtod(argv[3], nullptr);
    const int rounds = argc == 5 ? std::atoi(argv[4]) : 3;
    try {
        layOut(folder, count, hashMib);
        for (int threads : {1, 2, 4}) {
            const double seconds = fastest(rounds, replaceShare, folder + "\\files", count, threads);
            bench::report("files_" + std::to_string(threads) + "_threads_per_s", count / seconds);
        }
        for (int threads : {1, 2}) {
            const double seconds = fastest(rounds, hashFile, folder, 0, threads);
            bench::report("hash_" + std::to_string(threads) + "_threads_mib_per_s", hashMib * threads / seconds);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 3;
    }
    return 0;
}

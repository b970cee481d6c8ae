#include "bench/provider_hash.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace bench {

namespace {

constexpr DWORD SEARCH_SYSTEM32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
constexpr LONG STATUS_OK = 0;
constexpr DWORD BLOCK_SIZE = 256 * 1024;

// The provider's calls, declared here: the benchmark needs no SDK header for them.
using Handle = void*;
using OpenAlgorithm = LONG(WINAPI*)(Handle*, const wchar_t*, const wchar_t*, ULONG);
using CloseAlgorithm = LONG(WINAPI*)(Handle, ULONG);
using CreateHash = LONG(WINAPI*)(Handle, Handle*, unsigned char*, ULONG, unsigned char*, ULONG, ULONG);
using HashData = LONG(WINAPI*)(Handle, unsigned char*, ULONG, ULONG);
using FinishHash = LONG(WINAPI*)(Handle, unsigned char*, ULONG, ULONG);
using DestroyHash = LONG(WINAPI*)(Handle);

struct Calls {
    bool ready = false;
    OpenAlgorithm open = nullptr;
    CloseAlgorithm close = nullptr;
    CreateHash create = nullptr;
    HashData hashData = nullptr;
    FinishHash finish = nullptr;
    DestroyHash destroy = nullptr;
};

template <typename Function>
bool lookUp(HMODULE module, const char* name, Function* function) {
    const FARPROC found = GetProcAddress(module, name);
    if (found == nullptr) return false;
    std::memcpy(function, &found, sizeof *function);
    return true;
}

Calls loadCalls() {
    Calls calls;
    const HMODULE module = LoadLibraryExA("bcrypt.dll", nullptr, SEARCH_SYSTEM32);
    calls.ready = module != nullptr && lookUp(module, "BCryptOpenAlgorithmProvider", &calls.open) &&
                  lookUp(module, "BCryptCloseAlgorithmProvider", &calls.close) &&
                  lookUp(module, "BCryptCreateHash", &calls.create) &&
                  lookUp(module, "BCryptHashData", &calls.hashData) &&
                  lookUp(module, "BCryptFinishHash", &calls.finish) &&
                  lookUp(module, "BCryptDestroyHash", &calls.destroy);
    return calls;
}

// Loaded once, before any thread of the benchmark hashes.
const Calls& calls() {
    static const Calls loaded = loadCalls();
    return loaded;
}

bool hashOpenFile(const Calls& cng, Handle algorithm, HANDLE file) {
    Handle hash = nullptr;
    if (cng.create(algorithm, &hash, nullptr, 0, nullptr, 0, 0) != STATUS_OK) return false;
    std::vector<unsigned char> block(BLOCK_SIZE);
    bool ok = true;
    for (DWORD read = 0; ok;) {
        ok = ReadFile(file, block.data(), BLOCK_SIZE, &read, nullptr) != FALSE;
        if (!ok || read == 0) break;
        ok = cng.hashData(hash, block.data(), read, 0) == STATUS_OK;
    }
    unsigned char digest[32];
    ok = ok && cng.finish(hash, digest, sizeof digest, 0) == STATUS_OK;
    cng.destroy(hash);
    return ok;
}

}  // namespace

bool providerSha256OfFile(const std::string& path) {
    const Calls& cng = calls();
    if (!cng.ready) return false;
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    Handle algorithm = nullptr;
    bool ok = cng.open(&algorithm, L"SHA256", nullptr, 0) == STATUS_OK;
    if (ok) {
        ok = hashOpenFile(cng, algorithm, file);
        cng.close(algorithm, 0);
    }
    CloseHandle(file);
    return ok;
}

}  // namespace bench

// SHA-256 from Windows' own provider (CNG). bcrypt.dll is not one of the DLLs
// Windows always takes from its own folder, so it is loaded by hand from the
// system folder alone, never from the package folder beside the executable,
// and only when a sealed package needs it.
#include <windows.h>

#include <cstring>
#include <new>

#include "platform/platform.h"

namespace {

constexpr DWORD SEARCH_SYSTEM32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
constexpr LONG STATUS_OK = 0;

using AlgorithmHandle = void*;
using CngHashHandle = void*;
using OpenAlgorithmProvider = LONG(WINAPI*)(AlgorithmHandle*, const wchar_t*, const wchar_t*, ULONG);
using CreateHash = LONG(WINAPI*)(AlgorithmHandle, CngHashHandle*, unsigned char*, ULONG, unsigned char*, ULONG, ULONG);
using HashData = LONG(WINAPI*)(CngHashHandle, unsigned char*, ULONG, ULONG);
using FinishHash = LONG(WINAPI*)(CngHashHandle, unsigned char*, ULONG, ULONG);
using DestroyHash = LONG(WINAPI*)(CngHashHandle);

struct Provider {
    bool ready = false;
    AlgorithmHandle algorithm = nullptr;
    CreateHash createHash = nullptr;
    HashData hashData = nullptr;
    FinishHash finishHash = nullptr;
    DestroyHash destroyHash = nullptr;
};

template <typename Function>
bool lookUp(HMODULE module, const char* name, Function* function) {
    const FARPROC found = GetProcAddress(module, name);
    if (found == nullptr) return false;
    static_assert(sizeof *function == sizeof found, "function pointers of one size");
    std::memcpy(function, &found, sizeof *function);
    return true;
}

Provider loadProvider() {
    Provider loaded;
    const HMODULE module = LoadLibraryExA("bcrypt.dll", nullptr, SEARCH_SYSTEM32);
    if (module == nullptr) return loaded;
    OpenAlgorithmProvider open = nullptr;
    if (!lookUp(module, "BCryptOpenAlgorithmProvider", &open) || !lookUp(module, "BCryptCreateHash", &loaded.createHash) ||
        !lookUp(module, "BCryptHashData", &loaded.hashData) || !lookUp(module, "BCryptFinishHash", &loaded.finishHash) ||
        !lookUp(module, "BCryptDestroyHash", &loaded.destroyHash)) {
        return loaded;
    }
    loaded.ready = open(&loaded.algorithm, L"SHA256", nullptr, 0) == STATUS_OK;
    return loaded;
}

// Loaded once per run, by whichever worker asks first (the others wait for
// it); kept until the process ends.
const Provider* provider() {
    static const Provider loaded = loadProvider();
    return loaded.ready ? &loaded : nullptr;
}

}  // namespace

namespace platform {

HashHandle beginSha256() {
    const Provider* cng = provider();
    if (cng == nullptr) return nullptr;
    CngHashHandle hash = nullptr;
    // Since Windows 7 the provider keeps the hash object itself.
    if (cng->createHash(cng->algorithm, &hash, nullptr, 0, nullptr, 0, 0) != STATUS_OK) return nullptr;
    return hash;
}

bool hashBytes(HashHandle hash, const void* data, std::uint32_t size) {
    const Provider* cng = provider();
    if (cng == nullptr || hash == nullptr) return false;
    // The call takes a non-const pointer but only reads.
    auto* bytes = static_cast<unsigned char*>(const_cast<void*>(data));
    return cng->hashData(hash, bytes, size, 0) == STATUS_OK;
}

bool finishSha256(HashHandle hash, unsigned char (&digest)[SHA256_SIZE]) {
    const Provider* cng = provider();
    if (cng == nullptr || hash == nullptr) return false;
    return cng->finishHash(hash, digest, SHA256_SIZE, 0) == STATUS_OK;
}

void endHash(HashHandle hash) {
    const Provider* cng = provider();
    if (cng != nullptr && hash != nullptr) cng->destroyHash(hash);
}

}  // namespace platform

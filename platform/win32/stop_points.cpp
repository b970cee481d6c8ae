// The named stopping points: nothing in the shipped program; in the kill
// tests' build (TLVPATCH_STOP_POINTS), the end of the process at the point
// TLVPATCH_STOP_AT names.
#include "platform/platform.h"

#ifdef TLVPATCH_STOP_POINTS
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#endif

namespace platform {

#ifdef TLVPATCH_STOP_POINTS
void stopPoint(const char* name, const char* renameFrom, const char* renameTo) {
    char wanted[64] = {};
    if (GetEnvironmentVariableA("TLVPATCH_STOP_AT", wanted, sizeof wanted) == 0) return;
    std::string point(wanted);
    long time = 1;
    const std::size_t colon = point.find(':');
    if (colon != std::string::npos) {
        time = std::strtol(point.c_str() + colon + 1, nullptr, 10);
        point.resize(colon);
    }
    // Only the named point is counted; workers may reach it side by side.
    static std::atomic<long> reached{0};
    if (point != name || ++reached != time) return;
    if (renameFrom != nullptr && renameTo != nullptr) MoveFileExA(renameFrom, renameTo, MOVEFILE_WRITE_THROUGH);
    TerminateProcess(GetCurrentProcess(), 86);
}
#else
void stopPoint(const char*, const char*, const char*) {}
#endif

}  // namespace platform

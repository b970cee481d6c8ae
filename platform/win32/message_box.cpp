#include <windows.h>

#include "platform/platform.h"

namespace platform {

bool windowStationVisible() {
    HWINSTA station = GetProcessWindowStation();
    if (station == nullptr) return true;
    USEROBJECTFLAGS flags = {};
    DWORD needed = 0;
    if (GetUserObjectInformationA(station, UOI_FLAGS, &flags, sizeof flags, &needed) == FALSE) return true;
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

int showMessageBox(const char* text, const char* caption, std::uint32_t flags) {
    return MessageBoxA(nullptr, text, caption, flags);
}

}  // namespace platform

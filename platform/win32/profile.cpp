#include <windows.h>

#include "platform/platform.h"

namespace platform {

bool writeProfileString(const char* section, const char* key, const char* value, const char* path) {
    return WritePrivateProfileStringA(section, key, value, path) != FALSE;
}

}  // namespace platform

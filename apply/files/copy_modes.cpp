#include "apply/files/copy_modes.h"

#include <cstring>

#include "platform/platform.h"

namespace {

const CopyMode COPY_MODES[] = {
    {"0", "copied as it is", ByteShift::None,
     platform::ATTRIBUTE_READONLY | platform::ATTRIBUTE_HIDDEN | platform::ATTRIBUTE_SYSTEM, copyPlain},
    {"1", "stored with every byte raised by one", ByteShift::Raise,
     platform::ATTRIBUTE_READONLY | platform::ATTRIBUTE_HIDDEN | platform::ATTRIBUTE_SYSTEM, copyLowered},
};

}  // namespace

const CopyMode* findCopyMode(const char* modeText, std::size_t capacity) {
    if (modeText == nullptr || strnlen(modeText, capacity) >= capacity) return nullptr;
    for (const CopyMode& mode : COPY_MODES) {
        if (std::strcmp(modeText, mode.text) == 0) return &mode;
    }
    return nullptr;
}

std::size_t copyModeCount() { return sizeof COPY_MODES / sizeof COPY_MODES[0]; }

const CopyMode& copyModeAt(std::size_t index) { return COPY_MODES[index]; }

bool refusesDestination(const CopyMode& mode, std::uint32_t attributes) {
    if (attributes == platform::INVALID_ATTRIBUTES) return false;
    // Both calls fail on a folder; a swap would move it aside, with all it holds.
    if ((attributes & platform::ATTRIBUTE_DIRECTORY) != 0) return true;
    return (attributes & mode.refusedAttributes) != 0;
}

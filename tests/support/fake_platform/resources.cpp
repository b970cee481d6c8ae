// The string table, in Japanese under 1041 and in English otherwise.
#include "tests/support/fake_platform/state.h"

#include "package/windows_text_rules.h"
#include "tests/support/cp932.h"

using namespace fake::internal;

namespace platform {

int loadString(std::uint32_t id, char* buffer, int capacity) {
    const bool inJapanese = live().uiLanguage == JAPANESE;
    const char* utf8 = windows_text::messageText(id, inJapanese);
    const std::string text = utf8 == nullptr ? std::string() : inJapanese ? toCp932(utf8) : std::string(utf8);
    return windows_text::loadStringResult(text, buffer, capacity, inJapanese);
}

}  // namespace platform

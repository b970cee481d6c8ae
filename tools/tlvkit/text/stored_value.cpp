#include "tools/tlvkit/text/stored_value.h"

#include <vector>

#include "package/value_codec.h"

namespace tlvkit {

namespace {

std::string quotedCharacter(char character) { return std::string("'") + character + "'"; }

std::string faultText(DecodeFault fault, const std::string& stored) {
    switch (fault) {
        case DecodeFault::TooShort:
            return "too short: " + std::to_string(stored.size()) + " character(s), a value has at least 2";
        case DecodeFault::Prefix:
            return "prefix " + quotedCharacter(stored.front()) + " is not in the codec alphabet";
        case DecodeFault::CheckCharacter:
            return "check character " + quotedCharacter(stored.back()) + " is wrong (expected " +
                   quotedCharacter(checkCharacter(stored.c_str(), stored.size() - 1)) + ")";
        case DecodeFault::NoRoom:
        case DecodeFault::None:
            break;
    }
    return "does not fit";
}

}  // namespace

DecodedValue decodeStored(const std::string& storedValue, std::size_t capacity) {
    DecodedValue result;
    if (storedValue.empty()) {
        result.reason = "empty";
        return result;
    }
    const bool cut = storedValue.size() > STORED_VALUE_LIMIT;
    const std::string stored = cut ? storedValue.substr(0, STORED_VALUE_LIMIT) : storedValue;
    const std::string cutNote = cut ? " (longer than " + std::to_string(STORED_VALUE_LIMIT) +
                                          " characters, so the applier reads only the first " +
                                          std::to_string(STORED_VALUE_LIMIT) + ")"
                                    : "";

    // Room for any text the value can hold: the checks alone decide here.
    std::vector<char> output(stored.size() + 1);
    const DecodeFault fault = decodeValue(stored.c_str(), output.data(), static_cast<std::int32_t>(output.size()));
    if (fault != DecodeFault::None) {
        result.reason = faultText(fault, stored) + cutNote;
        return result;
    }
    const std::string text = output.data();
    if (text.size() + 1 > capacity) {
        result.reason = "decodes to " + std::to_string(text.size()) + " bytes, more than the " +
                        std::to_string(capacity - 1) + " its field holds";
        return result;
    }
    result.ok = true;
    result.text = text;
    return result;
}

std::string encodeText(const std::string& text) { return encodeValue(text); }

}  // namespace tlvkit

#pragma once

#include <string>
#include <string_view>

namespace tlvkit {

// A JSON string literal of a UTF-8 text, quotes included.
std::string jsonString(std::string_view utf8);

// Bytes of unknown encoding as UTF-8 text for a JSON string: valid UTF-8
// stays, every other byte becomes the four characters \xNN and sets
// `escaped`.
std::string validUtf8(std::string_view bytes, bool* escaped);

}  // namespace tlvkit

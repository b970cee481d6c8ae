// The names a package stores (its files' names below SET\<platform> and their
// destinations), judged as the applier will read them under each interface
// language the package is meant for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tlvkit {

// "Japanese" or "English (code page 1252)", for messages.
std::string languageName(std::uint16_t language);

// Why `stored` (code page 932 bytes, parts separated by '\') cannot name a
// file below a folder under one of `languages`; "" when it can under all.
// The applier's own rule decides, walking the bytes as each language's code
// page does; under English a name must also read as the same characters.
std::string storedNameProblem(const std::string& stored, const std::vector<std::uint16_t>& languages);

}  // namespace tlvkit

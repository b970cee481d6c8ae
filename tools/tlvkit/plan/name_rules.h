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

// `stored` as Windows compares names under `language`: decoded by that
// language's code page, then folded by the system's upcase rules. Two names
// are one file there exactly when these are equal.
std::u32string comparedName(const std::string& stored, std::uint16_t language);

// The first character of a UTF-8 name that code page 932 would store as
// another (〜 is read back as ～, ¥ as a backslash), described with what it
// becomes; "" when the name reads back unchanged.
std::string changedByCodePage(const std::string& utf8);

}  // namespace tlvkit

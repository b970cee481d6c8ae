// The string table of a Windows program, read from its file as the resource
// loader would find it, without running it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace e2e {

// Every non-empty string of `language` (0x0009 English, 0x0411 Japanese) by
// id, in UTF-8. Throws std::runtime_error when the file is no PE image with
// resources.
std::map<int, std::string> readStringTable(const std::filesystem::path& program, std::uint16_t language);

}  // namespace e2e

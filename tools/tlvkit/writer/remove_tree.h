// Removing a folder that tlvkit made, with everything in it, without ever
// going through a link: a link found inside (a symbolic link, or a junction
// on Windows) is removed itself, never what it points at. MinGW's
// std::filesystem::remove_all takes a junction for a folder and empties the
// folder it points to.
#pragma once

#include <filesystem>
#include <system_error>

namespace tlvkit {

// Throws std::filesystem::filesystem_error; nothing at `path` is no error.
void removeTree(const std::filesystem::path& path);
// The same, the first error in `error`; it goes on with the rest.
void removeTree(const std::filesystem::path& path, std::error_code& error);

}  // namespace tlvkit

// The attributes of a file of this host, as the platform's fileAttributes
// reports them: Windows' own (read-only, hidden, system) on Windows, where
// the copy modes refuse by them; on POSIX read-only from the owner's write
// permission, and hidden and system where Wine stored them (user.DOSATTRIB).
#pragma once

#include <cstdint>
#include <filesystem>

namespace host {

std::uint32_t fileAttributesOf(const std::filesystem::path& path);

// True when `path` itself is a link: a symbolic link, or on Windows any
// reparse point (a junction included, which MinGW's std::filesystem takes
// for a plain folder and walks into).
bool isLink(const std::filesystem::path& path);

}  // namespace host

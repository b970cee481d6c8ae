// DOS attributes of a file as Wine keeps them: in the user.DOSATTRIB extended
// attribute (hidden and system; read-only is the lack of write permission).
#pragma once

#include <filesystem>

namespace e2e {

inline constexpr unsigned DOS_HIDDEN = 2;  // FILE_ATTRIBUTE_HIDDEN
inline constexpr unsigned DOS_SYSTEM = 4;  // FILE_ATTRIBUTE_SYSTEM

// Sets them; throws std::runtime_error where the file system keeps no
// extended attributes. Only hidden and system (values below 10).
void setDosAttributes(const std::filesystem::path& file, unsigned attributes);

}  // namespace e2e

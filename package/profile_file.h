// An INI file as the loaders take it: read once, whole, through one handle,
// and every value then taken from those bytes by the rules that
// GetPrivateProfileStringA applies (package/profile_text.h). A path read
// anew for each key could lead to another file each time; bytes in memory
// are the ones a check (the package seal) hashed.
#pragma once

#include <cstdint>
#include <string>

#include "package/profile_text.h"

enum class WholeRead {
    Read,
    InUse,     // another process holds the file so that it cannot be opened now
    Refused,   // missing, denied, or a read failed
    TooLarge,  // more than the limit: not ours, and not held in memory
};

// Reads the file at `path` whole into `bytes` through one handle that lets
// others only read meanwhile; `bytes` is left empty unless it was Read.
WholeRead readWholeFile(const char* path, std::uint32_t limit, std::string* bytes);

// A description or installation record larger than this is refused.
constexpr std::uint32_t PROFILE_SIZE_LIMIT = 32u << 20;

struct ProfileFile {
    std::string bytes;
    ProfileIndex index{std::string()};  // of `bytes`
};

// The profile of bytes already read.
ProfileFile profileOf(std::string bytes);

// readWholeFile into a profile, up to PROFILE_SIZE_LIMIT; a file that was not
// Read leaves the profile empty.
WholeRead readProfileFile(const char* path, ProfileFile* profile);

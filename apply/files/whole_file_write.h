// A small file the run keeps whole (the installation record, the run's
// journal): its new bytes go to the run's temporary file beside it, flushed,
// and take its name in one rename, so that a kill at any moment leaves the
// old file or the new one, never a torn or empty one. An existing file keeps
// its security, attributes and streams (ReplaceFileA without a backup).
#pragma once

#include <string>

// False when the file is not replaced (it then stands as it was). A kill
// test stops at `stopPointName` once the new bytes are on disk beside it.
bool writeFileWhole(const char* path, const std::string& bytes, const char* stopPointName);

// Values put into a record that is read line by line (the Application event):
// a decoded value may carry any byte, and a CR or LF inside a module name or
// a file name would start a line that a reader takes for the record's own.
// Each control character (below 0x20, and 0x7F) becomes "\xHH"; the rest is
// copied whole. Code page 932 never uses such a byte as a trail byte, so an
// escape never splits a character.
#pragma once

#include <cstddef>

// Escapes `text` into `buffer` (`capacity` bytes, NUL included), cut at a
// character boundary; returns `buffer`.
const char* escapeControls(const char* text, char* buffer, std::size_t capacity);

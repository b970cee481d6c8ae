// The rule a relative path from the patch description obeys before it is
// joined to a folder: it may name only something below that folder.
#pragma once

// Why a relative path from the patch description may not be used.
enum class RelativePathFault {
    None,              // usable
    Empty,             // no text at all
    LeadingSeparator,  // starts with \ or /
    EmptyName,         // two separators together, or one at the end
    DotName,           // a name that is . or ..
    Colon,             // a drive or a stream
    DeviceName,        // CON, PRN, AUX, NUL, COM0..COM9, LPT0..LPT9, COM/LPT with a superscript
                       // 1, 2 or 3, CONIN$, CONOUT$: with or without an extension, blanks before it ignored
    TrailingDotOrBlank // a name ending in . or a blank
};

// Walks `path` by whole characters of the ANSI code page (platform::nextChar), so the trail
// byte of a double-byte character is never taken for a separator.
RelativePathFault checkRelativePath(const char* path);

// A short English phrase for tools ("names a device", ...).
const char* describeRelativePathFault(RelativePathFault fault);

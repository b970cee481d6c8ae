// Paths of an exact length, for the tests of the 259-character limits.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

// `folder` followed by parts of at most `longestPart` characters (lengths a
// host file system accepts), exactly `length` characters in all.
inline std::string folderOfLength(std::string folder, std::size_t length, std::size_t longestPart = 50) {
    while (folder.size() < length) {
        const std::size_t afterSeparator = length - folder.size() - 1;
        // One character short of a separator and a part: lengthen the last part.
        if (afterSeparator == 0) {
            folder += 'f';
            continue;
        }
        folder += "\\" + std::string(std::min(longestPart, afterSeparator), 'f');
    }
    return folder;
}

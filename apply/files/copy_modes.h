// The copy modes of FILE lines, in one table: the text that selects each, the
// copy that carries it out, what the destination's own Windows call would
// refuse, and how the package stores its files. Nothing else compares a mode.
#pragma once

#include <cstddef>
#include <cstdint>

#include "apply/files/byte_shift.h"

struct FilePlan;
class RunFolders;

struct CopyMode {
    const char* text;  // the whole mode field
    const char* words; // what the mode does to a file, for tools: "copied as it is"
    ByteShift stored;  // how the package stores a file of the mode, from the original
    // Attributes of an existing destination that the mode's own call refuses
    // with access denied: mode "1" writes with CreateFileA (CREATE_ALWAYS,
    // FILE_ATTRIBUTE_NORMAL), which refuses read-only, hidden and system files;
    // mode "0" with CopyFileA, which refuses read-only and hidden ones and,
    // since it overwrites through that same CreateFileA rule with the source's
    // attributes, a system file too (a package never ships system files).
    // A folder standing at the destination is refused by both.
    std::uint32_t refusedAttributes;
    // 0, or -1 with the destination untouched; `folders` is what the run knows of the folders.
    int (*copy)(const FilePlan& plan, RunFolders& folders);
};

// The mode whose text is the whole of `modeText` (a field of `capacity`
// bytes); nullptr when there is none.
const CopyMode* findCopyMode(const char* modeText, std::size_t capacity);

// Every mode, in the table's order, for tools that list them.
std::size_t copyModeCount();
const CopyMode& copyModeAt(std::size_t index);

// True when an existing destination with `attributes` is refused by `mode`.
bool refusesDestination(const CopyMode& mode, std::uint32_t attributes);

// The two copies of the table.
int copyPlain(const FilePlan& plan, RunFolders& folders);    // mode "0": the bytes as stored
int copyLowered(const FilePlan& plan, RunFolders& folders);  // mode "1": every byte lowered by one

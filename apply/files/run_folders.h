// What a run learns of a folder once, however many of its files lie there,
// and what it keeps of it until the run ends: the folder held open, so that
// no one can rename, remove or replace it (a folder swapped for a link after
// it was looked at would turn the run's swaps and clean-up into writes and
// deletions anywhere); whether it was a link when it was taken, read through
// that same handle; and that the leftovers of ended runs are cleared from
// it. Asking again for every file would list a folder of n files n times.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "platform/scoped_handles.h"
#include "package/patch_context.h"

// True when `attributes` (of something that exists) are a reparse point's.
bool isLinkAttributes(std::uint32_t attributes);

class RunFolders {
public:
    explicit RunFolders(std::uint32_t processId) : processId_(processId) {}
    // Lets every folder go.
    ~RunFolders() = default;
    RunFolders(const RunFolders&) = delete;
    RunFolders& operator=(const RunFolders&) = delete;

    // The folder at `path` (no trailing separator), held from its first
    // asking until the run ends. A folder that cannot be held (missing,
    // denied) is not held, and is not asked for again.
    struct Folder {
        platform::ScopedFolder handle;
        bool link = false;  // a reparse point when it was taken
    };
    const Folder& hold(const std::string& path);
    // Whether the folder at `path` was a link when it was taken; holds it.
    bool isLink(const std::string& path) { return hold(path).link; }

    // Clears the leftovers beside `temporaryPath` the first time its folder is met.
    void clearLeftoversOnce(const char* temporaryPath);
private:
    std::uint32_t processId_;
    std::map<std::string, Folder> folders_;
    std::set<std::string> cleared_;
};

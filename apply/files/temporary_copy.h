// One file's way through the run's own temporary file beside its destination,
// the same for every copy mode, sealed or not: the source streamed in blocks
// (apply/files/block_stream.h) into it, flushed, given the source's times through its own
// handle, then swapped in whole in one step.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "platform/scoped_handles.h"

// The run's own temporary file: created only where nothing stood, and
// removed on every way out unless it was swapped in or is the only copy left.
class TemporaryFile {
public:
    explicit TemporaryFile(const char* path);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool isOpen() const { return static_cast<bool>(file_); }
    platform::FileHandle handle() const { return file_.get(); }
    // Flushed to disk, given `times` (when known) and closed; false when the flush fails.
    bool finish(const platform::FileTimes* times);
    // Puts the file in place of the existing `destinationPath` so that it
    // keeps its security descriptor and streams without ever being lost: the
    // replaced file goes to `backupPath` and stays there for the caller (see
    // apply/files/whole_replace.h for a swap that fails half-way). False when it
    // is not in place.
    bool replaceKeepingBackup(const char* destinationPath, const char* backupPath);
    // Puts the file in place of the existing `destinationPath` in one rename
    // that keeps the destination's security descriptor and attributes: at no
    // moment does the name stand empty, and no backup is made. False when it
    // is not in place (the destination then stands as it was, or, where the
    // system lost it half-way, the file stays as the only copy).
    bool swapInOneStep(const char* destinationPath);
    // Takes the name `destinationPath`, where nothing stands. False when it did not.
    bool moveOnto(const char* destinationPath);

private:
    const char* path_;
    platform::ScopedFile file_;
    bool created_ = false;
    bool swappedIn_ = false;
    bool onlyCopy_ = false;
};

// The source's attributes on a destination just swapped in, unless it has
// them already: a new file holds ATTRIBUTE_ARCHIVE, a replaced one keeps the
// attributes it had (`attributesBefore`). Failures are ignored: the copy is
// whole without them.
void carryAttributes(const char* destinationPath, std::uint32_t sourceAttributes, std::uint32_t attributesBefore);

#include "apply/files/temporary_copy.h"

#include "apply/files/whole_replace.h"

TemporaryFile::TemporaryFile(const char* path) : path_(path), file_(platform::createNewFile(path)) {
    created_ = static_cast<bool>(file_);
}

TemporaryFile::~TemporaryFile() {
    file_.reset();
    if (created_ && !swappedIn_ && !onlyCopy_) platform::deleteFile(path_);
}

bool TemporaryFile::finish(const platform::FileTimes* times) {
    const bool flushed = platform::flushFile(file_.get());
    // Through this handle, before the swap: the destination is never opened
    // again. The times are set last, after every write.
    if (flushed && times != nullptr) platform::setFileTimes(file_.get(), *times);
    file_.reset();
    return flushed;
}

bool TemporaryFile::replaceKeepingBackup(const char* destinationPath, const char* backupPath) {
    const WholeReplace result = replaceKeepingWhole(destinationPath, path_, backupPath);
    swappedIn_ = result == WholeReplace::Replaced;
    onlyCopy_ = result == WholeReplace::TemporaryKept;
    return swappedIn_;
}

bool TemporaryFile::swapInOneStep(const char* destinationPath) {
    switch (platform::replaceFileInOneStep(destinationPath, path_)) {
        case platform::ReplaceResult::Replaced: swappedIn_ = true; break;
        case platform::ReplaceResult::ReplacementNotMoved:
            // The destination is gone already: the whole new file takes its name.
            swappedIn_ = platform::moveFileReplacing(path_, destinationPath);
            onlyCopy_ = !swappedIn_;
            break;
        default: break;
    }
    return swappedIn_;
}

bool TemporaryFile::moveOnto(const char* destinationPath) {
    swappedIn_ = platform::moveFileReplacing(path_, destinationPath);
    return swappedIn_;
}

void carryAttributes(const char* destinationPath, std::uint32_t sourceAttributes, std::uint32_t attributesBefore) {
    const std::uint32_t standing =
        attributesBefore == platform::INVALID_ATTRIBUTES ? platform::ATTRIBUTE_ARCHIVE : attributesBefore;
    if (sourceAttributes == platform::INVALID_ATTRIBUTES || sourceAttributes == standing) return;
    platform::setFileAttributes(destinationPath, sourceAttributes);
}

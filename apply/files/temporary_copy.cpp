#include "apply/files/temporary_copy.h"

#include "apply/files/whole_replace.h"

StreamEnd streamHashed(platform::FileHandle source, platform::FileHandle destination, ByteShift shift,
                       FileDigest* read) {
    // One block for the run: the program has one thread.
    static unsigned char block[COPY_BLOCK_SIZE];
    platform::ScopedHash hash;
    if (read != nullptr) {
        hash = platform::ScopedHash(platform::beginSha256());
        if (!hash) return StreamEnd::HashFailed;
        read->size = 0;
    }
    for (;;) {
        std::uint32_t bytesRead = 0;
        if (!platform::readFile(source, block, COPY_BLOCK_SIZE, &bytesRead) || bytesRead > COPY_BLOCK_SIZE) {
            return StreamEnd::ReadOrWriteFailed;
        }
        if (bytesRead == 0) break;
        if (read != nullptr) {
            if (!platform::hashBytes(hash.get(), block, bytesRead)) return StreamEnd::HashFailed;
            read->size += bytesRead;
        }
        shiftBytes(block, bytesRead, shift);
        if (!platform::writeFile(destination, block, bytesRead)) return StreamEnd::ReadOrWriteFailed;
    }
    if (read != nullptr && !platform::finishSha256(hash.get(), read->digest)) return StreamEnd::HashFailed;
    return StreamEnd::Copied;
}

bool streamShifted(platform::FileHandle source, platform::FileHandle destination, ByteShift shift) {
    return streamHashed(source, destination, shift, nullptr) == StreamEnd::Copied;
}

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

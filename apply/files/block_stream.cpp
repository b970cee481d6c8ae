#include "apply/files/block_stream.h"

#include <atomic>

#include "platform/scoped_handles.h"

namespace {

bool readBlock(platform::FileHandle source, unsigned char* block, std::uint32_t* count) {
    return platform::readFile(source, block, COPY_BLOCK_SIZE, count) && *count <= COPY_BLOCK_SIZE;
}

bool hashBlock(platform::HashHandle hash, FileDigest* read, const unsigned char* block, std::uint32_t count) {
    if (read == nullptr || count == 0) return true;
    read->size += count;
    return platform::hashBytes(hash, block, count);
}

bool writeBlock(platform::FileHandle destination, unsigned char* block, std::uint32_t count, ByteShift shift) {
    shiftBytes(block, count, shift);
    return platform::writeFile(destination, block, count);
}

// Block after block on this thread, from a first block already read and hashed.
StreamEnd copySerially(platform::FileHandle source, platform::FileHandle destination, ByteShift shift,
                       platform::HashHandle hash, FileDigest* read, unsigned char* block, std::uint32_t count) {
    while (count != 0) {
        if (!writeBlock(destination, block, count, shift) || !readBlock(source, block, &count)) {
            return StreamEnd::ReadOrWriteFailed;
        }
        if (!hashBlock(hash, read, block, count)) return StreamEnd::HashFailed;
    }
    return StreamEnd::Copied;
}

// The reader (the calling thread) fills slots in turn and the writer empties
// them in the same turn; a slot's count of 0 tells the writer to end. Each
// semaphore counts the slots one side may take.
struct BlockRing {
    BlockRing(platform::FileHandle to, ByteShift by, CopyBlocks& through)
        : destination(to), shift(by), blocks(through) {}

    platform::FileHandle destination;
    ByteShift shift;
    CopyBlocks& blocks;
    std::uint32_t counts[BLOCKS_IN_FLIGHT] = {};
    platform::ScopedSemaphore free;
    platform::ScopedSemaphore filled;
    std::atomic<bool> writeFailed{false};
    // The early flushes, asked of a thread of their own so that neither the
    // writer nor the reader waits for the disk.
    platform::ScopedSemaphore flushWanted;
    platform::ThreadHandle flusher = nullptr;
    std::atomic<bool> written{false};
};

// Most of a large file reaches the disk while the rest is still read (and
// hashed), so that the flush before its swap has little left to do. These
// flushes only hasten the writing back; that every byte is on disk before
// the file takes its name is the last flush's to make sure, as for any file.
constexpr std::uint64_t FLUSH_EVERY = 8u << 20;

void flushWhileWriting(void* argument) {
    BlockRing& ring = *static_cast<BlockRing*>(argument);
    for (;;) {
        platform::waitSemaphore(ring.flushWanted.get());
        if (ring.written.load()) return;
        platform::flushFile(ring.destination);
    }
}

void askForFlush(BlockRing& ring) {
    if (ring.flusher == nullptr) {
        ring.flushWanted = platform::ScopedSemaphore(platform::createSemaphore(0, 1));
        if (!ring.flushWanted) return;
        ring.flusher = platform::startThread(flushWhileWriting, &ring);
        if (ring.flusher == nullptr) return;
    }
    platform::signalSemaphore(ring.flushWanted.get());  // one wish stands for any number
}

void stopFlushing(BlockRing& ring) {
    if (ring.flusher == nullptr) return;
    ring.written.store(true);
    platform::signalSemaphore(ring.flushWanted.get());
    platform::joinThread(ring.flusher);
}

void writeRing(void* argument) {
    BlockRing& ring = *static_cast<BlockRing*>(argument);
    std::uint64_t unflushed = 0;
    for (std::uint32_t slot = 0;; slot = (slot + 1) % BLOCKS_IN_FLIGHT) {
        platform::waitSemaphore(ring.filled.get());
        const std::uint32_t count = ring.counts[slot];
        if (count == 0) break;
        // After a failed write the rest is only taken off the ring, so that the reader never waits for ever.
        if (!ring.writeFailed.load() && !writeBlock(ring.destination, ring.blocks.block(slot), count, ring.shift)) {
            ring.writeFailed.store(true);
        }
        platform::signalSemaphore(ring.free.get());
        unflushed += count;
        if (unflushed >= FLUSH_EVERY && !ring.writeFailed.load()) {
            unflushed = 0;
            askForFlush(ring);
        }
    }
    stopFlushing(ring);
}

// Reads and hashes into the ring until the end, a failure, or a failed write; slot 0 is filled already.
StreamEnd fillRing(BlockRing& ring, platform::FileHandle source, platform::HashHandle hash, FileDigest* read) {
    for (std::uint32_t slot = 1;; slot = (slot + 1) % BLOCKS_IN_FLIGHT) {
        platform::waitSemaphore(ring.free.get());
        std::uint32_t count = 0;
        StreamEnd end = StreamEnd::Copied;
        if (ring.writeFailed.load() || !readBlock(source, ring.blocks.block(slot), &count)) {
            end = StreamEnd::ReadOrWriteFailed;
        } else if (count != 0 && !hashBlock(hash, read, ring.blocks.block(slot), count)) {
            end = StreamEnd::HashFailed;
        }
        if (end != StreamEnd::Copied || count == 0) {
            ring.counts[slot] = 0;
            platform::signalSemaphore(ring.filled.get());
            return end;
        }
        ring.counts[slot] = count;
        platform::signalSemaphore(ring.filled.get());
    }
}

// The first block, read (and hashed), is full: the rest is read and hashed
// here while a writer thread writes. Where no thread or semaphore can be
// had, the copy goes on serially.
StreamEnd copyOverlapped(platform::FileHandle source, platform::FileHandle destination, ByteShift shift,
                         platform::HashHandle hash, FileDigest* read, CopyBlocks& blocks) {
    BlockRing ring(destination, shift, blocks);
    ring.free = platform::ScopedSemaphore(platform::createSemaphore(BLOCKS_IN_FLIGHT - 1, BLOCKS_IN_FLIGHT));
    ring.filled = platform::ScopedSemaphore(platform::createSemaphore(1, BLOCKS_IN_FLIGHT));
    ring.counts[0] = COPY_BLOCK_SIZE;
    const platform::ThreadHandle writer =
        ring.free && ring.filled ? platform::startThread(writeRing, &ring) : nullptr;
    if (writer == nullptr) {
        return copySerially(source, destination, shift, hash, read, blocks.block(0), COPY_BLOCK_SIZE);
    }
    const StreamEnd end = fillRing(ring, source, hash, read);
    platform::joinThread(writer);
    if (end == StreamEnd::Copied && ring.writeFailed.load()) return StreamEnd::ReadOrWriteFailed;
    return end;
}

}  // namespace

CopyBlocks::CopyBlocks(std::uint32_t count) : bytes_(new unsigned char[std::size_t{count} * COPY_BLOCK_SIZE]), count_(count) {}

StreamEnd streamHashed(platform::FileHandle source, platform::FileHandle destination, ByteShift shift,
                       FileDigest* read, CopyBlocks& blocks) {
    platform::ScopedHash hash;
    if (read != nullptr) {
        hash = platform::ScopedHash(platform::beginSha256());
        if (!hash) return StreamEnd::HashFailed;
        read->size = 0;
    }
    unsigned char* first = blocks.block(0);
    std::uint32_t count = 0;
    if (!readBlock(source, first, &count)) return StreamEnd::ReadOrWriteFailed;
    if (!hashBlock(hash.get(), read, first, count)) return StreamEnd::HashFailed;
    // Only a file larger than a block gains from a second thread.
    const StreamEnd end = count == COPY_BLOCK_SIZE && blocks.count() == BLOCKS_IN_FLIGHT
                              ? copyOverlapped(source, destination, shift, hash.get(), read, blocks)
                              : copySerially(source, destination, shift, hash.get(), read, first, count);
    if (end == StreamEnd::Copied && read != nullptr && !platform::finishSha256(hash.get(), read->digest)) {
        return StreamEnd::HashFailed;
    }
    return end;
}

bool streamShifted(platform::FileHandle source, platform::FileHandle destination, ByteShift shift) {
    CopyBlocks blocks(1);
    return streamHashed(source, destination, shift, nullptr, blocks) == StreamEnd::Copied;
}

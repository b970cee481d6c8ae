// A copy's bytes streamed block by block from an open source into an open
// destination, shifted as the mode asks and, for a sealed package, hashed as
// read. A file larger than a block is read (and hashed) on the calling
// thread while a writer thread shifts and writes the blocks before it, a few
// blocks in flight, so that a sealed copy costs about the slower of the hash
// and the write, not their sum, and a plain one about the slower of the
// read and the write.
#pragma once

#include <cstdint>
#include <memory>

#include "apply/files/byte_shift.h"
#include "package/seal/file_digest.h"
#include "platform/platform.h"

// The block that every copy streams through. Its size is not observable: the
// bytes written are. Large enough that a big file costs few calls.
constexpr std::uint32_t COPY_BLOCK_SIZE = 256u << 10;
// Blocks between the reader and the writer of a sealed copy: enough that
// neither waits on the other's short stalls, few enough that memory stays
// flat in a file's size.
constexpr std::uint32_t BLOCKS_IN_FLIGHT = 4;

// One copier's blocks, used file after file: memory is held per copier, not
// per file. Not shared between copies running at once. A copy overlaps its
// reads and its writes only with BLOCKS_IN_FLIGHT of them.
class CopyBlocks {
public:
    explicit CopyBlocks(std::uint32_t count = BLOCKS_IN_FLIGHT);
    unsigned char* block(std::uint32_t index) { return bytes_.get() + std::size_t{index} * COPY_BLOCK_SIZE; }
    std::uint32_t count() const { return count_; }

private:
    std::unique_ptr<unsigned char[]> bytes_;
    std::uint32_t count_;
};

enum class StreamEnd {
    Copied,
    ReadOrWriteFailed,
    HashFailed,  // the system's hash failed: no fault of the file
};

// Streams `source` from where it stands to its end into `destination`,
// shifting each block; only a read of 0 bytes ends it. With `read`, the
// bytes are also hashed as read (before they are shifted).
StreamEnd streamHashed(platform::FileHandle source, platform::FileHandle destination, ByteShift shift,
                       FileDigest* read, CopyBlocks& blocks);

// The same without a hash, through blocks of its own; false when a read or a write fails.
bool streamShifted(platform::FileHandle source, platform::FileHandle destination, ByteShift shift);

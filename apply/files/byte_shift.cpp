#include "apply/files/byte_shift.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ULL;
constexpr std::uint64_t LOW_BITS = 0x0101010101010101ULL;

// Eight bytes at once, each on its own: with every byte's high bit set
// aside, no carry or borrow crosses into the next byte.
std::uint64_t raiseEach(std::uint64_t word) { return ((word & ~HIGH_BITS) + LOW_BITS) ^ (word & HIGH_BITS); }
std::uint64_t lowerEach(std::uint64_t word) { return ((word | HIGH_BITS) - LOW_BITS) ^ (~word & HIGH_BITS); }

}  // namespace

void shiftBytes(unsigned char* block, std::size_t count, ByteShift shift) {
    if (shift == ByteShift::None) return;
    const bool raise = shift == ByteShift::Raise;
    std::size_t i = 0;
    for (; i + sizeof(std::uint64_t) <= count; i += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, block + i, sizeof word);
        word = raise ? raiseEach(word) : lowerEach(word);
        std::memcpy(block + i, &word, sizeof word);
    }
    const unsigned char step = raise ? 1 : 0xFF;  // 0xFF: minus one, modulo 256
    for (; i < count; ++i) block[i] = static_cast<unsigned char>(block[i] + step);
}

ByteShift reversed(ByteShift shift) {
    switch (shift) {
    case ByteShift::Raise: return ByteShift::Lower;
    case ByteShift::Lower: return ByteShift::Raise;
    case ByteShift::None: break;
    }
    return ByteShift::None;
}

// The byte shift of mode "1": a package stores such a file with every byte
// raised by one, and the applier lowers each again as it copies. The copies
// and tlvkit's package writer shift through this one function, so the two
// cannot disagree about a byte (0xFF raised is 0x00, and back).
#pragma once

#include <cstddef>

enum class ByteShift { None, Raise, Lower };

// Shifts `count` bytes of `block` in place by one, modulo 256.
void shiftBytes(unsigned char* block, std::size_t count, ByteShift shift);

// The shift that undoes `shift`: what the applier does to bytes a package
// stores shifted by `shift`.
ByteShift reversed(ByteShift shift);

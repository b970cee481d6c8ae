#include "actions/byte_shift.h"

void shiftBytes(unsigned char* block, std::size_t count, ByteShift shift) {
    if (shift == ByteShift::None) return;
    const unsigned char step = shift == ByteShift::Raise ? 1 : 0xFF;  // 0xFF: minus one, modulo 256
    for (std::size_t i = 0; i < count; ++i) block[i] = static_cast<unsigned char>(block[i] + step);
}

ByteShift reversed(ByteShift shift) {
    switch (shift) {
    case ByteShift::Raise: return ByteShift::Lower;
    case ByteShift::Lower: return ByteShift::Raise;
    case ByteShift::None: break;
    }
    return ByteShift::None;
}

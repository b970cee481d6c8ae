// The value codec: every INI value of the patch description and of the
// installation record is stored in this encoding.
//
// A text of n bytes encodes to 2n + 2 characters of CODEC_ALPHABET: a prefix
// chosen by a weighted checksum of the text, two characters per byte through
// an alphabet that turns by one place after every byte, and a check character
// over everything before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

extern const char CODEC_ALPHABET[17];  // "K3$pQ8*wZ%m2^tR6"

// Why a stored value does not decode.
enum class DecodeFault {
    None,
    TooShort,        // fewer than two characters
    Prefix,          // the first character is not an alphabet character
    CheckCharacter,  // the last character is not the check over the others
    NoRoom,          // the text does not fit `capacity` bytes with its NUL
};

// Decodes `input` into `output` (`capacity` bytes) and says why it failed.
DecodeFault decodeValue(const char* input, char* output, std::int32_t capacity);

// The check character over the first `count` characters of a stored value:
// the one its last character must be.
char checkCharacter(const char* characters, std::size_t count);

// Encodes `input` into `output` (`capacity` bytes, at least 2n + 3 with the
// NUL); false, with `output` untouched, when it does not fit.
bool encodeValueInto(const char* input, char* output, std::int32_t capacity);

// The encoding of `text` as the INI files store it (2n + 2 characters).
std::string encodeValue(const std::string& text);

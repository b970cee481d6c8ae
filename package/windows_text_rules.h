// Windows' rules for ANSI text and the ANSI calls that hand text back, as the
// portable host platform and the test double both model them. `cp932` says
// whether the ANSI code page is 932 (a Japanese interface); any other code
// page the applier meets is single-byte.
//
// The ANSI calls (LoadStringA, GetModuleFileNameA) convert the system's
// UTF-16 text to the ANSI code page into the caller's buffer, and that
// conversion never writes half of a double-byte character: a text that does
// not fit is cut at a character boundary, so it may end a byte short of the
// buffer. GetWindowsDirectoryA cuts nothing: when the path does not fit it
// copies nothing and returns the size needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace windows_text {

// The ANSI code page that goes with an interface language where the system
// is set up as one language throughout (as under Wine): 932 for Japanese,
// 1252 for any other.
std::uint32_t codePageOfLanguage(std::uint16_t language);

// Names. Windows compares file names, and the sections and keys of a profile,
// without case: it converts them to UTF-16 by the ANSI code page and maps
// each character through its upcase table, which also folds letters outside
// ASCII (Δ/δ, Д/д, Ａ/ａ, Ⅰ/ⅰ, Š/š). These are the one comparison that every
// part of the system uses.

// The upcase table, for the letters that code pages 932 and 1252 can reach;
// every other code point is its own upper case. No letter outside ASCII maps
// into ASCII, so a name compared with an ASCII name needs no code page table.
char32_t upcase(char32_t code);

// A name of code points, folded for comparison: two names are the same file
// (or key) exactly when their folded forms are equal.
std::u32string foldedName(std::u32string_view name);

// The code point of the UTF-8 character at `at`, which moves past it; a byte
// that starts no whole character stands for itself. And a whole name (as a
// host's file names are) in code points.
char32_t nextUtf8Character(std::string_view utf8, std::size_t& at);
std::u32string codePointsOfUtf8(std::string_view utf8);

// An ANSI name folded the same way, walking its characters by the code page:
// single-byte characters by their code points, a double-byte character of
// code page 932 as its own two bytes (the core holds no table of its
// characters; tlvkit, which does, decodes a name and calls foldedName). A
// trail byte is never taken for an ASCII letter.
std::u32string foldedAnsiName(std::string_view name, bool cp932);
bool sameAnsiName(std::string_view left, std::string_view right, bool cp932);

// A first byte of a double-byte character of code page 932.
bool isCp932LeadByte(unsigned char byte);

// Bytes of the character at `text[at]`: 2 for a double-byte character of
// code page 932 whose second byte is there (and is not a NUL), else 1.
std::size_t characterLength(std::string_view text, std::size_t at, bool cp932);

// CharNextA: the next character of a NUL-terminated text; the end stays.
const char* nextCharacter(const char* text, bool cp932);

// Copies `text` into `buffer` (`size` bytes) as an ANSI call does: at most
// size - 1 bytes, cut at a character boundary, then a NUL. The number of
// bytes copied; 0 (nothing written) when there is no buffer.
std::size_t copyCut(std::string_view text, char* buffer, std::size_t size, bool cp932);

// LoadStringA over a found text: copied as copyCut does; its length.
int loadStringResult(std::string_view text, char* buffer, int capacity, bool cp932);

// GetModuleFileNameA: the path cut as copyCut does; its length, or `size`
// when it was cut.
std::uint32_t moduleFileNameResult(std::string_view path, char* buffer, std::uint32_t size, bool cp932);

// GetWindowsDirectoryA: the path and its length; when it does not fit, only
// the size needed (NUL counted).
std::uint32_t windowsDirectoryResult(std::string_view path, char* buffer, std::uint32_t size);

// The message table: the UTF-8 text of message `id` in Japanese or English,
// nullptr when there is no such message.
const char* messageText(std::uint32_t id, bool japanese);

}  // namespace windows_text

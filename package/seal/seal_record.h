// The seal record of a package: one line for its description and for every
// file under SET\, with the file's size and SHA-256, written by `tlvkit
// build` as tlvSeal.txt beside tlvIni.ini. The digest of the whole record is
// what the package's executable carries (package/seal/seal_resource.h), so a signed
// executable vouches for every byte of the package.
//
//   TOLVA PACKAGE SEAL 1
//   <SHA-256, 64 lower-case hex digits> <size in bytes> <name>
//
// Lines end with CR LF and are sorted by name, byte by byte, so that the same
// package always gives the same record. Names are as the applier forms them,
// in the package's code page: "tlvIni.ini", "SET\x86\bin\tolva.exe".
//
// A package whose names read as built only under some ANSI code pages (a
// Japanese name is other bytes' characters under 1252) says which, in a
// record of the second form; the applier refuses to run under any other:
//
//   TOLVA PACKAGE SEAL 2
//   CODE PAGES <code page> [<code page> ...]
//   <entries as above>
//
// A record of the first form sets no such bound. Build writes the first form
// whenever it can, so that appliers that know only that form still read it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

constexpr char SEAL_RECORD_FILE_NAME[] = "tlvSeal.txt";
constexpr char SEAL_RECORD_FIRST_LINE[] = "TOLVA PACKAGE SEAL 1";
constexpr char SEAL_RECORD_FIRST_LINE_WITH_CODE_PAGES[] = "TOLVA PACKAGE SEAL 2";
constexpr char SEAL_RECORD_CODE_PAGES[] = "CODE PAGES ";
// A record longer than this is no record of ours (about 100,000 files).
constexpr std::uint32_t SEAL_RECORD_LIMIT = 16u << 20;

struct SealEntry {
    std::string name;
    std::uint64_t size = 0;
    unsigned char digest[platform::SHA256_SIZE] = {};
};

// What a run knows of its package's seal: whether the executable carries
// one, and then the record it vouches for.
struct PackageSeal {
    bool sealed = false;
    std::vector<SealEntry> entries;
    std::vector<std::uint32_t> codePages;  // the ANSI code pages it may run under; empty: any
};

// The record's text, its entries sorted by name; of the second form when
// `codePages` names any (in the order given).
std::string formatSealRecord(std::vector<SealEntry> entries, const std::vector<std::uint32_t>& codePages = {});

// False when `text` is not a well-formed record (its entries and code pages
// then mean nothing). A record of the first form gives no code pages.
bool parseSealRecord(const std::string& text, std::vector<SealEntry>* entries,
                     std::vector<std::uint32_t>* codePages = nullptr);

// Whether a package bound to `codePages` (empty: none) runs under `codePage`.
bool runsUnderCodePage(const std::vector<std::uint32_t>& codePages, std::uint32_t codePage);

// The entry named `name`, compared as Windows compares names (whole
// characters of code page 932, without case); nullptr when there is none.
const SealEntry* findSealEntry(const std::vector<SealEntry>& entries, const char* name);

std::string digestHex(const unsigned char (&digest)[platform::SHA256_SIZE]);
bool sameDigest(const unsigned char (&a)[platform::SHA256_SIZE], const unsigned char (&b)[platform::SHA256_SIZE]);

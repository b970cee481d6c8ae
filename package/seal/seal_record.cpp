#include "package/seal/seal_record.h"

#include <algorithm>
#include <cstring>

#include "package/windows_text_rules.h"

namespace {

constexpr char LINE_END[] = "\r\n";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}


// "<hex> <size> <name>"; the name is the rest of the line, blanks included.
bool parseLine(const std::string& line, SealEntry* entry) {
    const std::size_t hexLength = 2 * platform::SHA256_SIZE;
    if (line.size() < hexLength + 4 || line[hexLength] != ' ') return false;
    for (std::size_t i = 0; i < platform::SHA256_SIZE; ++i) {
        const int high = hexValue(line[2 * i]);
        const int low = hexValue(line[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        entry->digest[i] = static_cast<unsigned char>(high * 16 + low);
    }
    std::size_t at = hexLength + 1;
    const std::size_t digitsStart = at;
    std::uint64_t size = 0;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9' && at - digitsStart < 19) {
        size = size * 10 + static_cast<std::uint64_t>(line[at++] - '0');
    }
    if (at == digitsStart || at >= line.size() || line[at] != ' ') return false;
    entry->size = size;
    entry->name = line.substr(at + 1);
    return !entry->name.empty();
}

// "CODE PAGES 932 1252": one or more code pages (1 to 65535), one blank apart.
bool parseCodePages(const std::string& line, std::vector<std::uint32_t>* codePages) {
    const std::string prefix = SEAL_RECORD_CODE_PAGES;
    if (line.compare(0, prefix.size(), prefix) != 0) return false;
    std::size_t at = prefix.size();
    codePages->clear();
    for (;;) {
        const std::size_t start = at;
        std::uint32_t value = 0;
        while (at < line.size() && line[at] >= '0' && line[at] <= '9' && at - start < 5) {
            value = value * 10 + static_cast<std::uint32_t>(line[at++] - '0');
        }
        if (at == start || value == 0 || value > 0xFFFF) return false;
        codePages->push_back(value);
        if (at == line.size()) return true;
        if (line[at++] != ' ') return false;
    }
}

}  // namespace

std::string digestHex(const unsigned char (&digest)[platform::SHA256_SIZE]) {
    static const char DIGITS[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : digest) {
        text += DIGITS[byte >> 4];
        text += DIGITS[byte & 0x0F];
    }
    return text;
}

bool sameDigest(const unsigned char (&a)[platform::SHA256_SIZE], const unsigned char (&b)[platform::SHA256_SIZE]) {
    return std::memcmp(a, b, platform::SHA256_SIZE) == 0;
}

std::string formatSealRecord(std::vector<SealEntry> entries, const std::vector<std::uint32_t>& codePages) {
    std::sort(entries.begin(), entries.end(),
              [](const SealEntry& a, const SealEntry& b) { return a.name < b.name; });
    std::string text;
    if (codePages.empty()) {
        text = std::string(SEAL_RECORD_FIRST_LINE) + LINE_END;
    } else {
        text = std::string(SEAL_RECORD_FIRST_LINE_WITH_CODE_PAGES) + LINE_END + SEAL_RECORD_CODE_PAGES;
        for (std::size_t i = 0; i < codePages.size(); ++i) text += (i > 0 ? " " : "") + std::to_string(codePages[i]);
        text += LINE_END;
    }
    for (const SealEntry& entry : entries) {
        text += digestHex(entry.digest) + " " + std::to_string(entry.size) + " " + entry.name + LINE_END;
    }
    return text;
}

bool parseSealRecord(const std::string& text, std::vector<SealEntry>* entries,
                     std::vector<std::uint32_t>* codePages) {
    entries->clear();
    std::vector<std::uint32_t> bound;
    std::size_t at = 0;
    // Header lines still to come: the first line, and in the second form the code pages.
    enum class Expect { FirstLine, CodePages, Entries } expect = Expect::FirstLine;
    while (at < text.size()) {
        const std::size_t end = text.find(LINE_END, at);
        if (end == std::string::npos) return false;  // every line ends with CR LF
        const std::string line = text.substr(at, end - at);
        at = end + 2;
        if (expect == Expect::FirstLine) {
            if (line == SEAL_RECORD_FIRST_LINE) {
                expect = Expect::Entries;
            } else if (line == SEAL_RECORD_FIRST_LINE_WITH_CODE_PAGES) {
                expect = Expect::CodePages;
            } else {
                return false;
            }
            continue;
        }
        if (expect == Expect::CodePages) {
            if (!parseCodePages(line, &bound)) return false;
            expect = Expect::Entries;
            continue;
        }
        SealEntry entry;
        if (!parseLine(line, &entry)) return false;
        entries->push_back(std::move(entry));
    }
    if (expect != Expect::Entries) return false;
    if (codePages != nullptr) *codePages = std::move(bound);
    return true;
}

bool runsUnderCodePage(const std::vector<std::uint32_t>& codePages, std::uint32_t codePage) {
    return codePages.empty() || std::find(codePages.begin(), codePages.end(), codePage) != codePages.end();
}

const SealEntry* findSealEntry(const std::vector<SealEntry>& entries, const char* name) {
    for (const SealEntry& entry : entries) {
        // Names are in code page 932, as build writes them: a trail byte is
        // never taken for a letter.
        if (windows_text::sameAnsiName(entry.name, name, true)) return &entry;
    }
    return nullptr;
}

#include "tests/e2e/harness/string_table.h"

#include <stdexcept>
#include <vector>

#include "tests/e2e/harness/file_bytes.h"

namespace e2e {

namespace {

constexpr std::uint32_t RT_STRING = 6;
constexpr std::uint32_t SUBDIRECTORY = 0x80000000u;

class Image {
public:
    explicit Image(std::string bytes) : bytes_(std::move(bytes)) {}

    std::uint32_t u16(std::size_t offset) const { return byte(offset) | byte(offset + 1) << 8; }
    std::uint32_t u32(std::size_t offset) const { return u16(offset) | u16(offset + 2) << 16; }

private:
    std::uint32_t byte(std::size_t offset) const {
        if (offset >= bytes_.size()) throw std::runtime_error("the image ends early");
        return static_cast<unsigned char>(bytes_[offset]);
    }
    std::string bytes_;
};

struct DirectoryEntry {
    std::uint32_t id;
    std::uint32_t target;  // SUBDIRECTORY bit and offset from the start of the resources
};

std::vector<DirectoryEntry> entriesOf(const Image& image, std::size_t directory) {
    const std::uint32_t count = image.u16(directory + 12) + image.u16(directory + 14);
    std::vector<DirectoryEntry> entries;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = directory + 16 + 8 * i;
        entries.push_back({image.u32(entry), image.u32(entry + 4)});
    }
    return entries;
}

void appendUtf8(std::string& text, std::uint32_t codePoint) {
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        text += static_cast<char>(0xC0 | codePoint >> 6);
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        text += static_cast<char>(0xE0 | codePoint >> 12);
        text += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | codePoint >> 18);
        text += static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

}  // namespace

std::map<int, std::string> readStringTable(const std::filesystem::path& program, std::uint16_t language) {
    const auto bytes = readBytes(program);
    if (!bytes) throw std::runtime_error("cannot read " + program.string());
    const Image image(*bytes);
    if (image.u16(0) != 0x5A4D) throw std::runtime_error(program.string() + " is no PE image");
    const std::size_t pe = image.u32(0x3C);
    if (image.u32(pe) != 0x4550) throw std::runtime_error(program.string() + " is no PE image");
    const std::uint32_t sectionCount = image.u16(pe + 6);
    const std::size_t optional = pe + 24;
    const std::size_t sections = optional + image.u16(pe + 20);
    // The data directories follow the fixed fields, which PE32+ makes longer.
    const std::size_t directories = optional + (image.u16(optional) == 0x20B ? 112 : 96);
    const std::uint32_t resourceRva = image.u32(directories + 2 * 8);

    const auto offsetOf = [&](std::uint32_t rva) -> std::size_t {
        for (std::uint32_t i = 0; i < sectionCount; ++i) {
            const std::size_t section = sections + 40 * i;
            const std::uint32_t start = image.u32(section + 12);
            const std::uint32_t size = std::max(image.u32(section + 8), image.u32(section + 16));
            if (rva >= start && rva < start + size) return image.u32(section + 20) + (rva - start);
        }
        throw std::runtime_error("an address outside every section of " + program.string());
    };
    if (resourceRva == 0) throw std::runtime_error(program.string() + " has no resources");
    const std::size_t resources = offsetOf(resourceRva);

    std::map<int, std::string> strings;
    for (const DirectoryEntry& type : entriesOf(image, resources)) {
        if (type.id != RT_STRING || !(type.target & SUBDIRECTORY)) continue;
        for (const DirectoryEntry& block : entriesOf(image, resources + (type.target & ~SUBDIRECTORY))) {
            if (!(block.target & SUBDIRECTORY)) continue;
            for (const DirectoryEntry& variant : entriesOf(image, resources + (block.target & ~SUBDIRECTORY))) {
                if (variant.id != language || (variant.target & SUBDIRECTORY)) continue;
                const std::size_t data = resources + variant.target;
                std::size_t position = offsetOf(image.u32(data));
                // Sixteen counted UTF-16 strings; block n holds ids 16(n-1) to 16n-1.
                for (int index = 0; index < 16; ++index) {
                    const std::uint32_t length = image.u16(position);
                    position += 2;
                    std::string text;
                    for (std::uint32_t unit = 0; unit < length; ++unit, position += 2) {
                        std::uint32_t codePoint = image.u16(position);
                        if (codePoint >= 0xD800 && codePoint < 0xDC00 && unit + 1 < length) {
                            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (image.u16(position + 2) - 0xDC00);
                            ++unit;
                            position += 2;
                        }
                        appendUtf8(text, codePoint);
                    }
                    if (length > 0) strings[static_cast<int>((block.id - 1) * 16 + index)] = text;
                }
            }
        }
    }
    return strings;
}

}  // namespace e2e

#include "package/profile_file.h"

#include <memory>
#include <utility>

#include "platform/platform.h"
#include "platform/scoped_handles.h"

namespace {
constexpr std::uint32_t READ_BLOCK = 64u << 10;
}  // namespace

WholeRead readWholeFile(const char* path, std::uint32_t limit, std::string* bytes) {
    bytes->clear();
    platform::OpenFailure failure = platform::OpenFailure::None;
    const platform::ScopedFile file(platform::openFileSharingReads(path, &failure));
    if (!file) return failure == platform::OpenFailure::InUse ? WholeRead::InUse : WholeRead::Refused;
    const std::unique_ptr<char[]> block(new char[READ_BLOCK]);
    for (;;) {
        std::uint32_t bytesRead = 0;
        if (!platform::readFile(file.get(), block.get(), READ_BLOCK, &bytesRead) || bytesRead > READ_BLOCK) {
            bytes->clear();
            return WholeRead::Refused;
        }
        if (bytesRead == 0) return WholeRead::Read;
        if (bytesRead > limit - bytes->size()) {
            bytes->clear();
            return WholeRead::TooLarge;
        }
        bytes->append(block.get(), bytesRead);
    }
}

ProfileFile profileOf(std::string bytes) {
    ProfileFile profile;
    profile.index = ProfileIndex(bytes);
    profile.bytes = std::move(bytes);
    return profile;
}

WholeRead readProfileFile(const char* path, ProfileFile* profile) {
    std::string bytes;
    const WholeRead read = readWholeFile(path, PROFILE_SIZE_LIMIT, &bytes);
    *profile = profileOf(std::move(bytes));
    return read;
}

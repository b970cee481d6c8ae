#include "tests/e2e/harness/dos_attributes.h"

#include <sys/xattr.h>

#include <stdexcept>
#include <string>

namespace e2e {

void setDosAttributes(const std::filesystem::path& file, unsigned attributes) {
    if (attributes >= 10) throw std::invalid_argument("only single hex digits: hidden and system");
    const std::string value = "0x" + std::to_string(attributes);
    if (setxattr(file.c_str(), "user.DOSATTRIB", value.data(), value.size(), 0) != 0) {
        throw std::runtime_error("extended attributes unavailable on " + file.string());
    }
}

}  // namespace e2e

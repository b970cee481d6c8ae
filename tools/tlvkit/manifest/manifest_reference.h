// The manifest explained where the kit is: the reference that "build --help"
// prints, and the commented template that "init" writes.
#pragma once

#include <string>

namespace tlvkit {

// Targets, copy modes and registry roots are listed from the applier's tables.
std::string manifestReference();
std::string manifestTemplate();

}  // namespace tlvkit

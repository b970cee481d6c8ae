// The manifest explained where the kit is: the reference that "build --help"
// prints, and the commented template that "init" writes.
#pragma once

namespace tlvkit {

extern const char MANIFEST_REFERENCE[];
extern const char MANIFEST_TEMPLATE[];

}  // namespace tlvkit

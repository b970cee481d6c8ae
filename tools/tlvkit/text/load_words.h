// The loaders' faults in the words tlvkit prints: what `check`, `show` and
// `build` say when the applier would refuse a description or a record.
#pragma once

#include <string>

#include "package/load_fault.h"
#include "package/patch_context.h"

namespace tlvkit {

// "first", "second", ..., "fifth", "6th": a field of a list line.
std::string ordinal(std::size_t n);

// "FILE2", "DIR": the key the fault names, with its line number; "" for none.
std::string faultKeyName(const LoadFault& fault);

// What is wrong with the fault's key, without naming it: "has fewer than the
// 3 fields its list needs once empty ones are dropped", "does not decode:
// ...". For the reasons that name no key, the whole reason.
std::string loadReasonWords(const LoadFault& fault);

// The whole reason, the key and the file it is read from named from what the
// loader left in `context`: "DIR of C:\Windows\tolva.ini is missing or empty".
std::string describeLoadFault(const LoadFault& fault, const PatchContext& context);

}  // namespace tlvkit

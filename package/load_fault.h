// Why the loaders refuse a patch description or an installation record: the
// key, the line of a list and the reason. The applier shows only the code it
// implies; the tools print the whole of it, so that none has to guess.
#pragma once

#include <cstddef>
#include <cstdint>

#include "package/relative_path.h"
#include "outcome/result_code.h"
#include "package/setting_keys.h"
#include "package/value_codec.h"

enum class LoadReason {
    None,
    NoModuleDirectory,        // the executable's own path cannot be obtained
    DescriptionPathTooLong,   // its folder and the description's name pass a path field
    NoDescription,            // no patch description beside the executable
    DescriptionTooLarge,      // the description passes PROFILE_SIZE_LIMIT
    Empty,                    // the key is missing, empty or decodes to nothing
    Undecodable,              // `decode` says why
    TooFewFields,             // a list line with fewer fields than its list needs
    FieldTooLong,             // `field` does not fit its entry field
    UnsafePath,               // `field` names no path below its folder; `path` says why
    NamedLikeTemporary,       // a FILE line's destination is named like the run's temporary or backup file
    NotACount,                // FILES or REGISTRIES holds no decimal number from 0 up
    UnknownTarget,            // TARGET names no product
    WindowsDirectoryTooLong,  // the Windows directory leaves no room for a record name
    RecordPathTooLong,        // the Windows directory and the record's name pass a path field
    NotInstalled,             // no installation record: the product is not installed
    RecordTooLarge,           // the installation record passes PROFILE_SIZE_LIMIT
    DestinationTooLong,       // DIR, a backslash and a FILE line's destination pass a path field
    Unexpected,               // anything else, such as a list that cannot grow
};

struct LoadFault {
    const keys::SettingKey* key = nullptr;  // the key at fault; nullptr when none is
    std::int32_t index = 0;                 // n of FILE<n> and REGISTRY<n>; 0 for other keys
    LoadReason reason = LoadReason::None;
    DecodeFault decode = DecodeFault::None;            // when Undecodable
    RelativePathFault path = RelativePathFault::None;  // when UnsafePath
    std::size_t field = 0;                             // 1-based field of a list line
};

// The code the applier reports for the fault: 0, 2 (unreadable), 8 (not
// installed) or -1 (unexpected).
ResultCode resultOf(const LoadFault& fault);

// Ends a load with the fault of `reason` at `key` (line `index` of a list).
[[noreturn]] void refuseLoad(LoadReason reason, const keys::SettingKey* key = nullptr, std::int32_t index = 0);

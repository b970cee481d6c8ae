#include "package/load_fault.h"

ResultCode resultOf(const LoadFault& fault) {
    switch (fault.reason) {
        case LoadReason::None:
            return RESULT_OK;
        case LoadReason::NotInstalled:
            return RESULT_NOT_INSTALLED;
        case LoadReason::Unexpected:
            return RESULT_UNEXPECTED;
        case LoadReason::NoModuleDirectory:
        case LoadReason::DescriptionPathTooLong:
        case LoadReason::NoDescription:
        case LoadReason::DescriptionTooLarge:
        case LoadReason::RecordTooLarge:
        case LoadReason::Empty:
        case LoadReason::Undecodable:
        case LoadReason::TooFewFields:
        case LoadReason::FieldTooLong:
        case LoadReason::UnsafePath:
        case LoadReason::NamedLikeTemporary:
        case LoadReason::NotACount:
        case LoadReason::UnknownTarget:
        case LoadReason::WindowsDirectoryTooLong:
        case LoadReason::RecordPathTooLong:
        case LoadReason::DestinationTooLong:
            break;
    }
    return RESULT_SETTINGS_UNREADABLE;
}

void refuseLoad(LoadReason reason, const keys::SettingKey* key, std::int32_t index) {
    LoadFault fault;
    fault.reason = reason;
    fault.key = key;
    fault.index = index;
    throw fault;
}

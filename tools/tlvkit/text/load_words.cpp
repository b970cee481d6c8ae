#include "tools/tlvkit/text/load_words.h"

#include "package/profile_file.h"

#include "package/products.h"
#include "tools/tlvkit/manifest/key_rules.h"
#include "tools/tlvkit/text/applier_words.h"
#include "tools/tlvkit/text/stored_text.h"

namespace tlvkit {

namespace {

bool isList(const keys::SettingKey& key) {
    return key.kind == ValueKind::FileLine || key.kind == ValueKind::RegistryLine;
}

std::string decodeWords(const LoadFault& fault) {
    switch (fault.decode) {
        case DecodeFault::TooShort: return "it is shorter than 2 characters";
        case DecodeFault::Prefix: return "its first character is not in the codec alphabet";
        case DecodeFault::CheckCharacter: return "its check character is wrong";
        case DecodeFault::NoRoom:
            return "it decodes to more than the " +
                   std::to_string(fault.key != nullptr ? fault.key->width - 1 : PATH_FIELD - 1) +
                   " bytes its field holds";
        case DecodeFault::None: break;
    }
    return "it fails the codec's checks";
}

}  // namespace

std::string ordinal(std::size_t n) {
    static const char* const NAMES[] = {"first", "second", "third", "fourth", "fifth"};
    return n >= 1 && n <= 5 ? NAMES[n - 1] : std::to_string(n) + "th";
}

std::string faultKeyName(const LoadFault& fault) {
    if (fault.key == nullptr) return "";
    return std::string(fault.key->name) + (fault.index > 0 ? std::to_string(fault.index) : "");
}

namespace {

// The fields of the list line the fault names; 0 when it names none.
std::size_t listFields(const LoadFault& fault) {
    return fault.key != nullptr && isList(*fault.key) ? listOf(fault.key->kind).fields : 0;
}

// The bytes the field that the fault names may hold; 0 when it names none.
std::size_t fieldLimit(const LoadFault& fault) {
    const std::size_t fields = listFields(fault);
    return fields > 0 && fault.field >= 1 && fault.field <= fields
               ? listOf(fault.key->kind).fieldWidths[fault.field - 1] - 1
               : 0;
}

}  // namespace

std::string loadReasonWords(const LoadFault& fault) {
    switch (fault.reason) {
        case LoadReason::None: return "";
        case LoadReason::NoModuleDirectory: return "the applier's own path cannot be obtained";
        case LoadReason::DescriptionPathTooLong:
            return "the patch description's path (the applier's folder and " + std::string(DESCRIPTION_FILE_NAME) +
                   ") is longer than " + std::to_string(PATH_FIELD - 1) + " characters";
        case LoadReason::NoDescription: return "there is no patch description";
        case LoadReason::DescriptionTooLarge:
            return "the patch description is larger than " + std::to_string(PROFILE_SIZE_LIMIT >> 20) + " MiB";
        case LoadReason::Empty: return "is missing or empty";
        case LoadReason::Undecodable: return "does not decode: " + decodeWords(fault);
        case LoadReason::TooFewFields:
            return "has fewer than the " + std::to_string(listFields(fault)) +
                   " fields its list needs once empty ones are dropped";
        case LoadReason::FieldTooLong:
            return "has a " + ordinal(fault.field) + " field longer than the " + std::to_string(fieldLimit(fault)) +
                   " bytes it may hold";
        case LoadReason::UnsafePath:
            return "has a " + ordinal(fault.field) + " field that is no path below its folder: it " +
                   describeRelativePathFault(fault.path);
        case LoadReason::NamedLikeTemporary:
            return "has a destination named like the applier's temporary or backup file (~tlvpatch.<number>.tmp, "
                   ".bak)";
        case LoadReason::NotACount: return "is no decimal number from 0 up";
        case LoadReason::UnknownTarget: return "names none of the products, " + targetChoices();
        case LoadReason::WindowsDirectoryTooLong:
            return "the Windows directory leaves no room for an installation record's name";
        case LoadReason::RecordPathTooLong:
            return "the installation record's path is longer than " + std::to_string(PATH_FIELD - 1) + " characters";
        case LoadReason::NotInstalled: return "there is no installation record: the product is not installed";
        case LoadReason::RecordTooLarge:
            return "the installation record is larger than " + std::to_string(PROFILE_SIZE_LIMIT >> 20) + " MiB";
        case LoadReason::DestinationTooLong:
            return "has a destination that, completed with DIR (DIR, a backslash and the destination), is longer than " +
                   std::to_string(PATH_FIELD - 1) + " characters";
        case LoadReason::Unexpected: return "an unexpected failure (such as a list that cannot grow)";
    }
    return "";
}

std::string describeLoadFault(const LoadFault& fault, const PatchContext& context) {
    switch (fault.reason) {
        case LoadReason::NoDescription: return "no patch description " + displayText(context.descriptionPath);
        case LoadReason::NotInstalled: return "no installation record " + displayText(context.productIniPath);
        case LoadReason::DescriptionTooLarge:
            return "the patch description " + displayText(context.descriptionPath) + " is larger than " +
                   std::to_string(PROFILE_SIZE_LIMIT >> 20) + " MiB";
        case LoadReason::RecordTooLarge:
            return "the installation record " + displayText(context.productIniPath) + " is larger than " +
                   std::to_string(PROFILE_SIZE_LIMIT >> 20) + " MiB";
        case LoadReason::UnknownTarget:
            return "TARGET of " + displayText(context.descriptionPath) + " is \"" + displayText(context.target) +
                   "\", not " + targetChoices();
        default: break;
    }
    if (fault.key == nullptr) return loadReasonWords(fault);
    const bool description = std::string(fault.key->section) == DESCRIPTION_SECTION;
    const std::string file = displayText(description ? context.descriptionPath : context.productIniPath);
    return faultKeyName(fault) + " of " + file + " " + loadReasonWords(fault);
}

}  // namespace tlvkit

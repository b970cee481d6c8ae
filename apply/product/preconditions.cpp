#include "apply/stages.h"

#include <cstring>

#include "package/fixed_texts.h"
#include "package/level_rules.h"
#include "package/products.h"

namespace {

// Whole texts, byte for byte: no case folding, no trimming, no locale. Each
// side is bounded by its field so that a field without a NUL cannot be
// read past.
bool sameText(const char* left, std::size_t leftSize, const char* right, std::size_t rightSize) {
    const std::size_t leftLength = strnlen(left, leftSize);
    const std::size_t rightLength = strnlen(right, rightSize);
    return leftLength == rightLength && std::memcmp(left, right, leftLength) == 0;
}

ResultCode checkVersion(const PatchContext& context) {
    if (!sameText(context.installedVersion, sizeof context.installedVersion, context.version,
                  sizeof context.version)) {
        return RESULT_VERSION_MISMATCH;
    }
    return RESULT_OK;
}

ResultCode checkEdition(const PatchContext& context) {
    const bool enhancedNotInstalled =
        sameText(context.editionMarker, sizeof context.editionMarker, ENHANCED_NOT_INSTALLED_MARKER,
                 sizeof ENHANCED_NOT_INSTALLED_MARKER);
    const Product* product = findProduct(context.target[0]);
    const Edition edition = product != nullptr ? product->edition : Edition::Any;
    if (edition == Edition::Standard && !enhancedNotInstalled) return RESULT_STANDARD_ONLY;
    if (edition == Edition::Enhanced && enhancedNotInstalled) return RESULT_ENHANCED_ONLY;
    return RESULT_OK;
}

ResultCode checkLevel(const PatchContext& context) {
    bool below = false;
    switch (comparedLevel(context)) {
        case ComparedLevel::ServicePack: below = context.installedSpNo < context.spNo; break;
        case ComparedLevel::Patch: below = context.installedPtNo < context.ptNo; break;
        case ComparedLevel::Neither: break;
    }
    return below ? RESULT_OK : RESULT_UP_TO_DATE;
}

}  // namespace

ResultCode checkPreconditions(const PatchContext& context) {
    try {
        ResultCode result = checkVersion(context);
        if (result == RESULT_OK) result = checkEdition(context);
        if (result == RESULT_OK) result = checkLevel(context);
        return result;
    } catch (...) {
        return RESULT_UNEXPECTED;
    }
}

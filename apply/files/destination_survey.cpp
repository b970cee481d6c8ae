#include "apply/files/destination_survey.h"

#include "platform/platform.h"

DestinationSurvey surveyDestinations(const PatchContext& context) {
    DestinationSurvey survey{RESULT_OK, {}};
    survey.attributes.reserve(context.files.size());
    for (const FileEntry& entry : context.files) {
        std::uint32_t attributes = platform::INVALID_ATTRIBUTES;
        // Any other refusal (read-only, access denied) is the copy's to report.
        if (platform::probeExclusiveWrite(entry.destPath, &attributes) == platform::WriteProbe::InUse) {
            survey.result = {RESULT_PRODUCT_RUNNING, Named::Destination, entry.destPath};
            return survey;
        }
        survey.attributes.push_back(attributes);
    }
    return survey;
}

#include "apply/files/destination_survey.h"

#include "apply/files/side_by_side.h"
#include "platform/platform.h"

DestinationSurvey surveyDestinations(const PatchContext& context, std::uint32_t workers) {
    const std::size_t count = context.files.size();
    DestinationSurvey survey{RESULT_OK, std::vector<std::uint32_t>(count, platform::INVALID_ATTRIBUTES)};
    std::vector<char> inUse(count, 0);
    workSideBySide(count, workers, [&](std::size_t index, std::uint32_t) {
        // Any other refusal (read-only, access denied) is the copy's to report.
        inUse[index] = platform::probeExclusiveWrite(context.files[index].destPath, &survey.attributes[index]) ==
                       platform::WriteProbe::InUse;
        return inUse[index] == 0;
    });
    for (std::size_t i = 0; i < count; ++i) {
        if (inUse[i] == 0) continue;
        survey.result = {RESULT_PRODUCT_RUNNING, Named::Destination, context.files[i].destPath};
        survey.attributes.resize(i);
        break;
    }
    return survey;
}

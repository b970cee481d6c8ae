#include "tools/tlvkit/plan/package_plan.h"

#include <map>

#include "tools/tlvkit/plan/package_sections.h"

namespace fs = std::filesystem;

namespace tlvkit {

std::optional<PackagePlan> planPackage(const Manifest& manifest, const fs::path& manifestDir,
                                       const std::string& applierOverride, std::vector<std::string>& errors) {
    Judge judge(manifest, errors);
    PackagePlan plan;
    const PackageSettings settings = judgePackageSection(manifest, manifestDir, applierOverride, judge);
    std::map<std::string, std::string> values;
    judgeInstallSection(manifest, judge, plan.expected, values);
    judgeFiles(manifest, manifestDir, settings, judge, plan);
    judgeRegistries(manifest, judge, plan);
    if (judge.failed()) return std::nullopt;
    plan.platforms = settings.platforms;
    plan.languages = settings.languages;
    plan.applier = settings.applier;
    plan.runFrom = settings.runFrom;
    plan.installDir = settings.installDir;
    plan.manifestPath = manifest.path;
    plan.description = descriptionText(values, plan.expected);
    return plan;
}

}  // namespace tlvkit

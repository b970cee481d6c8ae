#include "apply/registry/detection_values.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/scoped_handles.h"
#include "package/level_rules.h"
#include "package/products.h"

namespace {

char warning[DETECTION_WARNING_SIZE];

constexpr char RECORD_EXTENSION[] = ".ini";
constexpr std::size_t DATE_TEXT_SIZE = 9;  // yyyymmdd
constexpr std::size_t VERSION_TEXT_SIZE = 24;

// A text field's bytes up to its NUL, bounded by the field.
template <std::size_t N>
std::string fieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// The product's part of both key names: its record's name without ".ini".
std::string productKeyName(const PatchContext& context) {
    const Product* product = findProduct(context.target[0]);
    if (product == nullptr) return std::string();
    std::string name(product->recordFile);
    const std::size_t extension = sizeof RECORD_EXTENSION - 1;
    if (name.size() > extension && name.compare(name.size() - extension, extension, RECORD_EXTENSION) == 0) {
        name.resize(name.size() - extension);
    }
    return name;
}

// A level below 0 is no level a rule can compare: it reads as 0.
std::uint32_t levelNumber(std::int32_t level) { return level < 0 ? 0u : static_cast<std::uint32_t>(level); }

bool setNumber(platform::RegistryKey key, const char* name, std::uint32_t number) {
    const unsigned char bytes[4] = {static_cast<unsigned char>(number), static_cast<unsigned char>(number >> 8),
                                    static_cast<unsigned char>(number >> 16),
                                    static_cast<unsigned char>(number >> 24)};
    return platform::setRegistryValue(key, name, platform::VALUE_DWORD, bytes, sizeof bytes);
}

bool setText(platform::RegistryKey key, const char* name, const std::string& text) {
    // Stored with its NUL, as a string value is read back whole.
    return platform::setRegistryValue(key, name, platform::VALUE_SZ,
                                      reinterpret_cast<const unsigned char*>(text.c_str()),
                                      static_cast<std::uint32_t>(text.size() + 1));
}

struct Facts {
    std::string product;  // the key names' part
    RecordedLevels levels;
    std::string moduleName;
    std::string installDate;
};

Facts factsOf(const PatchContext& context, const RecordedLevels& levels) {
    const platform::LocalTime today = platform::localTime();
    char date[DATE_TEXT_SIZE] = {};
    std::snprintf(date, sizeof date, "%04u%02u%02u", static_cast<unsigned>(today.year % 10000u),
                  static_cast<unsigned>(today.month % 100u), static_cast<unsigned>(today.day % 100u));
    return {productKeyName(context), levels, fieldText(context.moduleName), date};
}

bool writeDetectionKey(const std::string& subKey, const Facts& facts) {
    platform::ScopedRegistryKey key(platform::createRegistryKey(platform::RegistryRoot::LocalMachine, subKey.c_str()));
    return key && setNumber(key.get(), "ServicePack", levelNumber(facts.levels.servicePack)) &&
           setNumber(key.get(), "Patch", levelNumber(facts.levels.patch)) &&
           setText(key.get(), "ModuleName", facts.moduleName) && setText(key.get(), "InstallDate", facts.installDate);
}

// An update of the product in "Installed updates": tied to the product by
// ParentKeyName, with ParentDisplayName standing for it where the product's
// own entry has another key name. A patch cannot be removed or changed, so
// there is no UninstallString and the buttons are off.
bool writeUninstallKey(const std::string& subKey, const Facts& facts, const PatchContext& context) {
    char version[VERSION_TEXT_SIZE] = {};
    std::snprintf(version, sizeof version, "%lu.%lu", static_cast<unsigned long>(levelNumber(facts.levels.servicePack)),
                  static_cast<unsigned long>(levelNumber(facts.levels.patch)));
    const std::string productName = fieldText(context.productName);
    const std::string displayName = facts.moduleName.empty() ? productName : facts.moduleName;
    platform::ScopedRegistryKey key(platform::createRegistryKey(platform::RegistryRoot::LocalMachine, subKey.c_str()));
    return key && setText(key.get(), "DisplayName", displayName) && setText(key.get(), "DisplayVersion", version) &&
           setText(key.get(), "InstallDate", facts.installDate) &&
           setText(key.get(), "Publisher", DETECTION_PUBLISHER) && setText(key.get(), "ParentKeyName", facts.product) &&
           setText(key.get(), "ParentDisplayName", productName) && setNumber(key.get(), "NoRemove", 1) &&
           setNumber(key.get(), "NoModify", 1) && setNumber(key.get(), "NoRepair", 1);
}

void warnNotWritten(const std::string& keys) {
    std::snprintf(warning, sizeof warning,
                  "Warning: the detection values could not be written (%s, 32-bit view): the patch is applied and "
                  "its level recorded, but a registry detection rule will not find it until a later run writes "
                  "them.",
                  keys.c_str());
}

void writeValues(const PatchContext& context, const RecordedLevels& levels) {
    forgetDetectionWarning();
    try {
        const Facts facts = factsOf(context, levels);
        if (facts.product.empty()) return warnNotWritten("no product");
        const std::string detectionKey = std::string(DETECTION_KEY_PARENT) + "\\" + facts.product;
        const std::string uninstallKey =
            std::string(UNINSTALL_KEY_PARENT) + "\\" + UNINSTALL_KEY_PREFIX + facts.product;
        std::string failed;
        if (!writeDetectionKey(detectionKey, facts)) failed = "HKEY_LOCAL_MACHINE\\" + detectionKey;
        if (!writeUninstallKey(uninstallKey, facts, context)) {
            failed += (failed.empty() ? "" : "; ") + std::string("HKEY_LOCAL_MACHINE\\") + uninstallKey;
        }
        if (!failed.empty()) warnNotWritten(failed);
    } catch (...) {
        warnNotWritten("out of memory");
    }
}

}  // namespace

void forgetDetectionWarning() { warning[0] = '\0'; }

const char* detectionWarning() { return warning; }

void writeDetectionValues(const PatchContext& context) { writeValues(context, levelsAfterRecording(context)); }

void writeDetectionValuesIfMissing(const PatchContext& context) {
    forgetDetectionWarning();
    try {
        const std::string detectionKey = std::string(DETECTION_KEY_PARENT) + "\\" + productKeyName(context);
        const platform::ScopedRegistryKey key(
            platform::openRegistryKey(platform::RegistryRoot::LocalMachine, detectionKey.c_str()));
        if (key) return;
    } catch (...) {
        return;
    }
    writeValues(context, {context.installedSpNo, context.installedPtNo});
}

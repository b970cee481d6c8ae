#include "trail/run_header.h"

#include <cstdio>

#include "package/level_rules.h"
#include "package/products.h"
#include "package/read_setting.h"
#include "tolva_version.h"

namespace {

constexpr std::size_t LINE_SIZE = 1600;

void writeAccount(void (*write)(const char*)) {
    char account[256] = {};
    if (platform::accountName(account, sizeof account) == 0) std::snprintf(account, sizeof account, "unknown");
    char session[16] = "unknown";
    const std::uint32_t id = platform::sessionId();
    if (id != platform::NO_SESSION) std::snprintf(session, sizeof session, "%lu", static_cast<unsigned long>(id));
    char line[LINE_SIZE];
    std::snprintf(line, sizeof line, "Account: %s, session %s, process %lu", account, session,
                  static_cast<unsigned long>(platform::processId()));
    write(line);
}

void writePackage(const PatchContext* context, void (*write)(const char*)) {
    char folder[PATH_FIELD] = {};
    if (context != nullptr && context->moduleDir[0] != '\0') {
        std::snprintf(folder, sizeof folder, "%s", context->moduleDir);
    } else if (getModuleDir(folder, static_cast<std::int32_t>(sizeof folder)) != 0) {
        std::snprintf(folder, sizeof folder, "unknown");
    }
    char line[LINE_SIZE];
    std::snprintf(line, sizeof line, "Package folder: %s", folder);
    write(line);
}

void writeDescription(const PatchContext& context, bool sealed, void (*write)(const char*)) {
    char line[LINE_SIZE];
    std::snprintf(line, sizeof line, "Module: %s", context.moduleName);
    write(line);
    const bool known = findProduct(context.target[0]) != nullptr;
    std::snprintf(line, sizeof line, "Product: %s (target %s), installation record %s, installation folder %s",
                  known ? context.productName : "unknown", context.target, context.productIniPath, context.installDir);
    write(line);
    std::snprintf(line, sizeof line, "Installed: version %s, service pack %ld, patch %ld", context.installedVersion,
                  static_cast<long>(context.installedSpNo), static_cast<long>(context.installedPtNo));
    write(line);
    std::snprintf(line, sizeof line, "Patch: version %s (%s), %s, service pack %ld, patch %ld", context.version,
                  context.versionDisp, recordsServicePack(context) ? "a service pack" : "a patch",
                  static_cast<long>(context.spNo), static_cast<long>(context.ptNo));
    write(line);
    std::snprintf(line, sizeof line, "Lists: %lu files, %lu registry values; package %s",
                  static_cast<unsigned long>(context.files.size()), static_cast<unsigned long>(context.registries.size()),
                  sealed ? "sealed" : "not sealed");
    write(line);
}

}  // namespace

void writeRunHeader(const PatchContext* context, bool sealed, const platform::LocalTime& on,
                    void (*write)(const char*)) {
    char line[LINE_SIZE];
    std::snprintf(line, sizeof line, "Tolva patch applier %s, run started %04u-%02u-%02u %02u:%02u:%02u",
                  TOLVA_VERSION_TEXT, on.year, on.month, on.day, on.hour, on.minute, on.second);
    write(line);
    writeAccount(write);
    writePackage(context, write);
    if (context != nullptr) {
        writeDescription(*context, sealed, write);
    } else {
        write("Description: not read");
    }
}

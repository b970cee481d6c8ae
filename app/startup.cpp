#include "app/startup.h"

#include <cstring>

#include "app/process_values.h"
#include "app/run_guard.h"
#include "platform/platform.h"
#include "package/seal/package_check.h"
#include "package/load_settings.h"
#include "package/read_setting.h"
#include "outcome/result_code.h"
#include "trail/run_log.h"

int silent = 0;

namespace {
constexpr char SILENT_ARGUMENT[] = "/Silent";
}  // namespace

Failure prepareRun(PatchContext& context, PackageSeal& seal, const char* commandLine) {
    if (commandLine == nullptr) commandLine = "";
    // Judged before anything is read, so a wrong line is refused even when
    // the package itself is broken.
    if (std::strcmp(commandLine, SILENT_ARGUMENT) == 0) {
        silent = 1;
    } else if (commandLine[0] == '\0') {
        silent = 0;
    } else {
        return RESULT_INVALID_COMMAND_LINE;
    }

    // A sealed package is checked before any of it is read; the loader then
    // reads the very bytes of the description that the check compared.
    ProfileFile description;
    char moduleDir[PATH_FIELD] = {};
    if (getModuleDir(moduleDir, PATH_FIELD) == 0) {
        StageTimer timer("check package seal");
        Failure sealed = checkPackageSeal(moduleDir, &seal, &description);
        if (sealed.failed()) {
            timer.fail(sealed.code);
            return sealed;
        }
    }
    ResultCode loaded = RESULT_OK;
    {
        StageTimer timer("read description and record");
        loaded = loadSettings(context, nullptr, seal.sealed ? &description : nullptr);
        timer.fail(loaded);
    }
    // Named by the product once the description names one, even when the record failed.
    openRunLog(&context, seal.sealed);
    if (loaded != RESULT_OK) return loaded;

    StageTimer timer("take run guards");
    const ResultCode guarded = takeRunGuards(&context.sessionNameSquatted);
    timer.fail(guarded);
    return guarded;
}

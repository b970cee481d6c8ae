// What tlvkit.exe check predicts is what tlvpatch.exe /Silent then does:
// seeded random packages (built by the native tlvkit, some altered after
// sealing) meet random machines (installation record present or not, its
// fields, the installation folder, destinations absent, read-only, hidden,
// system or in other capitals, folders missing, registry values of every
// kind), each checked by the build's tlvkit.exe under Wine on that machine
// and then applied there. Any other exit code than the predicted one fails
// the run with the case's reproduction.
//
//   TOLVA_DIFFERENTIAL_SEED     the seed (default below: the suite's runs are reproducible)
//   TOLVA_DIFFERENTIAL_CASES    how many cases (default below)
//   TOLVA_DIFFERENTIAL_CASE     run only this case number of the seed, to replay it
//   TOLVA_DIFFERENTIAL_WORKERS  Wine prefixes run side by side (default 4)
//
// A run that reaches the product's closing waits 3 s for each of its
// windows, idle time: the cases are spread over several prefixes, each a
// machine of its own, and run there one after another.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness/applier_test.h"
#include "tests/e2e/harness/differential_case.h"
#include "tests/e2e/harness/differential_run.h"
#include "tests/e2e/harness/e2e_setup.h"
#include "tests/e2e/harness/file_bytes.h"
#include "tests/e2e/harness/native_kit.h"
#include "tests/e2e/harness/wine_prefix.h"
#include "tests/e2e/harness/wine_registry.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

constexpr std::uint32_t DEFAULT_SEED = 20261213;
constexpr unsigned DEFAULT_CASES = 240;
constexpr unsigned DEFAULT_WORKERS = 4;

unsigned long numberFromEnvironment(const char* name, unsigned long fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (*end != '\0') throw std::invalid_argument(std::string(name) + " is no whole number: " + text);
    return value;
}

struct Settings {
    std::uint32_t seed;
    std::vector<unsigned> numbers;  // the cases to run
    unsigned workers;
};

Settings settingsFromEnvironment() {
    Settings settings;
    settings.seed = static_cast<std::uint32_t>(numberFromEnvironment("TOLVA_DIFFERENTIAL_SEED", DEFAULT_SEED));
    if (std::getenv("TOLVA_DIFFERENTIAL_CASE") != nullptr) {
        settings.numbers = {static_cast<unsigned>(numberFromEnvironment("TOLVA_DIFFERENTIAL_CASE", 0))};
    } else {
        const unsigned count = static_cast<unsigned>(numberFromEnvironment("TOLVA_DIFFERENTIAL_CASES", DEFAULT_CASES));
        for (unsigned number = 1; number <= count; ++number) settings.numbers.push_back(number);
    }
    const unsigned workers = static_cast<unsigned>(numberFromEnvironment("TOLVA_DIFFERENTIAL_WORKERS", DEFAULT_WORKERS));
    settings.workers = std::max(1u, std::min<unsigned>(workers, static_cast<unsigned>(settings.numbers.size())));
    return settings;
}

// One prefix and its share of the cases, run one after another.
void runWorker(const std::vector<DifferentialCase>& cases, std::vector<CaseResult>& results) {
    std::unique_ptr<WinePrefix> prefix;
    try {
        prefix = WinePrefix::create();
        const std::string regFile = "C:\\src\\registry.reg";
        writeBytes(prefix->unixPath(regFile), registryImport(cases));
        importRegistry(*prefix, regFile);
    } catch (const std::exception& error) {
        for (CaseResult& result : results) result.problem = std::string("no Wine prefix: ") + error.what();
        return;
    }
    for (std::size_t i = 0; i < cases.size(); ++i) results[i] = runCase(*prefix, cases[i]);
}

std::string reproduction(const DifferentialCase& drawn, const CaseResult& result) {
    std::string text = drawn.describe();
    text += "\ntlvkit.exe check printed:\n" + (result.checkOutput.empty() ? "  (nothing)\n" : result.checkOutput);
    std::string check = "C:\\e2e-tools\\tlvkit.exe";
    for (const std::string& argument : checkArguments(drawn)) check += " " + argument;
    text += "\nTo replay it:\n  TOLVA_DIFFERENTIAL_SEED=" + std::to_string(drawn.seed) +
            " TOLVA_DIFFERENTIAL_CASE=" + std::to_string(drawn.number) +
            " scripts/run-e2e.sh build/native build/windows-x86 build/windows-x64 --gtest_filter='Differential*'\n"
            "The two programs it ran on that machine's prefix, one after the other (LANG=" +
            (drawn.japaneseInterface ? "ja_JP.UTF-8" : "en_US.UTF-8") + ", in the package's folder):\n  wine " +
            check + "\n  wine " + packageFolderOf(drawn) + "\\tlvpatch.exe /Silent\n";
    return text;
}

TEST(Differential, CheckPredictsTheAppliersExitCodeOnRandomPackagesAndMachines) {
    if (!missingPrerequisite().empty()) SKIP_OR_FAIL_E2E("end-to-end tests: " << missingPrerequisite());
    if (!fs::is_regular_file(nativeKitProgram())) {
        SKIP_OR_FAIL_E2E("the native tlvkit is not at " << nativeKitProgram()
                                                         << " (set TOLVA_E2E_TLVKIT, or let scripts/run-e2e.sh copy it)");
    }
    const Settings settings = settingsFromEnvironment();
    std::printf("[ differential ] seed %u, %zu case(s), %u Wine prefix(es); TOLVA_DIFFERENTIAL_SEED and "
                "TOLVA_DIFFERENTIAL_CASES choose others\n",
                settings.seed, settings.numbers.size(), settings.workers);
    std::fflush(stdout);
    const auto started = std::chrono::steady_clock::now();

    // Case n goes to prefix n modulo the number of prefixes.
    std::vector<std::vector<DifferentialCase>> shares(settings.workers);
    for (std::size_t i = 0; i < settings.numbers.size(); ++i) {
        shares[i % settings.workers].push_back(drawCase(settings.seed, settings.numbers[i]));
    }
    std::vector<std::vector<CaseResult>> results(settings.workers);
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < settings.workers; ++w) {
        results[w].resize(shares[w].size());
        workers.emplace_back(runWorker, std::cref(shares[w]), std::ref(results[w]));
    }
    for (std::thread& worker : workers) worker.join();

    std::map<int, unsigned> agreed;  // exit code, cases
    std::map<std::string, std::map<int, unsigned>> met;  // trait, exit code, agreed cases
    unsigned disagreements = 0;
    unsigned notRun = 0;
    for (unsigned w = 0; w < settings.workers; ++w) {
        for (std::size_t i = 0; i < shares[w].size(); ++i) {
            const DifferentialCase& drawn = shares[w][i];
            const CaseResult& result = results[w][i];
            if (!result.retried.empty() && result.problem.empty()) {
                std::printf("[ differential ] case %u run again: %s\n", drawn.number, result.retried.c_str());
            }
            if (!result.problem.empty()) {
                ++notRun;
                ADD_FAILURE() << "case " << drawn.number << " could not be run: " << result.problem << "\n"
                              << reproduction(drawn, result);
            } else if (result.predicted != result.actual) {
                ++disagreements;
                ADD_FAILURE() << "case " << drawn.number << ": tlvkit.exe check predicted exit code "
                              << result.predicted << ", tlvpatch.exe /Silent ended with " << result.actual << "\n"
                              << reproduction(drawn, result);
            } else {
                ++agreed[result.predicted];
                for (const std::string& trait : drawn.traits()) ++met[trait][result.predicted];
            }
        }
    }
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
    const auto tallyOf = [](const std::map<int, unsigned>& counts) {
        std::string text;
        for (const auto& [code, count] : counts) text += " " + std::to_string(code) + ":" + std::to_string(count);
        return text;
    };
    // What the agreeing cases met, and how they ended: that the states were really drawn.
    for (const auto& [trait, counts] : met) std::printf("[ differential ]   %-45s%s\n", trait.c_str(), tallyOf(counts).c_str());
    const std::string tally = tallyOf(agreed);
    std::printf("[ differential ] seed %u: %zu case(s) in %lld s; agreed by exit code:%s; %u disagreement(s), %u not "
                "run\n",
                settings.seed, settings.numbers.size(), static_cast<long long>(seconds), tally.c_str(),
                disagreements, notRun);
}

}  // namespace
}  // namespace e2e

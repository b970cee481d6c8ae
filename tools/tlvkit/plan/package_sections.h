// The parts of planPackage, one for each section of the manifest, and what
// they share: the judge that collects the errors, and the lines of a list.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/tlvkit/host/host_machine.h"
#include "tools/tlvkit/manifest/key_rules.h"
#include "tools/tlvkit/manifest/manifest.h"
#include "tools/tlvkit/plan/package_plan.h"

namespace tlvkit {

// Characters of a path or of a FILE line.
constexpr std::size_t PATH_LIMIT = keys::description::FILE.width - 1;

// Collects the errors of one manifest, each naming the file, the line and the key.
class Judge {
public:
    Judge(const Manifest& manifest, std::vector<std::string>& errors) : manifest_(manifest), errors_(errors) {}

    void error(int line, const std::string& where, const std::string& message);
    bool failed() const { return !errors_.empty(); }

    // The code page 932 bytes of a value; nothing (and an error) when it has
    // a character that cannot be stored, or a control character.
    std::optional<std::string> stored(int line, const std::string& where, const std::string& utf8);

    bool fits(int line, const std::string& where, const std::string& what, const std::string& bytes,
              std::size_t limit, const std::string& why);

private:
    const Manifest& manifest_;
    std::vector<std::string>& errors_;
};

constexpr std::size_t NO_HOST_FIELD = ~std::size_t{0};

// A list line's fields in code page 932: exactly `count` of them, none empty.
// The field at `hostField` names a file on this host and stays UTF-8.
std::optional<std::vector<std::string>> judgeListFields(const ManifestLine& line, const std::string& where,
                                                        const char* const* names, std::size_t count,
                                                        std::size_t hostField, Judge& judge);

struct PackageSettings {
    std::vector<std::string> platforms{keys::record::PLATFORM.defaultValue};
    std::vector<std::uint16_t> languages{host::LANGUAGE_JAPANESE, host::LANGUAGE_ENGLISH_US};
    std::string runFrom = DEFAULT_RUN_FROM;       // code page 932
    std::string installDir = DEFAULT_INSTALL_DIR;  // code page 932
    std::filesystem::path applier;
};

// [PACKAGE]: where the package runs and installs, for whom, with which applier.
PackageSettings judgePackageSection(const Manifest& manifest, const std::filesystem::path& manifestDir,
                                    const std::string& applierOverride, Judge& judge);

// The keys of the description an author gives in [INSTALL]: every text and
// number the applier reads there, but the counts, which tlvkit writes.
std::vector<const SettingKey*> installKeys();

// [INSTALL]: the description's values (code page 932) by key name.
void judgeInstallSection(const Manifest& manifest, Judge& judge, ExpectedDescription& expected,
                         std::map<std::string, std::string>& values);

// [FILES] and [REGISTRY]: the lists, and the files the package holds.
void judgeFiles(const Manifest& manifest, const std::filesystem::path& manifestDir, const PackageSettings& settings,
                Judge& judge, PackagePlan& plan);
void judgeRegistries(const Manifest& manifest, Judge& judge, PackagePlan& plan);

// The bytes of tlvIni.ini.
std::string descriptionText(const std::map<std::string, std::string>& values, const ExpectedDescription& expected);

}  // namespace tlvkit

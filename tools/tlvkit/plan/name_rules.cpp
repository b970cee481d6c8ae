#include "tools/tlvkit/plan/name_rules.h"

#include <cstring>

#include "tools/tlvkit/host/code_page.h"
#include "tools/tlvkit/host/host_machine.h"
#include "platform/platform.h"
#include "package/windows_text_rules.h"
#include "package/relative_path.h"
#include "tools/tlvkit/text/stored_text.h"

namespace tlvkit {

namespace {

// The host platform answers platform::nextChar for the language it is set to.
class LanguageScope {
public:
    explicit LanguageScope(std::uint16_t language) {
        host::HostMachine machine;
        machine.uiLanguage = language;
        host::setMachine(std::move(machine));
    }
    ~LanguageScope() { host::setMachine({}); }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;
};

// Characters that no Windows file name holds, and '/', which the applier
// would take for a separator while tlvkit wants one spelling.
std::string characterProblem(const char* stored) {
    for (const char* character = stored; *character != '\0'; character = platform::nextChar(character)) {
        if (platform::nextChar(character) != character + 1) continue;  // a double-byte character
        const auto byte = static_cast<unsigned char>(*character);
        if (*character == '/') return "uses '/': separate folders with '\\'";
        if (byte < 0x20 || byte == 0x7F) return "holds a control character";
        if (std::strchr("*?\"<>|", *character) != nullptr) {
            return std::string("holds '") + *character + "', which a Windows file name cannot";
        }
    }
    return "";
}

}  // namespace

std::string languageName(std::uint16_t language) {
    return language == host::LANGUAGE_JAPANESE ? "Japanese" : "English (code page 1252)";
}

std::u32string comparedName(const std::string& stored, std::uint16_t language) {
    const host::CodePage codePage =
        language == host::LANGUAGE_JAPANESE ? host::CodePage::Japanese : host::CodePage::WesternEuropean;
    std::string utf8;
    if (!host::toUtf8(codePage, stored, &utf8)) {
        return windows_text::foldedAnsiName(stored, language == host::LANGUAGE_JAPANESE);
    }
    std::u32string codes;
    for (const Utf8Character& character : utf8Characters(utf8)) codes.push_back(character.code);
    return windows_text::foldedName(codes);
}

std::string changedByCodePage(const std::string& utf8) {
    for (const Utf8Character& character : utf8Characters(utf8)) {
        const std::optional<std::string> stored = storedFromUtf8(character.bytes);
        if (!stored) continue;  // told as a character that cannot be stored
        const std::optional<std::string> back = utf8FromStored(*stored);
        if (back && *back == character.bytes) continue;
        const std::vector<Utf8Character> read = back ? utf8Characters(*back) : std::vector<Utf8Character>{};
        return "holds " + describeCharacter(character) + ", which code page 932 stores as " +
               (read.size() == 1 ? describeCharacter(read[0]) : "another character") + ": change that character";
    }
    return "";
}

std::string storedNameProblem(const std::string& stored, const std::vector<std::uint16_t>& languages) {
    for (const std::uint16_t language : languages) {
        const std::string under = "under a" + std::string(language == host::LANGUAGE_JAPANESE ? " " : "n ") +
                                  languageName(language) + " interface";
        if (language != host::LANGUAGE_JAPANESE) {
            std::string western;
            std::string japanese;
            const bool same = host::toUtf8(host::CodePage::WesternEuropean, stored, &western) &&
                              host::utf8FromCp932(stored, &japanese) && western == japanese;
            if (!same) {
                return "is another name " + under + ": give it an ASCII name, or declare \"languages = ja\" in "
                       "[PACKAGE] for a package only for Japanese Windows";
            }
        }
        LanguageScope scope(language);
        std::string problem = characterProblem(stored.c_str());
        if (problem.empty()) {
            const RelativePathFault fault = checkRelativePath(stored.c_str());
            if (fault != RelativePathFault::None) problem = describeRelativePathFault(fault);
        }
        if (!problem.empty()) return problem + " (" + under + ")";
    }
    return "";
}

}  // namespace tlvkit

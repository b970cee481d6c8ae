#include "tools/tlvkit/text/applier_words.h"

#include <algorithm>

#include "apply/files/copy_modes.h"
#include "apply/registry/registry_plan.h"
#include "app/load_text.h"
#include "package/windows_text_rules.h"
#include "tools/tlvkit/text/stored_text.h"

namespace tlvkit {

namespace {

const char* editionWords(Edition edition) {
    switch (edition) {
        case Edition::Standard: return ", standard edition";
        case Edition::Enhanced: return ", security-enhanced edition";
        case Edition::Any: return "";
    }
    return "";
}

}  // namespace

std::string productWords(const Product& product) {
    // A name kept as a message is the one the applier shows in the current interface language.
    const char* name = product.displayName != nullptr ? product.displayName : loadText(product.nameMessage);
    return displayText(name) + editionWords(product.edition);
}

std::string targetChoices() {
    std::vector<std::string> choices;
    for (const Product& product : PRODUCTS) {
        choices.push_back(std::string(1, product.target) + " (" + productWords(product) + ")");
    }
    return listInWords(choices);
}

namespace {

bool isAscii(const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> targetLines(const std::string& indent) {
    std::vector<std::string> lines;
    for (const Product& product : PRODUCTS) {
        std::string words;
        if (product.displayName == nullptr) {
            words = std::string(windows_text::messageText(product.nameMessage, false)) + " (Japanese: " +
                    windows_text::messageText(product.nameMessage, true) + ")";
        } else {
            words = displayText(product.displayName);
            // A Japanese name that the applier shows under English too.
            if (!isAscii(words)) {
                words += " (its name in both languages)";
            }
        }
        lines.push_back(indent + product.target + "  " + words + editionWords(product.edition) + "; record " +
                        product.recordFile);
    }
    return lines;
}

std::vector<std::string> recordFileNames() {
    std::vector<std::string> names;
    for (const Product& product : PRODUCTS) {
        if (std::find(names.begin(), names.end(), product.recordFile) == names.end()) {
            names.push_back(product.recordFile);
        }
    }
    return names;
}

bool isRecordFileName(const std::string& name) {
    const std::vector<std::string> names = recordFileNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string copyModeChoices() {
    std::vector<std::string> modes;
    for (std::size_t i = 0; i < copyModeCount(); ++i) {
        const CopyMode& mode = copyModeAt(i);
        modes.push_back(std::string(mode.text) + " (" + mode.words + ")");
    }
    return listInWords(modes);
}

std::string registryRootChoices() {
    std::vector<std::string> roots;
    for (const RegistryRootName& root : REGISTRY_ROOTS) roots.push_back(root.name);
    return listInWords(roots);
}

std::string listInWords(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? " or " : ", ";
        text += items[i];
    }
    return text;
}

}  // namespace tlvkit

// The applier's tables in the words tlvkit prints to an author: products
// (package/products.h), copy modes (apply/files/copy_modes.h) and registry roots
// (apply/registry/registry_plan.h). No target, record file, mode or root is listed here.
#pragma once

#include <string>
#include <vector>

#include "package/products.h"

namespace tlvkit {

// "HARBORSTONE, standard edition": the product's name (UTF-8) and its edition.
std::string productWords(const Product& product);

// "0 (…), 1 (…), 2 (…) or 3 (…)": every target with its product.
std::string targetChoices();
// One line per target, each after `indent`: its character, the product's
// name under an English and under a Japanese interface, and its record file.
std::vector<std::string> targetLines(const std::string& indent);

// The installation record files, each once, in the table's order.
std::vector<std::string> recordFileNames();
bool isRecordFileName(const std::string& name);

// "0 (copied as it is) or 1 (stored with every byte raised by one)".
std::string copyModeChoices();

// "HKEY_CLASSES_ROOT, … or HKEY_USERS".
std::string registryRootChoices();

// "a, b or c".
std::string listInWords(const std::vector<std::string>& items);

}  // namespace tlvkit

// The sample patch package that unit, tool and end-to-end tests start from
// and vary one key at a time: a patch (PTNO 3) for HARBORSTONE V6.5 standard
// edition, named in Japanese and English, with two payload files and one
// registry value, and the installation record it fits. Plain data; each kind
// of test lays it out its own way:
//   tests/support/package_fixture.h   encoded INI files in the test double
//   tests/e2e/harness/sample_patch.h  encoded INI files in a Wine prefix
//   tests/tools/tool_fixture.h        a tlvkit manifest with its payload files
// The applier's tests (unit and end-to-end) give their own file and registry
// lines: their sample description has none.
#pragma once

#include <cstddef>
#include <string>

#include "package/fixed_texts.h"  // ENHANCED_NOT_INSTALLED_MARKER
#include "tests/support/cp932.h"

namespace sample {

struct Key {
    const char* name;
    const char* value;
    // The value is Japanese text, given here in UTF-8 as a manifest holds it;
    // the applier's files hold it in code page 932.
    bool japanese = false;
};

// A key's value as the applier's files hold it.
inline std::string applierValue(const Key& key) { return key.japanese ? toCp932(key.value) : key.value; }

// The caption's "表" ends in the byte 0x5C in code page 932, a backslash in
// ASCII, so that a caption passed on byte by byte is told from one cut there.
constexpr char MODULE_NAME_JAPANESE[] = "テスト修正パッチ";
constexpr char TITLE_JAPANESE[] = "テスト表示タイトル";
constexpr char MODULE_NAME_ENGLISH[] = "Test Patch 7";
constexpr char TITLE_ENGLISH[] = "Test Patch Title";
constexpr char VERSION[] = "65";
constexpr char VERSION_DISP[] = "V6.5";
constexpr char PATCH_LEVEL[] = "3";           // the patch's PTNO
constexpr char RECORDED_PATCH_LEVEL[] = "2";  // the record's PTNO, one below
constexpr char SERVICE_PACK[] = "1";          // SPNO651 of the record (and of the description)
constexpr char PLATFORM[] = "x86";
constexpr char INSTALL_DIR[] = "C:\\Tolva";
constexpr char RECORD_FILE[] = "Tolva.ini";  // in the Windows directory

// [INSTALL] of the patch as a manifest gives it, in the manifest's order.
constexpr Key PATCH_KEYS[] = {
    {"TARGET", "0"},       // HARBORSTONE standard edition
    {"MODULE_TYPE", "0"},  // a patch
    {"MODULE_NM", MODULE_NAME_JAPANESE, true},
    {"TITLE_NM", TITLE_JAPANESE, true},
    {"MODULE_NM_E", MODULE_NAME_ENGLISH},
    {"TITLE_NM_E", TITLE_ENGLISH},
    {"VERSION", VERSION},
    {"VERSION_DISP", VERSION_DISP},
    {"PTNO", PATCH_LEVEL},
};

// What the patch description holds besides PATCH_KEYS in the applier's tests.
constexpr Key DESCRIPTION_ONLY_KEYS[] = {
    {"SPNO651", SERVICE_PACK},
    {"FILES", "0"},
    {"REGISTRIES", "0"},
};

// [LICENSE] of the installation record.
constexpr Key RECORD_KEYS[] = {
    {"VERSION", VERSION},
    {"PLATFORM", PLATFORM},
    {"SPNO651", SERVICE_PACK},
    {"PTNO", RECORDED_PATCH_LEVEL},
    {"VORN_INST", ENHANCED_NOT_INSTALLED_MARKER},  // standard edition (code page 932 already)
    {"DIR", INSTALL_DIR},
};

struct File {
    const char* mode;         // "1": stored raised by one; "0": copied as it is
    const char* payload;      // the package source's file, relative to the manifest
    const char* source;       // its name below SET\<platform>
    const char* destination;  // below the installation folder
    const char* text;         // its bytes; nullptr: every byte value 0x00 to 0xFF, repeated to `size`
    std::size_t size;
};

constexpr File FILES[] = {
    {"1", "payload/tolva.exe", "tolva.exe", "bin\\tolva.exe", nullptr, 2500},
    // A Japanese name, and a destination whose "表" ends in the byte 0x5C.
    {"0", "payload/説明書.txt", "説明書.txt", "文書\\表.txt", "読んでください\r\n", 0},
};

struct RegistryValue {
    const char* action;  // "0": quote the value
    const char* root;
    const char* subKey;
    const char* valueName;
    const char* data;
};

constexpr RegistryValue REGISTRY_VALUES[] = {
    {"0", "HKEY_LOCAL_MACHINE", "SOFTWARE\\Tolva", "Command", "-"},
};

// [PACKAGE] of the manifest.
constexpr char APPLIER[] = "tlvpatch.exe";
constexpr char LANGUAGES[] = "ja";  // Japanese names: for Japanese Windows only

}  // namespace sample

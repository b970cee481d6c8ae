#include "tools/tlvkit/manifest/manifest_reference.h"

#include "tools/tlvkit/text/applier_words.h"

namespace tlvkit {

// Every line stays under 100 characters, so that the release's
// MANIFEST-REFERENCE.txt folds none of them.
std::string manifestReference() {
    std::string targets;
    for (const std::string& line : targetLines("                ")) targets += line + "\n";
    return
    "The manifest: a UTF-8 text. '#' or ';' starts a comment line; blanks around keys, values and\n"
    "list fields do not count. No field may be empty or hold a comma.\n"
    "  [INSTALL]   TARGET, the product the patch is for, and its installation record:\n" + targets +
    "              MODULE_TYPE: 0 a patch (give PTNO), 1 a service pack (give SPNO651)\n"
    "              MODULE_NM, MODULE_NM_E: the patch's name in the boxes (Japanese, English)\n"
    "              TITLE_NM, TITLE_NM_E: the caption (title bar) of every box the applier shows\n"
    "              (Japanese, English); empty when not given\n"
    "              VERSION: the installed version the patch is for (as the record holds it);\n"
    "              VERSION_DISP: how the boxes show it\n"
    "              PTNO or SPNO651: the level the patch brings; FILES and REGISTRIES are counted\n"
    "              by tlvkit\n"
    "  [FILES]     file = MODE, SOURCE, NAME, DESTINATION\n"
    "              MODE " + copyModeChoices() + ":\n"
    "              with 1, tlvkit stores the file in the package with every byte raised by one\n"
    "              and the applier lowers every byte as it copies, so the installed file is\n"
    "              SOURCE byte for byte either way (give the plain file); 1 keeps a runnable\n"
    "              copy of an .exe or .dll out of the package folder\n"
    "              SOURCE is the file on disk relative to the manifest; '/' or '\\' separate its\n"
    "              folders (\"{platform}\" stands for each platform); NAME is its name in\n"
    "              SET\\<platform>; DESTINATION is below the installation folder; NAME and\n"
    "              DESTINATION separate folders with '\\'; the applier creates no folder:\n"
    "              DESTINATION's folder must exist in the installation folder\n"
    "  [REGISTRY]  registry = ACTION, ROOT, KEY, VALUE NAME, DATA\n"
    "              ACTION 0 quotes the value (the only action); DATA is kept, never used\n"
    "              ROOT is " + registryRootChoices() + "\n"
    "  [PACKAGE]   platforms = x86, x64    folders under SET (default x86; also arm64)\n"
    "              languages = ja, en      interface languages the package must work under\n"
    "                                      (default both: names must then be ASCII); a package\n"
    "                                      with Japanese names (languages = ja) is sealed for\n"
    "                                      code page 932 and runs on Japanese Windows only\n"
    "              applier = FILE          the tlvpatch.exe to copy (or --applier)\n"
    "              run_from = C:\\...       the longest folder the package will run from\n"
    "              install_dir = C:\\...    the longest installation folder\n"
    "Run 'tlvkit init MANIFEST' for a commented template.\n";
}

namespace {

// The template's opening and its [INSTALL] section.
std::string installTemplate() {
    std::string targetTemplate;
    for (const std::string& line : targetLines("#   ")) targetTemplate += line + "\n";
    return
    "# A patch manifest: 'tlvkit build THIS-FILE OUTDIR' makes the package from it.\n"
    "# '#' or ';' starts a comment line. No field may be empty or hold a comma.\n"
    "\n"
    "[INSTALL]\n"
    "# The product the patch is for:\n" + targetTemplate +
    "TARGET       = 0\n"
    "# 0 a patch (give PTNO), 1 a service pack (give SPNO651 instead)\n"
    "MODULE_TYPE  = 0\n"
    "# The names in the applier's boxes: Japanese, then English\n"
    "MODULE_NM    = HARBORSTONE V6.5 修正パッチ1\n"
    "MODULE_NM_E  = HARBORSTONE V6.5 Patch 1\n"
    "# The caption (title bar) of every box the applier shows: Japanese, then English\n"
    "TITLE_NM     = HARBORSTONE V6.5 修正パッチ\n"
    "TITLE_NM_E   = HARBORSTONE V6.5 Patch\n"
    "# The installed version the patch is for, and how the boxes show it\n"
    "VERSION      = 65\n"
    "VERSION_DISP = V6.5\n"
    "PTNO         = 1\n";
}

}  // namespace

std::string manifestTemplate() {
    return installTemplate() +
    "\n"
    "[FILES]\n"
    "# file = MODE, SOURCE, NAME, DESTINATION\n"
    "#   MODE " + copyModeChoices() + "\n"
    "#   SOURCE: the file on disk, relative to this manifest, folders separated by '/' or '\\'\n"
    "#   NAME: its name below SET\\<platform> in the package\n"
    "#   DESTINATION: below the installation folder, folders separated by '\\'\n"
    "file = 1, payload/tolva.exe, tolva.exe, tolva.exe\n"
    "\n"
    "[REGISTRY]\n"
    "# registry = 0, ROOT, KEY, VALUE NAME, DATA: wraps the string value in double quotes\n"
    "# registry = 0, HKEY_LOCAL_MACHINE, Software\\Tolva\\HARBORSTONE, Command, -\n"
    "\n"
    "[PACKAGE]\n"
    "# Folders under SET, one per platform the package serves\n"
    "platforms = x86\n"
    "# The interface languages the package must work under; with en, names must be ASCII\n"
    "languages = ja, en\n"
    "# The tlvpatch.exe to copy into the package (or give --applier to build)\n"
    "applier   = tlvpatch.exe\n";
}

}  // namespace tlvkit

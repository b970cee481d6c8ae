#include "tools/tlvkit/manifest_reference.h"

#include "tools/tlvkit/applier_words.h"

namespace tlvkit {

std::string manifestReference() {
    return
    "The manifest: a UTF-8 text. '#' or ';' starts a comment line; blanks around keys, values and\n"
    "list fields do not count. No field may be empty or hold a comma.\n"
    "  [INSTALL]   TARGET: " + targetChoices() + "\n"
    "              MODULE_TYPE (0 patch, 1 service pack), MODULE_NM, TITLE_NM,\n"
    "              MODULE_NM_E, TITLE_NM_E, VERSION, VERSION_DISP, PTNO (a patch) or SPNO651\n"
    "              (a service pack); FILES and REGISTRIES are counted by tlvkit\n"
    "  [FILES]     file = MODE, SOURCE, NAME, DESTINATION\n"
    "              MODE " + copyModeChoices() + "\n"
    "              SOURCE is the file on disk relative to the manifest, folders separated by '/'\n"
    "              (\"{platform}\" stands for each platform); NAME is its name in SET\\<platform>;\n"
    "              DESTINATION is below the installation folder; NAME and DESTINATION separate\n"
    "              folders with '\\'; the applier creates no folder: DESTINATION's folder must\n"
    "              exist in the installation folder\n"
    "  [REGISTRY]  registry = ACTION, ROOT, KEY, VALUE NAME, DATA\n"
    "              ACTION 0 quotes the value (the only action); DATA is kept, never used\n"
    "              ROOT is " + registryRootChoices() + "\n"
    "  [PACKAGE]   platforms = x86, x64    folders under SET (default x86; also arm64)\n"
    "              languages = ja, en      interface languages the package must work under\n"
    "                                      (default both: names must then be ASCII)\n"
    "              applier = FILE          the tlvpatch.exe to copy (or --applier)\n"
    "              run_from = C:\\...       the longest folder the package will run from\n"
    "              install_dir = C:\\...    the longest installation folder\n"
    "Run 'tlvkit init MANIFEST' for a commented template.\n";
}

std::string manifestTemplate() {
    return
    "# A patch manifest: 'tlvkit build THIS-FILE OUTDIR' makes the package from it.\n"
    "# '#' or ';' starts a comment line. No field may be empty or hold a comma.\n"
    "\n"
    "[INSTALL]\n"
    "# " + targetChoices() + "\n"
    "TARGET       = 0\n"
    "# 0 a patch (give PTNO), 1 a service pack (give SPNO651 instead)\n"
    "MODULE_TYPE  = 0\n"
    "# The names in the applier's boxes: Japanese, then English\n"
    "MODULE_NM    = HARBORSTONE V6.5 修正パッチ1\n"
    "MODULE_NM_E  = HARBORSTONE V6.5 Patch 1\n"
    "# The installed version the patch is for, and how the boxes show it\n"
    "VERSION      = 65\n"
    "VERSION_DISP = V6.5\n"
    "PTNO         = 1\n"
    "\n"
    "[FILES]\n"
    "# file = MODE, SOURCE, NAME, DESTINATION\n"
    "#   MODE " + copyModeChoices() + "\n"
    "#   SOURCE: the file on disk, relative to this manifest, folders separated by '/'\n"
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

// What fleet tools read to tell that a patch is on a machine, without a
// script: once a run has recorded its level, the same pair of levels goes
// into plain registry values (the 32-bit view, as everything the applier
// touches), and the product gets an "Installed updates" entry.
//
//   HKLM\SOFTWARE\TolvaPatch\<product>
//       ServicePack, Patch   REG_DWORD: the installation record's levels
//       ModuleName           the last applied package's name
//       InstallDate          yyyymmdd, local time
//   HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\TolvaPatch_<product>
//       an update of the product <product>: no uninstall, no change, no repair
//
// <product> is the installation record's file name without ".ini" (Tolva,
// VornCreator, VornLogMng): the same in every interface language and for
// both editions of the main product, which share one record and one level.
//
// The values only report what is recorded; they are never a reason to undo
// or fail a run. A value that cannot be written leaves a warning for the
// run's event, and the exit code stays 0.
#pragma once

#include <cstddef>

#include "package/patch_context.h"

inline constexpr char DETECTION_KEY_PARENT[] = "SOFTWARE\\TolvaPatch";
inline constexpr char UNINSTALL_KEY_PARENT[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr char UNINSTALL_KEY_PREFIX[] = "TolvaPatch_";
inline constexpr char DETECTION_PUBLISHER[] = "Tolva";

constexpr std::size_t DETECTION_WARNING_SIZE = 600;

// Writes both keys for the run's product. Forgets the warning of an earlier
// run first; never throws.
void writeDetectionValues(const PatchContext& context);
// On a run that finds this level recorded already (12): the values from the
// record as it stands, where none are there yet (a machine patched before
// this release, or a run killed between its record and its values), so that
// a detection rule finds every machine that has the level.
void writeDetectionValuesIfMissing(const PatchContext& context);
void forgetDetectionWarning();

// The warning of this run, or "" when every value was written.
const char* detectionWarning();

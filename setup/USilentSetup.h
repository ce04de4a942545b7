// The unattended installation (/SILENT), for deployment tools and package
// managers: no wizard and no window. It installs what the selection page
// would propose (or the items of /ITEMS=) into the folder that the folder
// page would propose (or that of /DIR=), checked as the folder page checks
// it, and runs the install script exactly as the progress page does; then it
// writes the product record as the finish page does. What the wizard would
// show in an error box is written to install.log instead, and the outcome is
// the exit code.
#pragma once

#include <cstdint>
#include <string>

#include "setup/UInstallFlow.h"

// The meaning of an exit code as the run's outcome log states it.
const char* SilentExitMeaning(int code);

// Where a refused unattended run writes its outcome without /LOG=:
// %TEMP%\zorvane-setup.log.
std::string DefaultOutcomeLogPath();

// Runs the unattended installation through flow, with the switches of its
// command line; returns its exit code. The outcome, in a few plain lines,
// goes to the file of /LOG=, or for a run that left no install.log to
// DefaultOutcomeLogPath.
int RunSilentSetup(TInstallFlow& flow);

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

#include "ide/UBorland.h"

// The exit codes of the unattended installation; the wizard ends with the
// code of the same outcome (seCancelled is its own). The extraction and the
// parameter description always end with 0.
enum TSilentExitCode : int {
  seInstalled = 0,       // every item succeeded, the product record is written
  seRefused = 1,         // a bad argument, a refused folder or item: nothing changed
  seNothingChosen = 2,   // no IDE chosen: nothing changed
  seItemsFailed = 3,     // one or more items failed, or the product record could not be
                         // written; the run went to its end and install.log names them
  seNoUndoLog = 4,       // the undo log could not be created: nothing of this run was
                         // installed (a previous installation has been removed first)
  seCutShort = 5,        // the run was cut short by a fault of its own (no memory left);
                         // install.log shows how far it went
  seIdeRunning = 6,      // a chosen IDE, or one that the previous installation's log names,
                         // is running: nothing changed
  sePreviousNotRemoved = 7,  // the removal of the previous installation could not finish
                             // (a file of it in use): nothing installed; its entry and log
                             // are kept, and a run after the files are free finishes
  seRestartNeeded = 3010,    // every item succeeded; a file in use is replaced, or a file of the
                             // previous installation deleted, at the next restart, which
                             // finishes it (ERROR_SUCCESS_REBOOT_REQUIRED)
  seCancelled = 8,       // the wizard was cancelled before the installation started:
                         // nothing changed
  seLocalSystem = 9,     // run as Local System without /ALLUSERS, which would register
                         // for nobody: nothing changed
};

// The meaning of an exit code as the run's outcome log states it.
const char* SilentExitMeaning(int code);

// Where a refused unattended run writes its outcome without /LOG=:
// %TEMP%\zorvane-setup.log.
std::string DefaultOutcomeLogPath();

// The ItemBit values named by a comma-separated list (names in any letter
// case, blanks around them and empty names ignored); false with the first
// unknown name in unknown.
bool ParseItemList(const std::string& list, int32_t& items, std::string& unknown);

// Whether the process runs as Local System (TokenIsLocalSystem), which the
// unattended installation refuses without /ALLUSERS. A test puts a function
// of its own here.
extern bool (*RunsAsLocalSystem)();

// Runs the unattended installation with the switches of the command line;
// returns its exit code. The outcome, in a few plain lines, goes to the file
// of /LOG=, or for a run that left no install.log to DefaultOutcomeLogPath.
int RunSilentSetup();

// The uninstaller goes with the installation's folder. Started from inside
// that folder (by Add/Remove Programs, by the quiet command, by hand), it
// cannot delete its own running file, and a folder that a running program
// or its current folder lies in cannot be removed. So the started program
// runs the removal from a copy of itself in a new folder of its own under
// the temporary-files folder, made for this run and open only to the
// running account, the system and the administrators (no library can be
// planted beside the copy), with that folder as the copy's current folder.
// It waits for the copy and ends with the copy's exit code, for the dialog
// and for /SILENT alike.
//
// The copy, when its removal reaches the started program's file, moves it
// into its own folder (it cannot be deleted while it runs, but it can be
// moved within its volume) and, at its end, schedules its own file, the
// moved one and its folder for deletion at the next restart. The started
// program deletes what it can once the copy has ended: the copy's file, and
// the folder when nothing else is left in it.
//
// The copy runs only as the copy of this run: its command line carries an
// inherited handle of the started program (/COPYOF=<handle>), whose process
// id its folder's name holds; any other /COPYOF= is refused.
#pragma once

#include <string>

struct TUninstallSwitches;

// The name of the copy's folder: "zvu-<process id of the started program>-<n>".
inline constexpr char CopyFolderPrefix[] = "zvu-";

// Whether programFile lies in the folder of the undo log logFile (or below
// it): then the removal would take the running program's own folder.
bool RunsInsideLogFolder(const std::string& programFile, const std::string& logFile);

// Runs the removal of switches from a copy of programFile and waits for it:
// true with the copy's exit code, false (nothing started, nothing left)
// when the copy could not be made or started; then the caller runs the
// removal itself.
bool RunFromCopy(const std::string& programFile, const TUninstallSwitches& switches, int& exitCode);

// For the copy: whether it is the copy of this run that copyOf (the value
// of /COPYOF=) names, its own file programFile; its folder in folder.
bool IsCopyOfThisRun(const std::string& programFile, const std::string& copyOf, std::string& folder);

// For the copy, at its end: every file of its folder and the folder itself
// are deleted at the next restart at the latest.
void ScheduleCopyRemoval(const std::string& folder);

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
// On another volume the started program's file cannot be moved. The copy
// then leaves it, and the installation's folders that stay only because of
// it, to a finisher: it writes them into the list FinishListName in its own
// folder, which nobody else can write, and at its end starts its own file
// once more as that finisher (/FINISHOF=<handle>), which inherits the
// started program's handle from it. The started program ends when the copy
// has ended; the finisher waits for that, deletes its file and removes the
// listed folders that are empty then. No restart is needed for the
// installation; only the copy's own folder waits for it.
//
// The copy and the finisher run only as those of this run: the command line
// carries an inherited handle of the started program (/COPYOF=<handle>,
// /FINISHOF=<handle>), whose process id their folder's name holds; any
// other is refused, and the finisher reads its list from its own folder
// only.
#pragma once

#include <string>

struct TLeftToFinisher;
struct TUninstallSwitches;

// The name of the copy's folder: "zvu-<process id of the started program>-<n>".
inline constexpr char CopyFolderPrefix[] = "zvu-";
// The list of what the copy left to the finisher, in the copy's folder: the
// installation's folder, the started program's file, then each folder to
// remove, one a line.
inline constexpr char FinishListName[] = "finish.lst";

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

// For the copy programFile, at the end of its removal: what it left to the
// finisher, listed in its folder, and the finisher started with the handle
// copyOf (its /COPYOF=, checked). Where either fails, what it left is
// deleted at the next restart instead: false then.
bool LeaveToFinisher(const std::string& programFile, const std::string& copyOf, const TLeftToFinisher& left);

// The finisher, programFile started as the copy's file with finishOf (the
// value of /FINISHOF=): false, and nothing changed, when it is not this
// run's (checked as IsCopyOfThisRun checks the copy). It waits for the started program's end, deletes its file (only
// the uninstaller's, only in the installation's folder that the list names)
// and removes each listed folder (the installation's or a parent of it)
// that is empty; what it cannot delete waits for the next restart.
bool RunFinisher(const std::string& programFile, const std::string& finishOf);

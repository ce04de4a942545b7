// The uninstaller: its start-up, its command line and the "UnInstall Wizard"
// dialog, which shows what an undo log will remove and, on Start, lets the
// deinstall engine replay the log with its progress shown in the dialog.
//
// The program knows nothing of the product by itself: title, version,
// edition and everything it removes come from the log.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "undo/UDeinstall.h"

// The one engine, created at start-up and destroyed before the program ends.
extern std::unique_ptr<TDeinstall> Deinstall;
// The undo log's path from the command line; empty when it names none.
extern std::string LogFileName;
// The dialog, from WM_INITDIALOG on.
extern HWND UninstallWnd;
// /SILENT: the replay without the dialog, without a message box and without
// the pause per record; the outcome is the exit code.
extern bool SilentReplay;

// The exit codes of the uninstaller, with /SILENT and with the dialog alike
// (ueCancelled is the dialog's own).
enum TUninstallExitCode : int {
  ueReplayed = 0,    // the whole log was replayed
  ueRefused = 1,     // no argument at all ("No file with uninstall info."), which cannot arise
                     // with /SILENT itself; or /LOG= names a file of the installation: nothing
                     // changed
  ueCannotOpen = 2,  // the log cannot be opened, or no log path was given ("Could not open ... file.")
  ueInvalidLog = 3,  // the log is empty or no undo log ("Invalid ... file.")
  ueCutShort = 4,    // the replay was cut short by a fault of its own (no memory left)
  ueForeignLog = 5,  // the log lies outside the folder it records (a copy of the installation's
                     // folder, a folder moved): nothing changed
  ueIdeRunning = 6,  // an IDE that the log names is running: nothing changed
  ueNotFinished = 7,  // something of the installation's could not be removed: the entry and
                      // the log are kept, and running the removal again finishes it
  ueCancelled = 8,   // the dialog was cancelled (Cancel, Esc, the close box): nothing changed
  ueRestart = 3010,   // removed; files that were in use go when Windows restarts
};

// The exit code of a replay that ran to its end, from what it left.
int ReplayExitCode(const TRemovalOutcome& outcome);
// The dialog's text after a replay that left something: why, at most a few
// of the things left and how many more, and where the whole list is
// (listFile, empty when it could not be written).
std::string ReplayEndText(const TRemovalOutcome& outcome, const std::string& listFile);

// The IDEs that Deinstall's log names (its siSelectProduct records) and that
// run now; detects the IDEs first.
std::vector<int32_t> RunningLoggedIdes();

// The meaning of an exit code as the outcome log of /LOG= states it.
const char* UninstallExitMeaning(int code);

// /LOG=<file>: where the outcome of the run is written; empty without it.
extern std::string OutcomeLogFile;

// Where the outcome goes when /LOG= names a file of the installation, which
// it must not replace: %TEMP%\zorvane-uninstall.log.
std::string DefaultUninstallOutcomePath();

// ParseCommandLine's result for a command line without any argument; its
// other results are those of TDeinstall::Open.
constexpr int32_t plNoArgument = -1;

// Reads the arguments of a whole command line (program name first, as
// GetCommandLineA gives it): /SILENT (any letter case) sets SilentReplay and
// /LOG=<file> OutcomeLogFile, both leaving the keep mode alone; every other
// switch sets Deinstall's keep mode
// anew (on for exactly /P, -P or \P, off for any other); every other
// argument is the log path, the last one counting. Then opens the log on
// Deinstall. Returns plNoArgument without opening anything when there is no
// argument, otherwise Open's result; with switches only, LogFileName is
// empty and that is orCannotOpen.
int32_t ParseCommandLine(const char* commandLine);

// WM_INITDIALOG: attaches the dialog to Deinstall, sets the icon, the
// product's full name, the introduction and the caption.
void InitUninstallDialog(HWND dialog);

INT_PTR CALLBACK UninstallDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// Everything after the DLL search hardening: engine, command line
// (GetCommandLineA's), then an error box or the dialog from the resources of
// module (with the common controls), or with /SILENT the replay alone; the
// engine is destroyed at the end. A log accepted by Open that holds no
// product title or no version (facts ufTitle and ufVersion) is reported as
// invalid, as one with a wrong magic is; one that lies outside the folder it
// records is refused (ueForeignLog), as is a /LOG= that names a file of the
// installation (ueRefused), before anything is changed. Returns the exit
// code; with /LOG= the outcome is written to that file as well.
int RunUninstaller(HINSTANCE module, const char* commandLine);

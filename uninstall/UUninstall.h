// The uninstaller: its command line, read once into its switches, and the
// program that opens the undo log they name, checks it, and replays it in
// its dialog (uninstall/UUninstallDialog) or, with /SILENT, without one.
//
// The program knows nothing of the product by itself: title, version,
// edition and everything it removes come from the log.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "undo/UDeinstall.h"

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

// The meaning of an exit code as the outcome log of /LOG= states it.
const char* UninstallExitMeaning(int code);

// Where the outcome goes when /LOG= names a file of the installation, which
// it must not replace: %TEMP%\zorvane-uninstall.log.
std::string DefaultUninstallOutcomePath();

// Everything that the command line says, read once before anything else.
struct TUninstallSwitches {
  bool HasArgument = false;  // the command line names anything at all
  std::string LogFile;       // the undo log's path; empty when it names none
  bool KeepMarked = false;   // the keep mode (/P): the product's key stays
  bool Silent = false;       // /SILENT: the replay without the dialog, without a message box and
                             // without the pause per record; the outcome is the exit code
  std::string OutcomeLogFile;  // /LOG=<file>: where the outcome of the run is written; empty without it
  bool ShowParameters = false;  // /?: the parameter description, and nothing else
  // /COPYOF=<handle>: this program is the copy that the uninstaller started
  // from the installation's folder runs (UUninstallerCopy.h); empty for
  // the program that was started.
  std::string CopyOf;
  bool HasCopyOf = false;
  // /FINISHOF=<handle>: this program is the finisher that the started
  // program runs from its copy's file once the copy has ended.
  std::string FinishOf;
  bool HasFinishOf = false;
};

// The text of the parameter description box of /?.
extern const char UninstallParametersText[];

// Reads the arguments of a whole command line (program name first, as
// GetCommandLineA gives it): /SILENT (any letter case) and /LOG=<file>
// and /COPYOF=<handle> and /FINISHOF=<handle> leave the keep mode alone; every other switch sets
// it anew (on for exactly /P, -P or \P, off for any other; /? asks for the
// parameter description instead); every other argument is the log path,
// the last one counting.
TUninstallSwitches ParseCommandLine(const char* commandLine);

// TUninstaller::Open's result for a command line without any argument; its
// other results are those of TDeinstall::Open.
constexpr int32_t plNoArgument = -1;

// The uninstaller with the switches of its command line and the one engine
// of its run.
class TUninstaller {
public:
  TUninstaller(HINSTANCE module, TUninstallSwitches switches);
  TUninstaller(const TUninstaller&) = delete;
  TUninstaller& operator=(const TUninstaller&) = delete;

  const TUninstallSwitches& Switches() const { return FSwitches; }
  TDeinstall& Engine() { return FEngine; }

  // Opens the log that the switches name, in the keep mode they set:
  // plNoArgument without opening anything when there is no argument, else
  // TDeinstall::Open's result (orCannotOpen with switches only).
  int32_t Open();

  // Everything after the DLL search hardening: the log opened and its facts
  // read, then an error box or the dialog from the resources of module
  // (with the common controls), or with /SILENT the replay alone. A log
  // accepted by Open that holds no product title, no version or no folder
  // (facts ufTitle, ufVersion and ufRootPath) is reported as invalid, as
  // one with a wrong magic is; one that lies outside the folder it records
  // is refused (ueForeignLog), as is a /LOG= that names a file of the
  // installation (ueRefused), before anything is changed. Returns the exit
  // code; with /LOG= the outcome is written to that file as well.
  int Run();

private:
  HINSTANCE Module;
  const TUninstallSwitches FSwitches;
  TDeinstall FEngine;

  std::string CopyFolder;  // the copy's own folder, when this program is the copy of its run
  std::string LeftList;    // where the list of what the removal left went; empty when none

  int RunRemoval();
  int ReportNotThisRunsCopy() const;
  int ReportOpenResult(int32_t result) const;
  int ReportOutcomeFileRefused() const;
  int ReportForeignLog() const;
  int ReplaySilently();
  int RunDialog();
  bool OutcomeWouldReplaceOwnFile(bool opened);
  std::string OutcomeText(int exitCode, bool logRefused) const;
  void WriteOutcomeLog(int exitCode, bool logRefused) const;
};

// The uninstaller of commandLine (GetCommandLineA's): its exit code.
int RunUninstaller(HINSTANCE module, const char* commandLine);

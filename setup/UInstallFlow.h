// One installation, as the wizard and the unattended installation (/SILENT)
// both make it: the switches, the proposal and the choice, the checks before
// anything is changed, the run of the install script, the product record,
// and the exit code of what it came to. The wizard's pages and the
// unattended installation only drive it; what they show or write of it is
// their own.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/UProfiles.h"
#include "common/UTypes.h"
#include "ide/UBorland.h"
#include "ide/URunContext.h"
#include "ide/URunningIde.h"
#include "setup/UCommandLine.h"

class TScript;
class TScriptReport;

// The exit codes of the setup program: the unattended installation's, and
// the wizard's for the same outcome (seCancelled is the wizard's own). The
// extraction and the parameter description always end with 0.
enum TSetupExitCode : int {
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

// What an installation came to, for its exit code.
struct TInstallOutcome {
  int Refused = 0;             // the exit code of the check that refused it; 0 while none did
  bool CutShort = false;       // a fault of the program's own ended it (no memory, no dialog)
  bool Running = false;        // the install script runs (still true: it was cut short)
  bool NoUndoLog = false;      // the last run found no undo log (a previous installation went first)
  bool PreviousNotRemoved = false;  // the last run could not finish the previous installation's removal
  int Failures = 0;            // items of the last run that failed
  bool RestartNeeded = false;  // a file in use is replaced or deleted at the next restart
  bool ProductKeyRecorded = false;  // the product key has its undo record: the record may be written
  bool Finished = false;       // the run went to its end and the product record was tried
  bool RecordWritten = false;  // and written
};

// The exit code of an outcome.
int ExitCode(const TInstallOutcome& outcome);

// A check's verdict: the exit code of a refusal, 0 when the check passes,
// and why, as the unattended installation's outcome log states it.
struct TRefusal {
  int Code = 0;
  std::string Reason;
};

class TInstallFlow {
public:
  explicit TInstallFlow(TSetupSwitches switches = {});
  ~TInstallFlow();  // closes the logs of a run still open
  TInstallFlow(const TInstallFlow&) = delete;
  TInstallFlow& operator=(const TInstallFlow&) = delete;

  const TSetupSwitches& Switches() const { return FSwitches; }

  // ---- The proposal and the choice ----
  // Looks up the machine anew (its IDEs, Windows' folders) and reads the
  // product record of a previous installation: what the selection page
  // proposes becomes the check states. Answers
  // the record's "InstallVersions" (0 when there is none).
  int32_t Propose();
  const TSelectionProposal& Proposal() const { return FProposal; }
  // "RootDir" of the product record as Propose read it: the previous
  // installation's folder, exactly as stored; empty when there is none.
  const std::string& PreviousRootDir() const { return FPreviousRootDir; }
  // The check state of install item index (InstallItemTable order): as
  // proposed, then as last selected.
  bool IsChecked(int index) const { return FChecked[static_cast<std::size_t>(index)]; }
  // Takes the check states of the ten items, in table order, into the
  // check states and the choice's two masks.
  void Select(const bool checked[InstallItemCount]);
  // The folder proposed for the installation: the previous installation's,
  // else one beside the first proposed IDE, else one under Program Files.
  std::string ProposedFolder() const;
  // The destination folder, as the choice keeps it (without one trailing
  // separator).
  void SetFolder(const std::string& folder);
  const TChoice& Choice() const { return FChoice; }
  // What the flow found on the machine at the last Propose, or, before
  // any, at its first use: a mode that needs none of it (/X, the parameter
  // description) loads none of the shell's libraries for it.
  const TMachine& Machine() const;

  // ---- The checks, before anything is changed ----
  // Another mode asked for as well, or an argument that means nothing to
  // the unattended installation (the wizard ignores those).
  TRefusal CheckArguments() const;
  // The system account's own registry is read by no IDE of any user:
  // Local System installs only with /ALLUSERS.
  TRefusal CheckAccount() const;
  // The unattended installation's choice: the proposal, or the items of
  // /ITEMS= (each known and, for an IDE, installed); at least one IDE.
  TRefusal ChooseItems();
  // Why folder cannot be the destination of the chosen items, as the
  // folder page's box says it; empty when it can.
  std::string FolderRefusal(const std::string& folder) const;
  // The IDEs that the installation changes (the chosen ones and those of
  // the previous installation's log).
  std::vector<int32_t> IdesOfInstallation() const;
  // As long as one of them runs (detected where they are now), hands
  // askRetry the box's text: its true looks again, its false gives up. True
  // when none runs.
  template <typename TAskRetry>
  bool WaitWhileIdesRun(TAskRetry askRetry) const {
    return ::WaitWhileIdesRun(DetectProducts(), IdesOfInstallation(), false, askRetry);
  }
  // The same without anyone to ask: refused while one of them runs.
  TRefusal CheckIdesClosed() const;
  // Whether the process runs as Local System (TokenIsLocalSystem); a test
  // puts a function of its own here.
  bool (*RunsAsLocalSystem)() = TokenIsLocalSystem;
  // A check's refusal becomes the outcome.
  void Refuse(const TRefusal& refusal) { FOutcome.Refused = refusal.Code; }

  // ---- The run ----
  // Runs the whole install script of the choice (copy-only with /C, for
  // every profile with /SILENT /ALLUSERS), shown through report. 0, or the
  // Win32 error that kept the undo log from being created (then nothing
  // ran, and the run is over). After a run that went to its end its logs
  // stay open for the product record until EndRun.
  int32_t Run(TScriptReport& report);
  // The product record of the run's choice, written while the product key
  // has its undo record (else the record could never be removed again).
  bool WriteProductRecord();
  // A line into the install.log of the open run.
  void LogLine(const std::string& line);
  // Closes the run's logs.
  void EndRun();

  // ---- What it came to ----
  // A fault of the program's own ended it.
  void CutShort() { FOutcome.CutShort = true; }
  const TInstallOutcome& Outcome() const { return FOutcome; }
  int ExitCode() const { return ::ExitCode(FOutcome); }

private:
  const TSetupSwitches FSwitches;
  mutable bool FLookedUp = false;  // FMachine holds what was found
  mutable TMachine FMachine;
  TSelectionProposal FProposal;
  std::string FPreviousRootDir;
  std::array<bool, InstallItemCount> FChecked{};
  TChoice FChoice;
  TInstallOutcome FOutcome;
  std::unique_ptr<TScript> Runner;  // from Run to EndRun
};

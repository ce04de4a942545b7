// The script runner: executes the install script one item at a time for
// its caller, and owns the two logs of an installation, "install.log" and
// "uninst.log". It knows no dialog: RunWholeScript (UScriptRun.h) drives it
// for the wizard's progress page and the unattended installation alike,
// advancing ScriptIndex and telling their report about each item.
//
// The runner keeps the loop's own rules: the blocks, copy-only mode, the
// records written before each change, /ALLUSERS, and the dispatch of each
// item through the opcode table (UOpcodeRules.h) to its operation
// (UOperations.h), which it hands the run's environment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/UHandles.h"
#include "ide/URunContext.h"
#include "script/UChangeRecords.h"
#include "script/UOperations.h"
#include "script/UScriptItems.h"
#include "undo/UUndoLogWriter.h"

class TScript {
public:
  // Carries out the user's choice on the machine (as looked up for this
  // run) with the shipped script, or with a table of the caller's (tests).
  // In copy-only mode (the /C switch) only the file and control items run.
  // The run's state is the runner's own (Context): the operations read and
  // set nothing of the process's besides the machine itself.
  TScript(const TChoice& choice, const TMachine& machine, bool copyOnly = false);
  TScript(const TChoice& choice, const TMachine& machine, const TScriptItem* items, int32_t count,
          bool copyOnly = false);
  ~TScript();  // closes both logs
  TScript(const TScript&) = delete;
  TScript& operator=(const TScript&) = delete;

  // Removes a previous installation, then creates both logs in the
  // destination folder (RootPath).
  // 0, or the Win32 error that kept the undo log from being created: RunItem
  // then changes nothing and returns that error. When the previous
  // installation could not be removed whole, nothing is created and the
  // result is PreviousNotRemovedError.
  int32_t Prepare();
  // The removal of the previous installation left something of it that a
  // second run must remove (its entry and log are kept): nothing is
  // installed.
  bool PreviousNotRemoved() const { return Outcome.PreviousNotRemoved; }
  // The removal of the previous installation left files that Windows
  // deletes at the next restart.
  bool PreviousNeedsRestart() const { return Outcome.PreviousNeedsRestart; }
  // The product key's item has its undo record: the product record that
  // the end of the run writes into that key can be removed again. A run cut
  // short by a full disk has none, and then the product record is not
  // written.
  bool ProductKeyRecorded() const { return Ownership.ProductKeyRecorded(); }
  int32_t ScriptCount() const { return Count; }
  // The run's state: the choice, the machine, the current IDE, the help
  // folder and the builds' folder as the items so far set them.
  const TRunContext& Context() const { return FContext; }
  // What Prepare returns when the previous installation could not be
  // removed whole.
  static constexpr int32_t PreviousNotRemovedError = ERROR_INSTALL_FAILURE;
  // Runs the item at ScriptIndex (which it does not change); 0 on success,
  // otherwise the operation's code: a Win32 error, or a small code of the
  // operation.
  int32_t RunItem();
  // The bar's increment per item: every item is one step.
  static constexpr int32_t ProgressStep() { return 1; }
  // The item at ScriptIndex; an empty item (opcode 0) outside the table.
  const TScriptItem& CurrentItem() const;

  // /ALLUSERS: the design packages and search paths go to every user
  // profile (UserProfiles) instead of the current user's registry.
  void SetAllUsers(bool allUsers) { AllUsers = allUsers; }

  // "uninst.log" in the destination folder, named by Prepare.
  const std::string& UndoLogFile() const { return UndoLog.Path(); }
  // One line of the caller's own in install.log (when it is open), after
  // the lines of the items run so far.
  void LogLine(const std::string& text);
  // Whether an item left a file to be replaced at the next restart (a
  // runtime package in the system folder that a running program holds): the
  // installation is finished by that restart.
  bool RestartNeeded() const { return Outcome.Restart; }

  // The IDE (catalogue row) whose block the current item lies in: between
  // the two items of the block that make it current. 0 outside a block.
  int32_t CurrentIde() const;
  // Why the current item failed, beyond its Message: empty when its line
  // says all there is.
  const TItemFailure& Failure() const { return Outcome.Failure; }

  int32_t ScriptIndex = 0;  // the caller reads and advances it
  std::string Message;      // the current item's install-log text

private:
  // A run without its undo log installs nothing: the install log and the
  // folders that Prepare made go again (made: the destination itself).
  void RemoveWhatPrepareMade(bool made);
  // The item's records, on the disk before its change: for one profile of
  // /ALLUSERS (profile not null) between two records of the profile, so
  // that the replay meets the profile first in either direction. 0 or the
  // error of the write.
  DWORD RecordChange(const TScriptItem& item, const std::string* profile);
  // The item's change: its records first, then its operation, whose
  // install-log text is Message. A change whose records cannot be written
  // is not made.
  int32_t Change(const TScriptItem& item, const std::string* profile, HKEY userRoot);
  // The item once for every user profile in which the current IDE has its
  // key: each time its change in that profile's registry. The first
  // failing profile's code, or 0.
  int32_t RunForEveryProfile(const TScriptItem& item);
  // The item's operation, from the opcode table, in the run's current
  // folder.
  int32_t Dispatch(const TScriptItem& item, HKEY userRoot);
  void OpenInstallLog();
  void WriteLog(const std::string& text);
  void CloseLogs();

  TRunContext FContext;
  const TScriptItem* Items;
  int32_t Count;
  bool CopyOnly;
  bool AllUsers = false;
  TBlockWalk Blocks;
  // install.log is written on every run: no switch turns its lines off.
  static constexpr bool LogEnabled = true;
  TFileHandle InstallLog;
  TUndoLogWriter UndoLog;
  // Why nothing may change: the undo log could not be created, or the
  // previous installation could not be removed.
  DWORD UndoLogError = 0;
  TRunOutcome Outcome;
  TOwnership Ownership;
};

// The short caption that the progress page shows for the runner's current
// item; left as it was for items without one of their own.
void ItemCaption(const TScript& runner, std::string& text);

// The script runner: executes the install script one item at a time for
// its caller, and owns the two logs of an installation, "install.log" and
// "uninst.log". It knows no dialog: RunWholeScript (UScriptRun.h) drives it
// for the wizard's progress page and the unattended installation alike,
// advancing ScriptIndex and telling their report about each item.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/UHandles.h"
#include "ide/URunContext.h"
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
  bool PreviousNotRemoved() const { return FPreviousNotRemoved; }
  // The removal of the previous installation left files that Windows
  // deletes at the next restart.
  bool PreviousNeedsRestart() const { return FPreviousNeedsRestart; }
  // The product key's item has its undo record: the product record that
  // the end of the run writes into that key can be removed again. A run cut
  // short by a full disk has none, and then the product record is not
  // written.
  bool ProductKeyRecorded() const { return FProductKeyRecorded; }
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
  bool RestartNeeded() const { return Restart; }

  int32_t ScriptIndex = 0;  // the caller reads and advances it
  std::string Message;      // the current item's install-log text

private:
  TRunContext FContext;
  const TScriptItem* Items;
  int32_t Count;
  bool CopyOnly;
  bool AllUsers = false;
  // The user registry that the package and search-path items write to:
  // HKEY_CURRENT_USER, or one profile's while RunForEveryProfile runs.
  HKEY UserRoot = HKEY_CURRENT_USER;
  int32_t SkipOpcode = 0;  // the end opcode awaited while a block is skipped
  int32_t SkipMask = 0;    // the Value of the skipped block's begin item
  // install.log is written on every run: no switch turns its lines off.
  static constexpr bool LogEnabled = true;
  TFileHandle InstallLog;
  TUndoLogWriter UndoLog;
  DWORD UndoLogError = 0;  // why the undo log could not be created
  // The payload files of this run whose extraction failed, lower-cased.
  std::vector<std::string> FailedWrites;
  bool FPreviousNotRemoved = false;
  bool FProductKeyRecorded = false;
  bool FPreviousNeedsRestart = false;
  // The previous installation's folders that stayed for the user's files
  // (canonical): this run takes them over as its own.
  std::vector<std::string> PreviousOwnFolders;
  bool DestinationWasThere = false;      // before this run and not the previous installation's
  std::vector<std::string> ParentsMade;  // parents of RootPath that this installation made

  void NoteDestinationBefore();
  // A run without its undo log installs nothing: the install log and the
  // folders that Prepare made go again (made: the destination itself).
  void RemoveWhatPrepareMade(bool made);
  // The folder of its own that a change at a path of an item's base must
  // stay inside: the destination, or the current IDE's help folder; empty
  // for the other folders (Windows', the temporary files'), which are not
  // the script's.
  std::string ChangeRoot(int32_t base) const;
  // 0 when a change at path (an item's path of base) stays where its text
  // says (LeadsInside of ChangeRoot); else ErrorLeadsElsewhere, with the
  // line that says why appended to why (LinkLine).
  DWORD CheckChange(int32_t base, const std::string& path, std::string& why) const;
  // Writes the record of the package that the build of the current item
  // makes, named by the check item after it, before the build runs. 0 or
  // the Win32 error of the write.
  DWORD RecordBuiltPackage();
  bool WasThereBefore(const std::string& folder) const;
  // The records that say what the item's change leaves the installation
  // owning, after its own record. 0 or the Win32 error.
  DWORD WriteOwnershipRecords(const TScriptItem& item);
  // The files that the items of the current item's block write or build in
  // folder (full paths, lower-cased).
  std::vector<std::string> BlockFilesIn(const std::string& folder) const;
  bool Restart = false;  // RestartNeeded

  // The item's operation, from the opcode table (item is the current one).
  int32_t Dispatch(const TScriptItem& item);
  friend struct TOpcodeTable;  // the opcode table names the operations
  // The control items.
  int32_t OpIfItem();
  int32_t OpIfProduct();
  int32_t OpSelectProduct();
  // The item once for every user profile in which the current IDE has its
  // key (UScriptProfiles.cpp): each time the profile's record, the item's
  // undo record and the profile's record again, then the item in that
  // profile's registry. The first failing profile's code, or 0.
  int32_t RunForEveryProfile(const TScriptItem& item);
  int32_t OpenInstallLog();
  void WriteLog(const std::string& text);
  DWORD WriteUndoRecord();
  void CloseLogs();

  // File and folder operations (UFileOps.cpp).
  int32_t OpCreateDirectory();
  int32_t OpExtractFile();
  int32_t OpExtractIfMissing();
  int32_t OpExtractIfNewer();
  bool IsNewerResource();
  int32_t OpClearDirectory();
  int32_t OpSetCurrentDir();
  int32_t OpDeleteFile();
  int32_t OpDeleteFiles();
  int32_t OpCopyFile();
  int32_t OpCopyFiles();
  int32_t OpMergeFiles();
  // Remembers whether a payload file was written whole.
  void NoteWrite(const std::string& path, bool written);
  bool WriteFailed(const std::string& path) const;

  // IDE integration operations (UIdeOps.cpp).
  int32_t OpCompilePackage();
  int32_t OpCheckFile();
  // Records the files that a build in folder made, besides those that items
  // of the block name; before: the names that were there.
  void NoteBuiltFiles(const std::string& folder, const std::vector<std::string>& before);
  int32_t OpRegisterPackage();
  int32_t OpAddSearchPath();
  int32_t OpAppendText();
  int32_t OpSetHelpFolder();
  int32_t OpRegisterHelp();
  int32_t OpCreateRegKey();
  int32_t OpRegisterUninstall();
  // "EstimatedSize" of the Add/Remove Programs entry: the payload files that
  // the selection's items write, in KB rounded up.
  DWORD InstalledPayloadKB() const;
  int32_t OpUninstallPrevious();
};

// The short caption that the progress page shows for the runner's current
// item; left as it was for items without one of their own.
void ItemCaption(const TScript& runner, std::string& text);

// The undo log of the installation that the Add/Remove Programs entry names
// (the last argument of its "UninstallString"); empty without an entry that
// has a "DisplayName" and names a log.
std::string PreviousInstallationLog();

// The IDEs (catalogue rows 1..8) that an installation of the chosen
// products (SelectedProducts) changes before its last item: the chosen ones,
// then those that the previous installation's undo log names, whose removal
// comes first.
std::vector<int32_t> IdesOfInstallation(int32_t selectedProducts);

// The operations of the script runner: one function per opcode, each a
// function of its item and of the environment that the runner hands it,
// and nothing else of the runner's. Each reads its arguments from the item,
// builds its paths with the shared helpers, sets the environment's Message
// (its install-log line) in one place, and returns 0, a Win32 error or a
// small code of its own.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ide/URunContext.h"
#include "script/UScriptItems.h"
#include "undo/UUndoLogWriter.h"

// Why an item failed, beyond its install-log line: what the user needs to
// mend it.
struct TItemFailure {
  std::string Why;                     // one sentence without its full stop; empty: nothing more
  std::vector<std::string> ToolLines;  // a failed build: the last lines of its tool's output
  std::string BuildLog;                // a build: the file that holds all of its output

  bool Empty() const { return Why.empty(); }
};

// What the operations of a run leave for the runner and its caller.
struct TRunOutcome {
  // A file is replaced at the next restart (in use): the installation is
  // finished by that restart.
  bool Restart = false;
  // The removal of the previous installation left something of it that a
  // second run must remove (its entry and log are kept), or files that
  // Windows deletes at the next restart.
  bool PreviousNotRemoved = false;
  bool PreviousNeedsRestart = false;
  // The previous installation's folders that stayed for the user's files
  // (canonical): this run takes them over as its own.
  std::vector<std::string> PreviousOwnFolders;
  // The payload files of this run whose extraction failed, lower-cased.
  std::vector<std::string> FailedWrites;
  // The current item's failure; the runner clears it before each item.
  TItemFailure Failure;
  // The run's build log has its undo record and was made anew.
  bool BuildLogStarted = false;
  // The IDEs (ProductBits) whose design package was not built: nothing of
  // the component goes into their search path.
  int32_t UnbuiltProducts = 0;
};

// What an operation works with.
struct TOperationEnv {
  TRunContext& Context;    // the choice, the machine, and what the items before it set
  TUndoLogWriter& UndoLog;  // for the records that an operation writes itself (a build's)
  TRunOutcome& Outcome;
  // The script, and the item's place in it (its block, the check after a
  // build).
  const TScriptItem* Items;
  int32_t Count;
  int32_t Index;
  // The user registry that the package and search-path items write to:
  // HKEY_CURRENT_USER, or a profile's under /ALLUSERS.
  HKEY UserRoot;
  std::string& Message;  // the item's install-log text
};

// ---- What several operations share (UOperations.cpp) ----------------------

// The folder of its own that a change at a path of an item's base must stay
// inside: the destination, or the current IDE's help folder; empty for the
// other folders (Windows', the temporary files'), which are not the
// script's.
std::string ChangeRoot(const TRunContext& context, int32_t base);
// 0 when a change at path (an item's path of base) stays where its text
// says (LeadsInside of ChangeRoot); else ErrorLeadsElsewhere, with the line
// that says why appended to why (LinkLine).
DWORD CheckChange(const TRunContext& context, int32_t base, const std::string& path, std::string& why);
// The files that the items of the current item's IDE block write or build
// in folder (full paths, lower-cased).
std::vector<std::string> BlockFilesIn(const TOperationEnv& env, const std::string& folder);
// Remembers whether a payload file was written whole (Outcome's
// FailedWrites).
void NoteWrite(TOperationEnv& env, const std::string& path, bool written);
bool WriteFailed(const TOperationEnv& env, const std::string& path);

// ---- Control items (UOperations.cpp) ------------------------------------------

// Makes the item's Value the current product (CurrentProduct).
int32_t OpSelectProduct(TOperationEnv& env, const TScriptItem& item);

// ---- File and folder operations (UFileOps.cpp) ------------------------------

int32_t OpCreateDirectory(TOperationEnv& env, const TScriptItem& item);
int32_t OpExtractFile(TOperationEnv& env, const TScriptItem& item);
int32_t OpExtractIfMissing(TOperationEnv& env, const TScriptItem& item);
int32_t OpExtractIfNewer(TOperationEnv& env, const TScriptItem& item);
int32_t OpClearDirectory(TOperationEnv& env, const TScriptItem& item);
int32_t OpSetCurrentDir(TOperationEnv& env, const TScriptItem& item);
int32_t OpDeleteFile(TOperationEnv& env, const TScriptItem& item);
int32_t OpDeleteFiles(TOperationEnv& env, const TScriptItem& item);
int32_t OpCopyFile(TOperationEnv& env, const TScriptItem& item);
int32_t OpCopyFiles(TOperationEnv& env, const TScriptItem& item);
int32_t OpMergeFiles(TOperationEnv& env, const TScriptItem& item);

// ---- IDE integration operations (UIdeOps.cpp) -------------------------------

int32_t OpCompilePackage(TOperationEnv& env, const TScriptItem& item);
int32_t OpCheckFile(TOperationEnv& env, const TScriptItem& item);
int32_t OpRegisterPackage(TOperationEnv& env, const TScriptItem& item);
int32_t OpAddSearchPath(TOperationEnv& env, const TScriptItem& item);
int32_t OpAppendText(TOperationEnv& env, const TScriptItem& item);
int32_t OpSetHelpFolder(TOperationEnv& env, const TScriptItem& item);
int32_t OpRegisterHelp(TOperationEnv& env, const TScriptItem& item);
int32_t OpCreateRegKey(TOperationEnv& env, const TScriptItem& item);
int32_t OpRegisterUninstall(TOperationEnv& env, const TScriptItem& item);
// Removes the previous installation that the Add/Remove Programs entry
// names, with its own log and on the run's machine; the runner's Prepare
// runs it before the first item.
int32_t OpUninstallPrevious(TOperationEnv& env, const TScriptItem& item);

// The undo log of the installation that the Add/Remove Programs entry names
// (the last argument of its "UninstallString"); empty without an entry that
// has a "DisplayName" and names a log.
std::string PreviousInstallationLog();

// The IDEs (catalogue rows 1..8) that an installation of the chosen
// products (SelectedProducts) changes before its last item: the chosen ones,
// then those that the previous installation's undo log names, whose removal
// comes first.
std::vector<int32_t> IdesOfInstallation(int32_t selectedProducts);

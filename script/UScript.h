// The script runner: executes the install script one item at a time for
// its caller, and owns the two logs of an installation, "install.log" and
// "uninst.log". It knows no dialog: the progress page drives it, advancing
// ScriptIndex, updating its bar and pumping messages between items.
#pragma once

#include <cstdint>
#include <string>

#include "common/UHandles.h"
#include "script/UScriptItems.h"

class TScript {
public:
  // Runs the shipped script; tests may give a table of their own.
  explicit TScript(const TScriptItem* items = ScriptItems, int32_t count = ScriptItemCount);
  ~TScript();  // closes both logs
  TScript(const TScript&) = delete;
  TScript& operator=(const TScript&) = delete;

  // Removes a previous installation, then creates both logs in RootPath.
  // Always 0.
  int32_t Prepare();
  int32_t ScriptCount() const { return Count; }
  // Runs the item at ScriptIndex (which it does not change); 0 on success,
  // otherwise the operation's code: a Win32 error, or a small code of the
  // operation.
  int32_t RunItem();
  int32_t ProgressStep() const { return 1; }
  // The item at ScriptIndex; an empty item (opcode 0) outside the table.
  const TScriptItem& CurrentItem() const;

  int32_t ScriptIndex = 0;  // the caller reads and advances it
  std::string Message;      // the current item's install-log text

private:
  const TScriptItem* Items;
  int32_t Count;
  int32_t SkipOpcode = 0;  // the end opcode awaited while a block is skipped
  int32_t SkipMask = 0;    // the Value of the skipped block's begin item
  bool LogEnabled = true;
  TFileHandle InstallLog;
  TFileHandle UndoLog;

  int32_t Dispatch(const TScriptItem& item);
  int32_t OpenInstallLog();
  void WriteLog(const std::string& text);
  int32_t OpenUndoLog();
  void WriteUndo(const std::string& bytes);
  void WriteUndoRecord();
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

  // IDE integration operations (ide/UIdeOps.cpp).
  int32_t OpCompilePackage();
  int32_t OpCheckFile();
  int32_t OpRegisterPackage();
  int32_t OpAddSearchPath();
  int32_t OpAppendText();
  int32_t OpSetHelpFolder();
  int32_t OpRegisterHelp();
  int32_t OpCreateRegKey();
  int32_t OpRegisterUninstall();
  int32_t OpUninstallPrevious();
};

// The short caption that the progress page shows for the runner's current
// item; left as it was for items without one of their own.
void ItemCaption(const TScript& runner, std::string& text);

// The folder that siRegisterHelp writes as a help file's location; set only
// by siSetHelpFolder, kept for the rest of the process.
extern std::string HelpFolder;

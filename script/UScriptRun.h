// One whole run of the install script, as the wizard's progress page and the
// unattended installation both make it: the runner is prepared (which
// removes a previous installation first and creates both logs), then every
// item runs once, in table order, whatever the item before it gave. What the
// run does is decided here alone; how it is shown is the report's affair:
// the page turns it into its bar, status line and error boxes, the
// unattended installation counts the failures and writes them to
// install.log.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "script/UScript.h"

class TScriptReport {
public:
  virtual ~TScriptReport() = default;
  // Prepare could not create the undo log (error): no item runs, so that
  // nothing is installed that could never be removed again.
  virtual void NoUndoLog(TScript& runner, DWORD error) = 0;
  // The items are about to run; count of them.
  virtual void Begin(int32_t count) = 0;
  // The item at the runner's ScriptIndex is about to run; caption is the
  // step text as ItemCaption leaves it (empty until an item has one).
  virtual void Step(const std::string& caption) = 0;
  // The item at the runner's ScriptIndex gave code (not 0); the runner's
  // Message is its install-log text. The run goes on with the next item.
  virtual void ItemFailed(TScript& runner, int32_t code) = 0;
  // An item is done and ScriptIndex names the next one: the bar moves on by
  // step.
  virtual void Advanced(int32_t step) = 0;
};

// Prepares runner and runs all its items, reporting each step. 0, or the
// Win32 error that kept the undo log from being created (then no item ran).
int32_t RunWholeScript(TScript& runner, TScriptReport& report);

// "Error in ScriptItem=<index>, ErrorCode=<code>h ScriptItemId=<id>": how an
// item's failure is named, its index in decimal, code and id in lower-case
// hexadecimal.
std::string ItemErrorHead(const TScript& runner, int32_t code);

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
#include <vector>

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

// Why the runner's current item failed, beyond its install-log line, as the
// lines that follow its error: the reason, a failed build's last output
// lines (indented) and where its whole output is. Empty when the item's
// line says all there is.
std::vector<std::string> ItemFailureLines(const TScript& runner);

// What the current item did, in words: its install-log line without its
// ending, and the IDE whose block it lies in ("Compiling package:
// zorv50.dpk for Delphi 5").
std::string ItemInWords(const TScript& runner);

// One line for an item's failure: its head, the item in words and why.
std::string ItemFailureLine(const TScript& runner, int32_t code);

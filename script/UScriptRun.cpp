#include "script/UScriptRun.h"


int32_t RunWholeScript(TScript& runner, TScriptReport& report) {
  if (int32_t error = runner.Prepare()) {
    report.NoUndoLog(runner, static_cast<DWORD>(error));
    return error;
  }
  report.Begin(runner.ScriptCount());
  std::string step;
  while (runner.ScriptIndex < runner.ScriptCount()) {
    ItemCaption(runner, step);
    report.Step(step);
    int32_t code = runner.RunItem();
    // A failing item never stops the run.
    if (code != 0) report.ItemFailed(runner, code);
    ++runner.ScriptIndex;
    report.Advanced(runner.ProgressStep());
  }
  return 0;
}

std::string ItemErrorHead(const TScript& runner, int32_t code) {
  // The system's formatter: the C runtime's would bring its locales along.
  char head[96];
  wsprintfA(head, "Error in ScriptItem=%d, ErrorCode=%xh ScriptItemId=%x", static_cast<int>(runner.ScriptIndex),
            static_cast<unsigned>(code), static_cast<unsigned>(ScriptItemId(runner.CurrentItem())));
  return head;
}

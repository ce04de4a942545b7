// A report of RunWholeScript that records what the run told it, for tests
// that run a script through the product's own loop.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "script/UScriptRun.h"

namespace ztest {

class TRecordingReport : public TScriptReport {
public:
  TRecordingReport() = default;
  // Records each item's install-log text too: the runner's Message once the
  // item has run (a skipped item leaves the text before it).
  explicit TRecordingReport(const TScript& runner) : Runner(&runner) {}

  void NoUndoLog(TScript&, DWORD error) override { UndoLogError = error; }
  void Begin(int32_t count) override { Count = count; }
  void Step(const std::string& caption) override {
    Captions.push_back(caption);
    Codes.push_back(0);
  }
  void ItemFailed(TScript& runner, int32_t code) override {
    Codes.back() = code;
    Failures[runner.ScriptIndex] = code;
  }
  void Advanced(int32_t step) override {
    Advance += step;
    if (Runner) Messages.push_back(Runner->Message);
  }

  DWORD UndoLogError = 0;           // Prepare's error: then no item ran
  int32_t Count = -1;               // Begin's count; -1 when it never came
  std::vector<std::string> Captions;  // each item's caption, in table order
  std::vector<int32_t> Codes;         // each item's code, 0 for success
  std::vector<std::string> Messages;  // each item's install-log text, with a runner
  std::map<int, int32_t> Failures;    // the failing items: index -> code
  int32_t Advance = 0;                // the bar's whole advance

private:
  const TScript* Runner = nullptr;
};

}  // namespace ztest

#include "setup/USilentSetup.h"

#include <windows.h>

#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UConst.h"
#include "ide/URunningIde.h"
#include "script/UDestination.h"
#include "script/UScript.h"
#include "script/UScriptRun.h"
#include "setup/UCommandLine.h"

const char* const InstallItemNames[InstallItemCount] = {
    "delphi3", "delphi4", "delphi5", "delphi6", "cbuilder4", "cbuilder5", "cbuilder6",
    "help",    "delphidemos", "cbuilderdemos",
};

namespace {

std::string Trimmed(const std::string& text) {
  std::size_t first = text.find_first_not_of(" \t"), last = text.find_last_not_of(" \t");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The run counted instead of shown: each failing item adds the head of the
// wizard's error box to install.log, after the item's own line.
class TSilentReport : public TScriptReport {
public:
  void NoUndoLog(TScript& runner, DWORD) override {
    runner.LogLine("Creating undo log: " + runner.UndoLogFile() + "...Fail");
  }
  void Begin(int32_t) override {}
  void Step(const std::string&) override {}
  void ItemFailed(TScript& runner, int32_t code) override {
    runner.LogLine(ItemErrorHead(runner, code));
    ++Failures;
  }
  void Advanced(int32_t) override {}

  int Failures = 0;
};

// The check states to install, as the selection page would leave them:
// proposed, or those named by /ITEMS=. False when a name is unknown or
// names an IDE that is not installed (the page would not let it be checked).
bool ChosenItems(bool (&checked)[InstallItemCount]) {
  ApplyPreviousSelection();  // detects the IDEs and proposes the check states
  int32_t named = 0;
  std::string unknown;
  if (Unattended.HasItems && !ParseItemList(Unattended.Items, named, unknown)) return false;
  for (int i = 0; i < InstallItemCount; ++i) {
    const TInstallItem& item = InstallItemTable[i];
    checked[i] = Unattended.HasItems ? (named & item.ItemBit) != 0 : item.Checked;
    if (checked[i] && !CanBeChosen(item)) return false;
  }
  return true;
}

}  // namespace

bool ParseItemList(const std::string& list, int32_t& items, std::string& unknown) {
  items = 0;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string name = LowerCase(Trimmed(list.substr(start, comma - start)));
    start = comma + 1;
    if (name.empty()) continue;
    int found = -1;
    for (int i = 0; i < InstallItemCount && found < 0; ++i)
      if (name == InstallItemNames[i]) found = i;
    if (found < 0) {
      unknown = name;
      return false;
    }
    items |= InstallItemTable[found].ItemBit;
  }
  return true;
}

namespace {

int InstallUnattended() {
  // Another mode asked for as well, or an argument that means nothing here:
  // better nothing than something else than was meant.
  if (ShowParameters || ExtractOnly || !Unattended.Unknown.empty()) return seRefused;
  // Nor may Windows ask about a drive without its disk.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  bool checked[InstallItemCount];
  if (!ChosenItems(checked)) return seRefused;
  CollectSelection(checked);
  if (SelectedProducts == 0) return seNothingChosen;

  std::string folder = Unattended.HasFolder ? StoredFolder(Unattended.Folder) : ProposedFolder(RecordedRootDir());
  if (CheckDestination(folder, SelectedItems, SelectedProducts).Verdict != dvAccepted) return seRefused;
  if (!RunningIdes(IdesOfInstallation()).empty()) return seIdeRunning;
  RootPath = folder;

  TScript runner(CopyOnly);
  TSilentReport report;
  if (RunWholeScript(runner, report) != 0) return runner.PreviousNotRemoved() ? sePreviousNotRemoved : seNoUndoLog;
  // As the finish page does, while the logs are still open.
  if (!runner.ProductKeyRecorded() || !WriteProductRecord()) {
    runner.LogLine(std::string("Writing product record: HKEY_LOCAL_MACHINE\\") + ProductRegKey + "...Fail");
    return seItemsFailed;
  }
  if (report.Failures != 0) return seItemsFailed;
  return runner.RestartNeeded() || runner.PreviousNeedsRestart() ? seRestartNeeded : seInstalled;
}

}  // namespace

int RunSilentSetup() {
  try {
    return InstallUnattended();
  } catch (...) {
    return seCutShort;  // never the code of a run that went to its end
  }
}

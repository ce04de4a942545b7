#include "setup/USilentSetup.h"

#include <windows.h>

#include <vector>

#include "common/UProfiles.h"
#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UConst.h"
#include "ide/URunningIde.h"
#include "script/UDestination.h"
#include "script/UScript.h"
#include "script/UScriptRun.h"
#include "setup/UCommandLine.h"

bool (*RunsAsLocalSystem)() = TokenIsLocalSystem;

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
// proposed, or those named by /ITEMS=. False, with the reason in refusal,
// when a name is unknown or names an IDE that is not installed (the page
// would not let it be checked).
bool ChosenItems(const TMachineIdes& ides, TChoice& choice, bool (&checked)[InstallItemCount], std::string& refusal) {
  ApplyPreviousSelection(ides, choice);  // proposes the check states
  int32_t named = 0;
  std::string unknown;
  if (Unattended.HasItems && !ParseItemList(Unattended.Items, named, unknown)) {
    refusal = "Item: " + unknown + " is not an install item";
    return false;
  }
  for (int i = 0; i < InstallItemCount; ++i) {
    const TInstallItem& item = InstallItemTable[i];
    checked[i] = Unattended.HasItems ? (named & item.ItemBit) != 0 : item.Checked;
    if (checked[i] && !CanBeChosen(item, ides)) {
      refusal = std::string("Item: ") + InstallItemTable[i].Name + " is not installed";
      return false;
    }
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
      if (name == InstallItemTable[i].Name) found = i;
    if (found < 0) {
      unknown = name;
      return false;
    }
    items |= InstallItemTable[found].ItemBit;
  }
  return true;
}

const char* SilentExitMeaning(int code) {
  switch (code) {
    case seInstalled: return "installed: every item succeeded and the product record is written";
    case seRefused: return "refused: a bad argument, folder or item; nothing changed";
    case seNothingChosen: return "nothing to install: no IDE chosen or installed; nothing changed";
    case seItemsFailed: return "installed with failures: one or more items failed, install.log names them";
    case seNoUndoLog: return "not installed: the undo log could not be created";
    case seCutShort: return "cut short by a fault of the setup program; install.log shows how far it went";
    case seIdeRunning: return "refused: a Borland IDE that the installation changes is running; nothing changed";
    case sePreviousNotRemoved:
      return "not installed: the previous installation could not be removed whole; a run after its files are free "
             "finishes";
    case seCancelled: return "cancelled before the installation started; nothing changed";
    case seLocalSystem: return "refused: run as Local System without /ALLUSERS; nothing changed";
    case seRestartNeeded: return "installed; a restart of Windows finishes it (a file in use)";
    default: return "unknown";
  }
}

std::string DefaultOutcomeLogPath() {
  char temp[MAX_PATH + 1] = "";
  DWORD n = GetTempPathA(sizeof temp, temp);
  std::string folder = n > 0 && n < sizeof temp ? std::string(temp, n) : std::string();
  return folder.empty() ? std::string() : JoinPath(StoredFolder(folder), "zorvane-setup.log");
}

namespace {

// What the run came to, for its outcome log: the exit code, why a run was
// refused, and for a run that ran its install.log and the items that failed.
struct TSilentOutcome {
  int Code = seInstalled;
  std::vector<std::string> Reasons;
  std::string InstallLog;
  std::vector<std::string> Failed;
  bool LogRefused = false;  // /LOG= names a file of the installation: the outcome goes elsewhere

  int Refuse(int code, const std::string& reason) {
    Code = code;
    Reasons.push_back(reason);
    return code;
  }
};

// A message box's text as one line of the outcome log.
std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += c;
    }
  }
  return Trimmed(line);
}

// Why the switches cannot be taken; empty when they can.
std::string ArgumentRefusal() {
  if (ShowParameters || ExtractOnly) return "Argument: " + Unattended.ModeSwitch + " asks for another mode";
  if (!Unattended.Unknown.empty()) return "Argument: " + Unattended.Unknown.front() + " is not understood";
  return std::string();
}

// The report of a run that ran, with the failing items kept for the
// outcome log as well.
class TOutcomeReport : public TSilentReport {
public:
  explicit TOutcomeReport(TSilentOutcome& outcome) : Outcome(outcome) {}
  void NoUndoLog(TScript& runner, DWORD error) override {
    TSilentReport::NoUndoLog(runner, error);
    Outcome.Reasons.push_back("Undo log: " + runner.UndoLogFile() + " cannot be created: " +
                              OneLine(SystemMessage(error)));
  }
  void ItemFailed(TScript& runner, int32_t code) override {
    TSilentReport::ItemFailed(runner, code);
    Outcome.Failed.push_back(ItemErrorHead(runner, code));
  }

private:
  TSilentOutcome& Outcome;
};

// Whether the file of /LOG= is one of the installation's (of folder, or of
// the previous installation): then the run is refused, before anything is
// changed, and its outcome goes to the default file instead.
bool RefuseOwnFileAsLog(const std::string& folder, const TMachine& machine, TSilentOutcome& outcome) {
  if (!Unattended.HasLog || !IsOneOfPlaces(Unattended.LogFile, InstallationFilesAt(folder, machine))) return false;
  outcome.LogRefused = true;
  outcome.Refuse(seRefused, "Log: " + Unattended.LogFile + " is a file of the installation: not replaced");
  return true;
}

int InstallUnattended(TSilentOutcome& outcome) {
  // The outcome never replaces a file of the installation, whatever else
  // the run would come to.
  const TMachine machine = LookUpMachine();
  if (RefuseOwnFileAsLog(Unattended.HasFolder ? StoredFolder(Unattended.Folder) : RecordedRootDir(), machine,
                         outcome))
    return outcome.Code;
  // Another mode asked for as well, or an argument that means nothing here:
  // better nothing than something else than was meant.
  std::string refusal = ArgumentRefusal();
  if (!refusal.empty()) return outcome.Refuse(seRefused, refusal);
  // The system account's own registry is read by no IDE of any user.
  if (!Unattended.AllUsers && RunsAsLocalSystem())
    return outcome.Refuse(seLocalSystem, "Account: Local System registers for nobody; /ALLUSERS registers for "
                                         "every user of the PC");
  // Nor may Windows ask about a drive without its disk.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  bool checked[InstallItemCount];
  TChoice choice;
  if (!ChosenItems(machine.Ides, choice, checked, refusal)) return outcome.Refuse(seRefused, refusal);
  CollectSelection(checked, choice);
  if (choice.SelectedProducts == 0)
    return outcome.Refuse(seNothingChosen, Unattended.HasItems ? "Items: no IDE named" : "Items: no IDE installed");

  std::string folder = Unattended.HasFolder ? StoredFolder(Unattended.Folder)
                                            : ProposedFolder(RecordedRootDir(), machine.Ides, choice.ProposedProducts);
  if (!Unattended.HasFolder && RefuseOwnFileAsLog(folder, machine, outcome)) return outcome.Code;
  TDestinationCheck check = CheckDestination(folder, choice.SelectedItems, choice.SelectedProducts, machine);
  if (check.Verdict != dvAccepted) {
    outcome.Reasons.push_back("Folder: " + folder);
    return outcome.Refuse(seRefused, "Rule: " + OneLine(DestinationRefusal(folder, check)));
  }
  if (!RunningIdes(machine.Ides, IdesOfInstallation(choice.SelectedProducts)).empty())
    return outcome.Refuse(seIdeRunning, "IDE: a Borland IDE that the installation changes is running");
  choice.RootPath = folder;

  TScript runner(choice, machine, CopyOnly);
  runner.SetAllUsers(Unattended.AllUsers);
  TOutcomeReport report(outcome);
  outcome.InstallLog = JoinPath(choice.RootPath, "install.log");
  if (RunWholeScript(runner, report) != 0) {
    // A folder that could not be made has no install.log to tell why.
    if (GetFileAttributesA(outcome.InstallLog.c_str()) == INVALID_FILE_ATTRIBUTES) outcome.InstallLog.clear();
    if (runner.PreviousNotRemoved()) {
      outcome.Reasons.push_back("Previous installation: could not be removed whole; its entry and log are kept");
      return sePreviousNotRemoved;
    }
    return seNoUndoLog;
  }
  // As the finish page does, while the logs are still open.
  if (!runner.ProductKeyRecorded() || !WriteProductRecord(choice)) {
    std::string line = std::string("Writing product record: HKEY_LOCAL_MACHINE\\") + ProductRegKey + "...Fail";
    runner.LogLine(line);
    outcome.Failed.push_back(line);
    return seItemsFailed;
  }
  if (report.Failures != 0) return seItemsFailed;
  return runner.RestartNeeded() || runner.PreviousNeedsRestart() ? seRestartNeeded : seInstalled;
}

std::string OutcomeText(const TSilentOutcome& outcome) {
  std::string text = "Exit code: " + std::to_string(outcome.Code) + " (" + SilentExitMeaning(outcome.Code) + ")\r\n";
  for (const std::string& reason : outcome.Reasons) text += reason + "\r\n";
  if (!outcome.InstallLog.empty()) text += "Install log: " + outcome.InstallLog + "\r\n";
  for (const std::string& failed : outcome.Failed) text += "Failed: " + failed + "\r\n";
  return text;
}

// The outcome into the file of /LOG=, else, for a run that left no
// install.log (nothing else tells why), into the default file; its own
// failure changes nothing of the run's code.
void WriteOutcomeLog(const TSilentOutcome& outcome) {
  std::string path = Unattended.HasLog && !outcome.LogRefused ? Unattended.LogFile
                     : outcome.InstallLog.empty() || outcome.LogRefused ? DefaultOutcomeLogPath()
                                                                        : std::string();
  if (!path.empty()) ReplaceFileContent(path, OutcomeText(outcome));
}

}  // namespace

int RunSilentSetup() {
  TSilentOutcome outcome;
  try {
    outcome.Code = InstallUnattended(outcome);
  } catch (...) {
    outcome.Code = seCutShort;  // never the code of a run that went to its end
  }
  try {
    WriteOutcomeLog(outcome);
  } catch (...) {
  }
  return outcome.Code;
}

#include "setup/USilentSetup.h"

#include <windows.h>

#include <vector>

#include "common/UUtils.h"
#include "ide/UConst.h"
#include "script/UDestination.h"
#include "script/UScript.h"
#include "script/UScriptRun.h"

namespace {

std::string Trimmed(const std::string& text) {
  std::size_t first = text.find_first_not_of(" \t"), last = text.find_last_not_of(" \t");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

}  // namespace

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

  // Whether the flow's check refused; then that is the outcome.
  bool Refused(TInstallFlow& flow, const TRefusal& refusal) {
    if (refusal.Code == 0) return false;
    flow.Refuse(refusal);
    Reasons.push_back(refusal.Reason);
    return true;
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

// The run counted instead of shown: each failing item adds the head of the
// wizard's error box and why it failed to install.log, after the item's own
// line, and one line of both, with the item in words, to the outcome log's
// failures.
class TOutcomeReport : public TScriptReport {
public:
  explicit TOutcomeReport(TSilentOutcome& outcome) : Outcome(outcome) {}
  void NoUndoLog(TScript& runner, DWORD error) override {
    runner.LogLine("Creating undo log: " + runner.UndoLogFile() + "...Fail");
    Outcome.Reasons.push_back("Undo log: " + runner.UndoLogFile() + " cannot be created: " +
                              OneLine(SystemMessage(error)));
  }
  void Begin(int32_t) override {}
  void Step(const std::string&) override {}
  void ItemFailed(TScript& runner, int32_t code) override {
    runner.LogLine(ItemErrorHead(runner, code));
    for (const std::string& line : ItemFailureLines(runner)) runner.LogLine(line);
    Outcome.Failed.push_back(ItemFailureLine(runner, code));
  }
  void Advanced(int32_t) override {}

private:
  TSilentOutcome& Outcome;
};

// Whether the file of /LOG= is one of the installation's (of folder, or of
// the previous installation): then the run is refused, before anything is
// changed, and its outcome goes to the default file instead.
bool RefuseOwnFileAsLog(TInstallFlow& flow, const std::string& folder, TSilentOutcome& outcome) {
  const TUnattendedSwitches& unattended = flow.Switches().Unattended;
  if (!unattended.HasLog || !IsOneOfPlaces(unattended.LogFile, InstallationFilesAt(folder, flow.Machine()))) return false;
  outcome.LogRefused = true;
  return outcome.Refused(flow, {seRefused, "Log: " + unattended.LogFile + " is a file of the installation: not replaced"});
}

// The destination: that of /DIR=, else the folder page's proposal.
std::string Destination(const TInstallFlow& flow) {
  const TUnattendedSwitches& unattended = flow.Switches().Unattended;
  return unattended.HasFolder ? StoredFolder(unattended.Folder) : flow.ProposedFolder();
}

// The checks, in their order, then the run; what refused or failed goes
// into the outcome log.
void InstallUnattended(TInstallFlow& flow, TSilentOutcome& outcome) {
  const TUnattendedSwitches& unattended = flow.Switches().Unattended;
  // The outcome never replaces a file of the installation, whatever else
  // the run would come to.
  if (RefuseOwnFileAsLog(flow, unattended.HasFolder ? StoredFolder(unattended.Folder) : RecordedRootDir(), outcome))
    return;
  if (outcome.Refused(flow, flow.CheckArguments()) || outcome.Refused(flow, flow.CheckAccount())) return;
  // Nor may Windows ask about a drive without its disk.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  if (outcome.Refused(flow, flow.ChooseItems())) return;

  std::string folder = Destination(flow);
  if (!unattended.HasFolder && RefuseOwnFileAsLog(flow, folder, outcome)) return;
  std::string rule = flow.FolderRefusal(folder);
  if (!rule.empty()) {
    outcome.Reasons.push_back("Folder: " + folder);
    outcome.Refused(flow, {seRefused, "Rule: " + OneLine(rule)});
    return;
  }
  if (outcome.Refused(flow, flow.CheckIdesClosed())) return;
  flow.SetFolder(folder);

  TOutcomeReport report(outcome);
  outcome.InstallLog = JoinPath(folder, "install.log");
  if (flow.Run(report) != 0) {
    // A folder that could not be made has no install.log to tell why.
    if (GetFileAttributesA(outcome.InstallLog.c_str()) == INVALID_FILE_ATTRIBUTES) outcome.InstallLog.clear();
    if (flow.Outcome().PreviousNotRemoved)
      outcome.Reasons.push_back("Previous installation: could not be removed whole; its entry and log are kept");
    return;
  }
  // As the finish page does, while the logs are still open.
  if (!flow.WriteProductRecord()) {
    std::string line = std::string("Writing product record: HKEY_LOCAL_MACHINE\\") + ProductRegKey + "...Fail";
    flow.LogLine(line);
    outcome.Failed.push_back(line);
  }
  flow.EndRun();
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
// failure changes nothing of the run's code. A default file of an earlier
// run that this one does not replace goes: it would tell of a run that is
// over.
void WriteOutcomeLog(const TUnattendedSwitches& unattended, const TSilentOutcome& outcome) {
  bool toDefault = outcome.LogRefused || (!unattended.HasLog && outcome.InstallLog.empty());
  std::string path = toDefault ? DefaultOutcomeLogPath() : unattended.HasLog ? unattended.LogFile : std::string();
  if (!toDefault) DeleteOwnStaleFile(DefaultOutcomeLogPath());
  if (!path.empty()) ReplaceFileContent(path, OutcomeText(outcome));
}

}  // namespace

int RunSilentSetup(TInstallFlow& flow) {
  TSilentOutcome outcome;
  try {
    InstallUnattended(flow, outcome);
  } catch (...) {
    flow.CutShort();
  }
  flow.EndRun();
  outcome.Code = flow.ExitCode();
  try {
    WriteOutcomeLog(flow.Switches().Unattended, outcome);
  } catch (...) {
  }
  return outcome.Code;
}

#include "uninstall/UUninstall.h"

#include <utility>
#include <vector>

#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "ide/URunContext.h"
#include "ide/URunningIde.h"
#include "uninstall/UUninstallDialog.h"
#include "uninstall/UUninstallIds.h"
#include "uninstall/UUninstallerCopy.h"
#include "undo/USystemFolders.h"

namespace {

// The texts as the uninstaller has always shown them, spelling included.
constexpr char ErrorCaption[] = "Unistall error";
constexpr char FatalCaption[] = "Fatal Error";
constexpr char NoLogText[] = "No file with uninstall info.";
constexpr char NoDialogText[] = "Could not create Uninstall dialog";

// At least two characters, the first of them '-', '/' or '\'. A network
// path (\\server\...) is therefore a switch too, never the log path.
bool IsSwitch(const std::string& argument) {
  return argument.size() >= 2 && (argument[0] == '-' || argument[0] == '/' || argument[0] == '\\');
}

bool IsKeepSwitch(const std::string& argument) {
  return argument.size() == 2 && (argument[1] == 'P' || argument[1] == 'p');
}

bool IsHelpSwitch(const std::string& argument) { return argument.size() == 2 && argument[1] == '?'; }

bool IsSilentSwitch(const std::string& argument) { return LowerCase(argument.substr(1)) == "silent"; }

// /<name>=<value>, the name in any letter case; the value in value.
bool IsValueSwitch(const std::string& argument, const std::string& name, std::string& value) {
  if (LowerCase(argument.substr(1, name.size())) != name) return false;
  value = argument.substr(1 + name.size());
  return true;
}

// Every message of the uninstaller: no owner, OK, the error icon.
void ShowUninstallError(const std::string& text, const char* caption) {
  MessageBoxA(nullptr, text.c_str(), caption, MB_OK | MB_ICONERROR);
}

// A log without the product's title and version, which the dialog shows,
// was not written by a setup program; one without its folder was cut short
// among its facts, before the installation changed anything: neither is
// more usable than one with a wrong magic.
bool NamesItsProduct(const TDeinstall& engine) {
  return !engine.LogTitle().empty() && !engine.LogVersion().empty() && !engine.LogRootPath().empty();
}

// The exit code of a replay that ran to its end, from what it left.
int ReplayExitCode(const TRemovalOutcome& outcome) {
  if (outcome.Incomplete()) return ueNotFinished;
  return outcome.RestartNeeded() ? ueRestart : ueReplayed;
}

// This program's own file.
std::string RunningProgramFile() {
  char buf[2 * MAX_PATH] = "";
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

}  // namespace

const char UninstallParametersText[] =
    "Quorvelworks uninstall parameters description:\r\n"
    "  unqnw.exe [/P] [/SILENT] [/LOG=<file>] <undo log>\r\n"
    "  <undo log> - The uninst.log of the installation to remove;\r\n"
    "  /P - Keep the product's registry key;\r\n"
    "  /SILENT - Remove without the dialog and without any box; the exit code tells the outcome;\r\n"
    "  /LOG=<file> - Write the exit code and why to this file;\r\n"
    "  /? - Parameters description.";

TUninstallSwitches ParseCommandLine(const char* commandLine) {
  TUninstallSwitches switches;
  std::vector<std::string> arguments = CommandLineArguments(commandLine);
  switches.HasArgument = !arguments.empty();
  for (const std::string& argument : arguments) {
    std::string file;
    if (IsSwitch(argument) && IsSilentSwitch(argument)) switches.Silent = true;
    else if (IsSwitch(argument) && IsValueSwitch(argument, "log=", file)) switches.OutcomeLogFile = file;
    else if (IsSwitch(argument) && IsHelpSwitch(argument)) switches.ShowParameters = true;
    else if (IsSwitch(argument) && IsValueSwitch(argument, "copyof=", file)) {
      switches.CopyOf = file;
      switches.HasCopyOf = true;
    }
    else if (IsSwitch(argument) && IsValueSwitch(argument, "finishof=", file)) {
      switches.FinishOf = file;
      switches.HasFinishOf = true;
    }
    else if (IsSwitch(argument)) switches.KeepMarked = IsKeepSwitch(argument);
    else switches.LogFile = argument;
  }
  return switches;
}

TUninstaller::TUninstaller(HINSTANCE module, TUninstallSwitches switches)
    : Module(module), FSwitches(std::move(switches)) {}

int32_t TUninstaller::Open() {
  if (!FSwitches.HasArgument) return plNoArgument;
  FEngine.SetKeepMarked(FSwitches.KeepMarked);
  return FEngine.Open(FSwitches.LogFile);
}

// The box for a log that cannot be used, or with /SILENT its exit code
// alone.
int TUninstaller::ReportOpenResult(int32_t result) const {
  const bool silent = FSwitches.Silent;
  switch (result) {
    case plNoArgument:
      if (!silent) ShowUninstallError(NoLogText, ErrorCaption);
      return ueRefused;
    case orCannotOpen:
      if (!silent) ShowUninstallError("Could not open " + FSwitches.LogFile + " file.", ErrorCaption);
      return ueCannotOpen;
    default:  // orEmpty, orInvalid
      if (!silent) ShowUninstallError("Invalid " + FSwitches.LogFile + " file.", ErrorCaption);
      return ueInvalidLog;
  }
}

// The replay with no dialog attached: nothing shown, no pause per record.
// What it left is listed beside the log.
int TUninstaller::ReplaySilently() {
  const TMachine machine = LookUpMachine();
  if (!RunningIdes(machine.Ides, FEngine.LoggedProducts()).empty()) return ueIdeRunning;
  try {
    FEngine.Run(machine);
    LeftList = FEngine.WriteLeftList();
  } catch (...) {
    return ueCutShort;
  }
  return ReplayExitCode(FEngine.Outcome());
}

// The dialog, and the code of how it ended: Start replayed the log, Cancel
// (Esc, the close box) changed nothing.
int TUninstaller::RunDialog() {
  InitCommonControlsFromSystem();  // the progress bar's window class
  TUninstallDialog dialog(FEngine);
  INT_PTR ended = dialog.Run(Module);
  if (ended == -1) {
    ShowUninstallError(NoDialogText, FatalCaption);
    return ueCutShort;
  }
  if (dialog.CutShort()) return ueCutShort;
  // A replay that left something ends with Close, after the replay.
  if (dialog.Replayed()) return ReplayExitCode(FEngine.Outcome());
  return LOWORD(ended) == IDC_UNINSTALL_START ? ueReplayed : ueCancelled;
}

// Whether /LOG= names a file of the installation (the log, whatever it
// names, the uninstaller), which the outcome must not replace: another
// spelling, a short name or a link as well. opened: the log was accepted.
bool TUninstaller::OutcomeWouldReplaceOwnFile(bool opened) {
  if (FSwitches.OutcomeLogFile.empty()) return false;
  std::vector<std::string> own = {FSwitches.LogFile, RunningProgramFile()};
  if (opened) {
    for (const std::string& file : FEngine.InstallationFiles(LookUpMachine())) own.push_back(file);
  }
  return IsOneOfPlaces(FSwitches.OutcomeLogFile, own);
}

// The box for a refused /LOG=, or with /SILENT its code alone.
int TUninstaller::ReportOutcomeFileRefused() const {
  if (!FSwitches.Silent)
    ShowUninstallError("The outcome file\r\n" + FSwitches.OutcomeLogFile + "\r\nthat /LOG= names is a file of the "
                       "installation, which it would replace. Nothing has been removed.", ErrorCaption);
  return ueRefused;
}

// The box for a log that lies outside the folder it records.
int TUninstaller::ReportForeignLog() const {
  if (!FSwitches.Silent)
    ShowUninstallError("The undo log\r\n" + FSwitches.LogFile + "\r\nbelongs to the installation in\r\n" +
                       FEngine.LogRootPath() + "\r\nand removes nothing outside that folder: it is a copy, "
                       "or its folder was moved. Nothing has been removed.", ErrorCaption);
  return ueForeignLog;
}

// The outcome in a few plain lines: the code and its meaning, then which
// log, and why it could not be used.
std::string TUninstaller::OutcomeText(int exitCode, bool logRefused) const {
  const std::string& log = FSwitches.LogFile;
  std::string text = "Exit code: " + std::to_string(exitCode) + " (" + UninstallExitMeaning(exitCode) + ")\r\n";
  if (logRefused) return text + "Log: " + FSwitches.OutcomeLogFile + " is a file of the installation: not replaced\r\n";
  switch (exitCode) {
    case ueRefused: text += "Argument: none given\r\n"; break;
    case ueCannotOpen:
      text += log.empty() ? "Argument: no undo log named\r\n" : "Undo log: " + log + " cannot be opened\r\n";
      break;
    case ueInvalidLog: text += "Undo log: " + log + " is empty or not an undo log\r\n"; break;
    case ueForeignLog: text += "Undo log: " + log + " belongs to " + FEngine.LogRootPath() + "\r\n"; break;
    default: text += "Undo log: " + log + "\r\n"; break;
  }
  if (!LeftList.empty()) text += "Left: " + LeftList + "\r\n";
  return text;
}

// The outcome into the file of /LOG=, or when that is a file of the
// installation into the temporary-files folder; there too without /LOG=
// for a quiet removal that refused a log of another folder, which no box
// names.
void TUninstaller::WriteOutcomeLog(int exitCode, bool logRefused) const {
  const std::string& outcomeLog = FSwitches.OutcomeLogFile;
  bool untold = outcomeLog.empty() && FSwitches.Silent && exitCode == ueForeignLog;
  bool toDefault = logRefused || untold;
  try {
    // A quiet removal's default file of an earlier run, which this one
    // does not replace, would tell of a run that is over.
    if (FSwitches.Silent && !toDefault) DeleteOwnStaleFile(DefaultUninstallOutcomePath());
    if (outcomeLog.empty() && !untold) return;
    std::string path = toDefault ? DefaultUninstallOutcomePath() : outcomeLog;
    if (!path.empty()) ReplaceFileContent(path, OutcomeText(exitCode, logRefused));
  } catch (...) {
  }
}

// A /COPYOF= that names no run of this uninstaller (a planted argument):
// nothing is changed.
int TUninstaller::ReportNotThisRunsCopy() const {
  if (!FSwitches.Silent)
    ShowUninstallError("This program was started as a copy of another uninstaller's run, which it is not. "
                       "Nothing has been removed.", ErrorCaption);
  return ueRefused;
}

int TUninstaller::Run() {
  // Asked for, the description shows even with /SILENT; nothing is removed.
  if (FSwitches.ShowParameters) {
    MessageBoxA(nullptr, UninstallParametersText, "Parameters description", MB_OK);
    return ueReplayed;
  }
  // Nobody is there to answer Windows about a drive without its disk.
  if (FSwitches.Silent) SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  const std::string program = RunningProgramFile();
  if (FSwitches.HasFinishOf) return RunFinisher(program, FSwitches.FinishOf) ? ueReplayed : ReportNotThisRunsCopy();
  if (FSwitches.HasCopyOf) {
    if (!IsCopyOfThisRun(program, FSwitches.CopyOf, CopyFolder)) return ReportNotThisRunsCopy();
    FEngine.SetAsideFolder(CopyFolder);
    int exitCode = RunRemoval();
    ScheduleCopyRemoval(CopyFolder);
    return exitCode;
  }
  // Started from the installation's folder, the removal runs from a copy,
  // so that the folder can go with everything in it.
  int copyExitCode = 0;
  if (RunsInsideLogFolder(program, FSwitches.LogFile) && RunFromCopy(program, FSwitches, copyExitCode))
    return copyExitCode;
  return RunRemoval();
}

int TUninstaller::RunRemoval() {
  int32_t result = Open();
  if (result == orAccepted) {
    FEngine.ReadFacts();
    if (!NamesItsProduct(FEngine)) result = orInvalid;
  }
  int exitCode = ueReplayed;
  bool logRefused = result != plNoArgument && OutcomeWouldReplaceOwnFile(result == orAccepted);
  if (logRefused) {
    exitCode = ReportOutcomeFileRefused();
  } else if (result != orAccepted) {
    exitCode = ReportOpenResult(result);
  } else if (!FEngine.InItsOwnFolder()) {
    exitCode = ReportForeignLog();
  } else if (FSwitches.Silent) {
    exitCode = ReplaySilently();
  } else {
    exitCode = RunDialog();
  }
  // The copy of a run leaves the started program's file to the finisher.
  if (!CopyFolder.empty() && !LeaveToFinisher(RunningProgramFile(), FSwitches.CopyOf, FEngine.LeftToFinisher()) &&
      exitCode == ueReplayed)
    exitCode = ueRestart;
  WriteOutcomeLog(exitCode, logRefused);
  return exitCode;
}

int RunUninstaller(HINSTANCE module, const char* commandLine) {
  TUninstaller program(module, ParseCommandLine(commandLine));
  return program.Run();
}

const char* UninstallExitMeaning(int code) {
  switch (code) {
    case ueReplayed: return "removed: the whole undo log was replayed";
    case ueRefused: return "refused: no undo log named, or /LOG= names a file of the installation; nothing changed";
    case ueCannotOpen: return "the undo log cannot be opened";
    case ueInvalidLog: return "the undo log is empty or not an undo log";
    case ueCutShort: return "cut short by a fault of the uninstaller";
    case ueForeignLog: return "refused: the undo log belongs to an installation in another folder; nothing changed";
    case ueIdeRunning: return "an IDE that the undo log names is running: nothing changed";
    case ueNotFinished: return "not finished: something could not be removed; the entry and the log are kept";
    case ueCancelled: return "cancelled: nothing changed";
    case ueRestart: return "removed; a restart of Windows deletes the files that were in use";
    default: return "unknown";
  }
}

std::string DefaultUninstallOutcomePath() {
  std::string temp = FixedFolder(bfTemp);
  return temp.empty() ? std::string() : JoinPath(temp, "zorvane-uninstall.log");
}

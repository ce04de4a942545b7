#include "uninstall/UUninstall.h"

#include <vector>

#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "ide/UConst.h"
#include "ide/URunningIde.h"
#include "uninstall/UUninstallIds.h"
#include "uninstall/UUninstallProgress.h"
#include "undo/USystemFolders.h"

std::unique_ptr<TDeinstall> Deinstall;
std::string LogFileName;
// The dialog's part of the replay, from WM_INITDIALOG on.
static std::unique_ptr<TDialogProgress> DialogProgress;
HWND UninstallWnd = nullptr;
bool SilentReplay = false;
std::string OutcomeLogFile;
// Set when the dialog's replay was left by a fault of its own.
static bool DialogReplayCutShort = false;
// The dialog's Start replayed the log (its code then follows the outcome).
static bool DialogReplayed = false;

namespace {

// The texts as the uninstaller has always shown them, spelling included.
constexpr char ErrorCaption[] = "Unistall error";
constexpr char FatalCaption[] = "Fatal Error";
constexpr char NoLogText[] = "No file with uninstall info.";
constexpr char NoDialogText[] = "Could not create Uninstall dialog";
constexpr char ClickStartText[] =
    "Click Start button to perform the uninstall. Click Cancel to exit the uninstall.";

// At least two characters, the first of them '-', '/' or '\'. A network
// path (\\server\...) is therefore a switch too, never the log path.
bool IsSwitch(const std::string& argument) {
  return argument.size() >= 2 && (argument[0] == '-' || argument[0] == '/' || argument[0] == '\\');
}

bool IsKeepSwitch(const std::string& argument) {
  return argument.size() == 2 && (argument[1] == 'P' || argument[1] == 'p');
}

bool IsSilentSwitch(const std::string& argument) { return LowerCase(argument.substr(1)) == "silent"; }

// /LOG=<file>, the name in any letter case; the file in file.
bool IsLogSwitch(const std::string& argument, std::string& file) {
  if (LowerCase(argument.substr(1, 4)) != "log=") return false;
  file = argument.substr(5);
  return true;
}

// Every message of the uninstaller: no owner, OK, the error icon.
void ShowUninstallError(const std::string& text, const char* caption) {
  MessageBoxA(nullptr, text.c_str(), caption, MB_OK | MB_ICONERROR);
}

}  // namespace

int32_t ParseCommandLine(const char* commandLine) {
  std::vector<std::string> arguments = CommandLineArguments(commandLine);
  LogFileName.clear();
  OutcomeLogFile.clear();
  SilentReplay = false;
  if (arguments.empty()) return plNoArgument;
  for (const std::string& argument : arguments) {
    std::string file;
    if (IsSwitch(argument) && IsSilentSwitch(argument)) SilentReplay = true;
    else if (IsSwitch(argument) && IsLogSwitch(argument, file)) OutcomeLogFile = file;
    else if (IsSwitch(argument)) Deinstall->SetKeepMarked(IsKeepSwitch(argument));
    else LogFileName = argument;
  }
  // Nobody is there to answer Windows about a drive without its disk.
  if (SilentReplay) SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  return Deinstall->Open(LogFileName);
}

void InitUninstallDialog(HWND dialog) {
  UninstallWnd = dialog;
  DialogProgress = std::make_unique<TDialogProgress>(dialog);
  Deinstall->SetProgress(DialogProgress.get());
  auto module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE));
  SetClassLongPtrA(dialog, GCLP_HICON, reinterpret_cast<LONG_PTR>(LoadIconA(module, UNINSTALL_ICON_NAME)));

  TDeinstall& engine = *Deinstall;
  // The edition label begins with a small letter in the log; here it
  // starts the name.
  engine.SetFullName(EditionOfProduct(CapitaliseFirst(engine.LogEdition()), engine.LogTitle(), engine.LogVersion()));
  const std::string introText = "Uninstall will remove the \"" + engine.FullName() + "\" from you computer.\r\n\r\n";
  std::string caption = "Uninstall for " + engine.LogTitle() + " v" + engine.LogVersion();
  SendMessageA(dialog, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(caption.c_str()));
  std::string text = introText + ClickStartText;
  SetDlgItemTextA(dialog, IDC_UNINSTALL_TEXT, text.c_str());
  ShowWindow(GetDlgItem(dialog, IDC_UNINSTALL_TEXT), SW_SHOW);
}

std::vector<int32_t> RunningLoggedIdes() {
  return RunningIdes(DetectProducts(), Deinstall->LoggedProducts());
}

namespace {

// The replay disables Start and Cancel and pumps no messages until it is
// over; then the dialog ends at once, without a closing message, unless the
// replay left something: then it says what, and Close ends it. A replay left
// by an exception is over as well: nothing is left to do but leave.
void StartUninstall(HWND dialog, WPARAM wParam) {
  // An IDE that runs would write the removed package back into its list when
  // it closes: it is closed first, or nothing is removed.
  const TMachine machine = LookUpMachine();
  // Cancel keeps the dialog, with nothing changed.
  auto retry = [dialog](const std::string& text) {
    return MessageBoxA(dialog, text.c_str(), RunningIdesCaption, MB_RETRYCANCEL | MB_ICONEXCLAMATION) == IDRETRY;
  };
  if (!WaitWhileIdesRun(machine.Ides, Deinstall->LoggedProducts(), true, retry)) return;
  try {
    Deinstall->Run(machine);
    DialogReplayed = true;
    const TRemovalOutcome& outcome = Deinstall->Outcome();
    if (!outcome.Empty()) {
      std::string text = ReplayEndText(outcome, Deinstall->WriteLeftList());
      SetDlgItemTextA(dialog, IDC_UNINSTALL_TEXT, text.c_str());
      SetDlgItemTextA(dialog, IDC_UNINSTALL_CANCEL, "&Close");
      SetFocus(GetDlgItem(dialog, IDC_UNINSTALL_CANCEL));
      return;
    }
  } catch (...) {
    DialogReplayCutShort = true;
  }
  EndDialog(dialog, static_cast<INT_PTR>(wParam));
}

INT_PTR OnCommand(HWND dialog, WPARAM wParam) {
  switch (LOWORD(wParam)) {
    case IDC_UNINSTALL_CANCEL:  // also Esc and the close box: nothing has changed
      EndDialog(dialog, static_cast<INT_PTR>(wParam));
      return TRUE;
    case IDC_UNINSTALL_START:  // also Enter: Start is the default button
      StartUninstall(dialog, wParam);
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR DispatchUninstallMessage(HWND dialog, UINT msg, WPARAM wParam) {
  switch (msg) {
    case WM_INITDIALOG:
      InitUninstallDialog(dialog);
      return TRUE;  // the dialog manager gives the focus to Start
    case WM_COMMAND:
      return OnCommand(dialog, wParam);
    default:
      return FALSE;
  }
}

}  // namespace

INT_PTR CALLBACK UninstallDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  try {
    return DispatchUninstallMessage(dialog, msg, wParam);
  } catch (...) {
    return FALSE;  // nothing may unwind into the dialog manager
  }
}

namespace {

// A log without the product's title and version, which the dialog shows,
// was not written by a setup program: it is no more usable than one with a
// wrong magic.
bool NamesItsProduct(const TDeinstall& engine) {
  return !engine.LogTitle().empty() && !engine.LogVersion().empty();
}

// The box for a log that cannot be used, or with /SILENT its exit code
// alone.
int ReportOpenResult(int32_t result) {
  switch (result) {
    case plNoArgument:
      if (!SilentReplay) ShowUninstallError(NoLogText, ErrorCaption);
      return ueRefused;
    case orCannotOpen:
      if (!SilentReplay) ShowUninstallError("Could not open " + LogFileName + " file.", ErrorCaption);
      return ueCannotOpen;
    default:  // orEmpty, orInvalid
      if (!SilentReplay) ShowUninstallError("Invalid " + LogFileName + " file.", ErrorCaption);
      return ueInvalidLog;
  }
}

// The replay with no dialog attached: nothing shown, no pause per record.
// What it left is listed beside the log.
int ReplaySilently() {
  if (!RunningLoggedIdes().empty()) return ueIdeRunning;
  try {
    Deinstall->Run(LookUpMachine());
    Deinstall->WriteLeftList();
  } catch (...) {
    return ueCutShort;
  }
  return ReplayExitCode(Deinstall->Outcome());
}

// The dialog, and the code of how it ended: Start replayed the log, Cancel
// (Esc, the close box) changed nothing.
int RunDialog(HINSTANCE module) {
  InitCommonControlsFromSystem();  // the progress bar's window class
  DialogReplayCutShort = false;
  DialogReplayed = false;
  INT_PTR ended = DialogBoxParamA(module, MAKEINTRESOURCEA(IDD_UNINSTALL), nullptr, UninstallDialogProc, 0);
  if (ended == -1) {
    ShowUninstallError(NoDialogText, FatalCaption);
    return ueCutShort;
  }
  if (DialogReplayCutShort) return ueCutShort;
  // A replay that left something ends with Close, after the replay.
  if (DialogReplayed) return ReplayExitCode(Deinstall->Outcome());
  return LOWORD(ended) == IDC_UNINSTALL_START ? ueReplayed : ueCancelled;
}

// This program's own file.
std::string RunningProgramFile() {
  char buf[2 * MAX_PATH] = "";
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

// Whether /LOG= names a file of the installation (the log, whatever it
// names, the uninstaller), which the outcome must not replace: another
// spelling, a short name or a link as well. opened: the log was accepted.
bool OutcomeWouldReplaceOwnFile(bool opened) {
  if (OutcomeLogFile.empty()) return false;
  std::vector<std::string> own = {LogFileName, RunningProgramFile()};
  if (opened) {
    for (const std::string& file : Deinstall->InstallationFiles(LookUpMachine())) own.push_back(file);
  }
  return IsOneOfPlaces(OutcomeLogFile, own);
}

// The box for a refused /LOG=, or with /SILENT its code alone.
int ReportOutcomeFileRefused() {
  if (!SilentReplay)
    ShowUninstallError("The outcome file\r\n" + OutcomeLogFile + "\r\nthat /LOG= names is a file of the "
                       "installation, which it would replace. Nothing has been removed.", ErrorCaption);
  return ueRefused;
}

// The box for a log that lies outside the folder it records.
int ReportForeignLog() {
  if (!SilentReplay)
    ShowUninstallError("The undo log\r\n" + LogFileName + "\r\nbelongs to the installation in\r\n" +
                       Deinstall->LogRootPath() + "\r\nand removes nothing outside that folder: it is a copy, "
                       "or its folder was moved. Nothing has been removed.", ErrorCaption);
  return ueForeignLog;
}

// The outcome in a few plain lines: the code and its meaning, then which
// log, and why it could not be used.
std::string OutcomeText(int exitCode, bool logRefused, const std::string& belongsTo) {
  std::string text = "Exit code: " + std::to_string(exitCode) + " (" + UninstallExitMeaning(exitCode) + ")\r\n";
  if (logRefused) return text + "Log: " + OutcomeLogFile + " is a file of the installation: not replaced\r\n";
  switch (exitCode) {
    case ueRefused: text += "Argument: none given\r\n"; break;
    case ueCannotOpen:
      text += LogFileName.empty() ? "Argument: no undo log named\r\n" : "Undo log: " + LogFileName + " cannot be opened\r\n";
      break;
    case ueInvalidLog: text += "Undo log: " + LogFileName + " is empty or not an undo log\r\n"; break;
    case ueForeignLog: text += "Undo log: " + LogFileName + " belongs to " + belongsTo + "\r\n"; break;
    default: text += "Undo log: " + LogFileName + "\r\n"; break;
  }
  return text;
}

// The outcome into the file of /LOG=, or when that is a file of the
// installation into the temporary-files folder; there too without /LOG=
// for a quiet removal that refused a log of another folder, which no box
// names.
void WriteOutcomeLog(int exitCode, bool logRefused, const std::string& belongsTo) {
  bool untold = OutcomeLogFile.empty() && SilentReplay && exitCode == ueForeignLog;
  if (OutcomeLogFile.empty() && !untold) return;
  try {
    std::string path = logRefused || untold ? DefaultUninstallOutcomePath() : OutcomeLogFile;
    if (!path.empty()) ReplaceFileContent(path, OutcomeText(exitCode, logRefused, belongsTo));
  } catch (...) {
  }
}

}  // namespace

int ReplayExitCode(const TRemovalOutcome& outcome) {
  if (outcome.Incomplete()) return ueNotFinished;
  return outcome.RestartNeeded() ? ueRestart : ueReplayed;
}

std::string ReplayEndText(const TRemovalOutcome& outcome, const std::string& listFile) {
  std::string text;
  if (outcome.Incomplete())
    text = "Uninstall could not remove everything. Close the programs that use these files and run the "
           "uninstall again to finish it.";
  else if (outcome.RestartNeeded())
    text = "Uninstall has finished. Restart Windows to remove the files that are in use.";
  else
    text = "Uninstall has finished. It has left what Setup did not install.";
  text += "\r\n\r\n" + LeftSummary(outcome, 3);
  if (!listFile.empty()) text += "The whole list is in " + listFile + ".";
  return text;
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

int RunUninstaller(HINSTANCE module, const char* commandLine) {
  Deinstall = std::make_unique<TDeinstall>();
  int32_t result = ParseCommandLine(commandLine);
  if (result == orAccepted) {
    Deinstall->ReadFacts();
    if (!NamesItsProduct(*Deinstall)) result = orInvalid;
  }
  int exitCode = ueReplayed;
  bool logRefused = result != plNoArgument && OutcomeWouldReplaceOwnFile(result == orAccepted);
  std::string belongsTo = Deinstall->LogRootPath();
  if (logRefused) {
    exitCode = ReportOutcomeFileRefused();
  } else if (result != orAccepted) {
    exitCode = ReportOpenResult(result);
  } else if (!Deinstall->InItsOwnFolder()) {
    exitCode = ReportForeignLog();
  } else if (SilentReplay) {
    exitCode = ReplaySilently();
  } else {
    exitCode = RunDialog(module);
  }
  Deinstall.reset();
  DialogProgress.reset();
  WriteOutcomeLog(exitCode, logRefused, belongsTo);
  return exitCode;
}

std::string DefaultUninstallOutcomePath() {
  std::string temp = FixedFolder(bfTemp);
  return temp.empty() ? std::string() : JoinPath(temp, "zorvane-uninstall.log");
}

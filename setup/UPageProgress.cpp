// The progress page: runs the whole install script once it is shown, shows
// its progress and its errors, and moves on to the finish page.
#include <windows.h>

#include <commctrl.h>

#include "common/UUtils.h"
#include "ide/UConst.h"
#include "script/UScript.h"
#include "script/UScriptRun.h"
#include "setup/UControlIds.h"
#include "setup/UInstallFlow.h"
#include "setup/UPage.h"
#include "setup/UPageControls.h"

namespace {

// The input messages that may reach the dialog between two items: a key
// first, else a mouse message (WM_KEYFIRST .. WM_KEYLAST of the old
// headers, WM_MOUSEFIRST .. WM_MOUSEWHEEL).
constexpr UINT KeyboardFirst = 0x100, KeyboardLast = 0x108;
constexpr UINT MouseFirst = 0x200, MouseLast = 0x20A;

// All error texts of a run share one buffer of this size.
constexpr std::size_t ErrorTextSize = 264;

std::string ProgressText() {
  return "Performing install of the " + EditionOfProduct() + " on you computer.\r\n\r\nPlease wait...";
}

// Takes at most one waiting key or mouse message of the thread and handles
// it, so that Cancel and the link label answer during the run. Window
// messages sent from elsewhere are answered by PeekMessage itself.
void DispatchOneInputMessage() {
  MSG msg;
  if (PeekMessageA(&msg, nullptr, KeyboardFirst, KeyboardLast, PM_REMOVE) ||
      PeekMessageA(&msg, nullptr, MouseFirst, MouseLast, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// "Error in ScriptItem=..." with the runner's message after a line break.
// The head always fits the buffer; a message too long for the rest is cut
// at the buffer's end. Formatted by the system's wsprintfA, which writes at
// most 1024 characters, into a buffer of that size first. Why the item
// failed follows in lines of its own (a failed build's last output lines,
// few and cut to a box's width, and the build log named for the rest), so
// that the box stays readable on a small screen.
void ShowItemError(HWND dialog, TScript& runner, int32_t code, char (&text)[ErrorTextSize]) {
  char whole[1025];
  wsprintfA(whole, "%s with text\r\n%s", ItemErrorHead(runner, code).c_str(), runner.Message.c_str());
  lstrcpynA(text, whole, sizeof text);
  std::string shown = text;
  // install.log keeps the same lines after the item's own.
  for (const std::string& line : ItemFailureLines(runner)) {
    shown += "\r\n" + line;
    runner.LogLine(line);
  }
  MessageBoxA(dialog, shown.c_str(), "Error", MB_OK);
}

// Without its undo log an installation could never be removed again.
std::string NoUndoLogText(const std::string& log, DWORD error) {
  return "Setup cannot create its undo log\r\n" + log + "\r\n\r\n" + SystemMessage(error) +
         "\r\n\r\nWithout it the installation could not be removed again, so nothing has been installed. "
         "Please choose another destination folder.";
}

constexpr char PreviousNotRemovedText[] =
    "Setup could not remove everything of the previous installation: some of its files are in use.\r\n\r\n"
    "Nothing has been installed. Please close the programs that use them (a running Delphi or C++Builder) "
    "and start the installation again.";

// The run as the page shows it: the bar, the status line, one error box per
// failing item, one input message taken between items.
class TPageReport : public TScriptReport {
public:
  explicit TPageReport(HWND dialog) : Dialog(dialog), Bar(GetDlgItem(dialog, IDC_PROGRESS_BAR)) {}

  void NoUndoLog(TScript& runner, DWORD error) override {
    std::string text = runner.PreviousNotRemoved() ? PreviousNotRemovedText : NoUndoLogText(runner.UndoLogFile(), error);
    MessageBoxA(Dialog, text.c_str(), "Error", MB_OK);
  }
  void Begin(int32_t count) override {
    SendMessageA(Bar, PBM_SETRANGE, 0, MAKELPARAM(0, count - 1));
    SendMessageA(Bar, PBM_SETPOS, 0, 0);
  }
  // The template's "Copying" gives way to an empty line.
  void Step(const std::string& caption) override { SetControlText(Dialog, IDC_STATUS_TEXT, caption); }
  void ItemFailed(TScript& runner, int32_t code) override { ShowItemError(Dialog, runner, code, ErrorText); }
  void Advanced(int32_t step) override {
    SendMessageA(Bar, PBM_DELTAPOS, step, 0);
    DispatchOneInputMessage();
  }

private:
  HWND Dialog;
  HWND Bar;
  char ErrorText[ErrorTextSize];
};

}  // namespace

int TPageProgress::Enter() {
  ShowControls(Dialog, {IDC_PROGRESS_FRAME, IDC_PROGRESS_BAR, IDC_STATUS_TEXT}, true);
  EnableWindow(GetDlgItem(Dialog, IDC_NEXT), FALSE);
  EnableWindow(GetDlgItem(Dialog, IDC_BACK), FALSE);
  UpdateWindow(Dialog);
  SetPageText(Dialog, ProgressText());
  // The run navigates when it ends: it starts after this navigation, not
  // inside it. A message that cannot be posted (a full queue) is not waited
  // for.
  RunPending = true;
  if (!PostMessageA(Dialog, WmPageShown, 0, 0)) Shown();
  return 1;
}

void TPageProgress::Shown() {
  if (!RunPending) return;
  RunPending = false;
  RunScript();
}

void TPageProgress::RunScript() {
  Running = true;
  TPageReport report(Dialog);
  if (Flow().Run(report) != 0) {
    // Nothing has been changed: back to the ready page, from where the user
    // can choose another folder.
    Running = false;
    Wizard->Navigate(-1);
    return;
  }
  // On to the finish page, which writes the product record. Next is
  // disabled now; a click on it arrives under Wine but not under Windows, so
  // the frame is asked directly.
  Wizard->Navigate(+1);
  Leave();  // hides the status line again, which the finish page showed
  Flow().EndRun();  // closes both logs
  Running = false;
}

void TPageProgress::Leave() {
  RunPending = false;
  ShowControls(Dialog, {IDC_PROGRESS_FRAME, IDC_PROGRESS_BAR, IDC_STATUS_TEXT}, false);
}

bool TPageProgress::QueryCancel() { return false; }

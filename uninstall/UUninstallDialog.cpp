#include "uninstall/UUninstallDialog.h"

#include <vector>

#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "ide/UConst.h"
#include "ide/URunContext.h"
#include "ide/URunningIde.h"
#include "uninstall/UUninstallIds.h"
#include "uninstall/UUninstallProgress.h"

namespace {

constexpr char ClickStartText[] =
    "Click Start button to perform the uninstall. Click Cancel to exit the uninstall.";

}  // namespace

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

TUninstallDialog::TUninstallDialog(TDeinstall& engine) : Engine(engine) {}

TUninstallDialog::~TUninstallDialog() {
  if (Progress) Engine.SetProgress(nullptr);
}

INT_PTR TUninstallDialog::Run(HINSTANCE module) {
  return DialogBoxParamA(module, MAKEINTRESOURCEA(IDD_UNINSTALL), nullptr, DialogProc,
                         reinterpret_cast<LPARAM>(this));
}

void TUninstallDialog::Init(HWND dialog) {
  Wnd = dialog;
  Progress = std::make_unique<TDialogProgress>(dialog);
  Engine.SetProgress(Progress.get());
  auto module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE));
  SetClassLongPtrA(dialog, GCLP_HICON, reinterpret_cast<LONG_PTR>(LoadIconA(module, UNINSTALL_ICON_NAME)));

  // The edition label begins with a small letter in the log; here it
  // starts the name.
  Engine.SetFullName(EditionOfProduct(CapitaliseFirst(Engine.LogEdition()), Engine.LogTitle(), Engine.LogVersion()));
  const std::string introText = "Uninstall will remove the \"" + Engine.FullName() + "\" from you computer.\r\n\r\n";
  std::string caption = "Uninstall for " + Engine.LogTitle() + " v" + Engine.LogVersion();
  SendMessageA(dialog, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(caption.c_str()));
  std::string text = introText + ClickStartText;
  SetDlgItemTextA(dialog, IDC_UNINSTALL_TEXT, text.c_str());
  ShowWindow(GetDlgItem(dialog, IDC_UNINSTALL_TEXT), SW_SHOW);
}

// The replay disables Start and Cancel and pumps no messages until it is
// over; then the dialog ends at once, without a closing message, unless the
// replay left something: then it says what, and Close ends it. A replay left
// by an exception is over as well: nothing is left to do but leave.
void TUninstallDialog::Start(WPARAM wParam) {
  // An IDE that runs would write the removed package back into its list when
  // it closes: it is closed first, or nothing is removed.
  const TMachine machine = LookUpMachine();
  // Cancel keeps the dialog, with nothing changed.
  auto retry = [this](const std::string& text) {
    return MessageBoxA(Wnd, text.c_str(), RunningIdesCaption, MB_RETRYCANCEL | MB_ICONEXCLAMATION) == IDRETRY;
  };
  if (!WaitWhileIdesRun(machine.Ides, Engine.LoggedProducts(), true, retry)) return;
  try {
    Engine.Run(machine);
    FReplayed = true;
    const TRemovalOutcome& outcome = Engine.Outcome();
    if (!outcome.Empty()) {
      std::string text = ReplayEndText(outcome, Engine.WriteLeftList());
      SetDlgItemTextA(Wnd, IDC_UNINSTALL_TEXT, text.c_str());
      SetDlgItemTextA(Wnd, IDC_UNINSTALL_CANCEL, "&Close");
      SetFocus(GetDlgItem(Wnd, IDC_UNINSTALL_CANCEL));
      return;
    }
  } catch (...) {
    FCutShort = true;
  }
  EndDialog(Wnd, static_cast<INT_PTR>(wParam));
}

INT_PTR TUninstallDialog::OnCommand(WPARAM wParam) {
  switch (LOWORD(wParam)) {
    case IDC_UNINSTALL_CANCEL:  // also Esc and the close box: nothing has changed
      EndDialog(Wnd, static_cast<INT_PTR>(wParam));
      return TRUE;
    case IDC_UNINSTALL_START:  // also Enter: Start is the default button
      Start(wParam);
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR TUninstallDialog::Dispatch(UINT msg, WPARAM wParam) {
  switch (msg) {
    case WM_COMMAND:
      return OnCommand(wParam);
    case WM_NCDESTROY:
      // The handle outlives its window only as a number.
      SetWindowLongPtrA(Wnd, GWLP_USERDATA, 0);
      Wnd = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK TUninstallDialog::DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  try {
    if (msg == WM_INITDIALOG) {
      SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
      if (auto* self = reinterpret_cast<TUninstallDialog*>(lParam)) self->Init(dialog);
      return TRUE;  // the dialog manager gives the focus to Start
    }
    auto* self = reinterpret_cast<TUninstallDialog*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    return self ? self->Dispatch(msg, wParam) : FALSE;
  } catch (...) {
    return FALSE;  // nothing may unwind into the dialog manager
  }
}

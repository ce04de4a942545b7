// The welcome, ready and finish pages. The selection and folder pages are in
// UPageSelect.cpp, the progress page in UPageProgress.cpp.
#include "setup/UPage.h"

#include "ide/UBorland.h"
#include "ide/UConst.h"
#include "ide/URunningIde.h"
#include "script/UScript.h"
#include "setup/UControlIds.h"
#include "setup/UPageControls.h"

TChoice WizardChoice;

namespace {

std::string WelcomeText() {
  return std::string("Welcome to the ") + ProductTitle + " Setup program. This program will install " +
         EditionOfProduct() + " on you computer.\r\n\r\n" + ProductDescription +
         "It is strongly recommended that you exit all version of Delphi and CBuilder "
         "before running this Setup program.\r\n\r\n"
         "Click Next to continue with the Setup program.";
}

std::string ReadyText() {
  return "You are now ready to install " + EditionOfProduct() +
         " on you computer.\r\n\r\n"
         "Press the Start button to begin the installation or the Back button to reenter the installation "
         "information.";
}

std::string FinishText(bool restartNeeded) {
  const std::string restart =
      restartNeeded ? "Please restart the computer to finish the installation: a file in use is replaced "
                      "when Windows starts.\r\n\r\n"
                    : "";
  return "Setup has finished installing " + EditionOfProduct() + " on you computer.\r\n\r\n" + restart +
         "Click Finish to exit Setup.";
}

// Whether the run of the progress page left a file for the next restart.
bool RunNeedsRestart() {
  const TPageProgress* progress = ProgressPage();
  return progress && progress->RestartNeeded;
}

}  // namespace

// ---- Welcome ----------------------------------------------------------------

int TPageWelcome::Enter() {
  SetTextHeight(Dialog, 1);
  SetPageText(Dialog, WelcomeText());
  ShowControls(Dialog, {IDC_PAGE_TEXT}, true);
  SetFocus(GetDlgItem(Dialog, IDC_NEXT));
  return 1;
}

void TPageWelcome::Leave() {}

// ---- Ready ------------------------------------------------------------------

int TPageReadyForInstall::Enter() {
  SetTextHeight(Dialog, 2);
  SetPageText(Dialog, ReadyText());
  ShowControls(Dialog, {IDC_PAGE_TEXT}, true);
  SetControlText(Dialog, IDC_NEXT, "Start");
  SetFocus(GetDlgItem(Dialog, IDC_NEXT));
  return 1;
}

void TPageReadyForInstall::Leave() { SetControlText(Dialog, IDC_NEXT, "&Next >"); }

bool TPageReadyForInstall::CanLeave(int delta) {
  if (delta <= 0) return true;
  // Cancel keeps the ready page, with nothing changed.
  return WaitWhileIdesRun(DetectProducts(), IdesOfInstallation(WizardChoice.SelectedProducts), false,
                          [this](const std::string& text) {
    return MessageBoxA(Dialog, text.c_str(), RunningIdesCaption, MB_RETRYCANCEL | MB_ICONEXCLAMATION) == IDRETRY;
  });
}

// ---- Finish -----------------------------------------------------------------

int TPageFinish::Enter() {
  ShowControls(Dialog, {IDC_BACK, IDC_NEXT}, false);
  ShowControls(Dialog, {IDC_STATUS_TEXT}, true);
  // Cancel, now Finish, is the only way on: Enter presses it too.
  HWND finish = GetDlgItem(Dialog, IDCANCEL);
  SetFocus(finish);
  SendMessageA(finish, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  bool restart = RunNeedsRestart();
  if (restart) SetTextHeight(Dialog, 1);  // a paragraph more: the whole height, as on the welcome page
  SetPageText(Dialog, FinishText(restart));
  SetControlText(Dialog, IDCANCEL, "Finish");
  WizardOutcome.Finished = true;
  WizardOutcome.RecordWritten = RecordAllowed && WriteProductRecord(WizardChoice);
  return WizardOutcome.RecordWritten ? 1 : 0;
}

void TPageFinish::Leave() {}

// Driving the setup wizard of another process the way a user does: button
// clicks posted only to visible, enabled buttons, mouse presses at a list
// item's rectangle, characters typed into the folder field; and reading back
// what the wizard shows. Used by the tests that run pkgsetup.exe and by the
// demo's driver program.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "UVersion.h"
#include "tests/support/ZWindowIds.h"

namespace ztest {

// The title of the wizard window. The version is the build's.
inline constexpr char WizardTitle[] = "Installation Wizard for Zorvane component v" ZORV_VERSION_TEXT;

// The text of each page, as the user reads it.
namespace pagetext {
inline constexpr char Welcome[] =
    "Welcome to the Zorvane component Setup program. This program will install standard edition of Zorvane "
    "component v" ZORV_VERSION_TEXT " on you computer.\r\n\r\n"
    "The Zorvane component allowing to determine idle of user.\r\n\r\n"
    "It is strongly recommended that you exit all version of Delphi and CBuilder before running this Setup "
    "program.\r\n\r\nClick Next to continue with the Setup program.";
inline constexpr char Select[] = "Which versions of Delphi and/or CBuilder will you be installing Zorvane component to ?";
inline constexpr char SelectAgain[] =
    "The previous version of Zorvane component was found. Click to \"Next\" button for update it.";
inline constexpr char Folder[] =
    "Setup will install Zorvane component into following folder, click Browse, and select another folder.\r\n\r\n"
    "You can choose not to install Zorvane component by clicking Cancel to exit Setup.";
inline constexpr char Ready[] =
    "You are now ready to install standard edition of Zorvane component v" ZORV_VERSION_TEXT " on you computer.\r\n\r\n"
    "Press the Start button to begin the installation or the Back button to reenter the installation information.";
inline constexpr char Progress[] =
    "Performing install of the standard edition of Zorvane component v" ZORV_VERSION_TEXT " on you computer.\r\n\r\n"
    "Please wait...";
inline constexpr char Finish[] =
    "Setup has finished installing standard edition of Zorvane component v" ZORV_VERSION_TEXT
    " on you computer.\r\n\r\nClick Finish to exit Setup.";
}  // namespace pagetext

// What a run of the install script showed, from the Start click to the
// finish page.
struct TWizardRun {
  bool Finished = false;            // the finish page was reached in time
  std::vector<std::string> Errors;  // the text of every "Error" box, in order
  std::vector<HWND> ErrorOwners;    // and its owner window
  bool ErrorsFit = true;            // every one of them fitted a 1024x768 screen
  std::vector<int> Positions;       // the progress bar's positions seen, in order
  bool BarShown = false;            // the bar was seen on the progress page
  bool ProgressTextSeen = false;    // the progress page's text was seen
  std::vector<std::string> Steps;   // the status line's texts seen, each once
};

// What the selection and folder pages proposed to a user who took it.
struct TWizardProposal {
  int Items = -1;      // the check marks of the selection page (CheckedMask)
  std::string Folder;  // the folder field before anything was typed
};

class TWizardDriver {
public:
  // Waits for the visible wizard window of the process.
  bool Attach(DWORD processId, DWORD timeoutMs = 20000);
  HWND Wnd() const { return Dialog; }
  HWND Item(int id) const { return GetDlgItem(Dialog, id); }
  DWORD ProcessId() const { return Process; }

  std::string Text(int id) const;
  std::string PageText() const;
  bool Visible(int id) const;
  bool Enabled(int id) const;
  // The id of the control that has the keyboard focus in the wizard's
  // thread; 0 when none of the dialog's controls has it.
  int FocusId() const;
  // Whether a button has the default-button look.
  bool IsDefaultButton(int id) const;
  // The height of the page text and the client height of the side picture.
  int PageTextHeight() const;
  int PictureHeight() const;

  // Clicks a button as a user can: only a visible, enabled one (Wine would
  // deliver the click of any other too). False when nothing was clicked.
  bool Click(int id) const;
  // Waits until the page text reads text.
  bool WaitPageText(const std::string& text, DWORD timeoutMs = 15000) const;
  // Waits until pred holds, pumping this thread's messages.
  static bool WaitFor(const std::function<bool()>& pred, DWORD timeoutMs = 15000);

  // The check list of the selection page.
  int ItemCount() const;
  std::string ItemText(int index) const;
  bool ItemChecked(int index) const;
  bool ItemEnabled(int index) const;
  int CheckedMask() const;  // bit i for every checked list position i
  // A press and release of the left button in the middle of the item.
  bool ClickItem(int index) const;
  // Clicks an enabled item and waits until its check mark has flipped.
  bool ToggleItem(int index) const;

  // Empties an edit control and types text into it, character by
  // character, then waits until it holds the text.
  bool Type(int id, const std::string& text) const;

  // The progress bar; -1 when it does not answer.
  int ProgressPos() const;
  int ProgressLow() const;
  int ProgressHigh() const;

  // A message box of the process with this caption, or null.
  HWND FindBox(const std::string& caption) const;
  // Waits for such a box; its text, answered with button.
  bool AnswerBox(const std::string& caption, int button, std::string* text = nullptr,
                 DWORD timeoutMs = 15000, HWND* owner = nullptr) const;

  // From the welcome page to Start as a user goes: every proposal taken, the
  // folder typed unless empty, Start clicked; what the pages proposed goes
  // to proposal when given. Empty when all went so, else the step that did
  // not.
  std::string StartInstallation(const std::string& folder = std::string(),
                                TWizardProposal* proposal = nullptr) const;

  // After Start: answers every "Error" box with OK, recording its text, and
  // watches the progress page until the finish page's text shows.
  // onPosition is called with every new bar position.
  TWizardRun RunToFinish(DWORD timeoutMs,
                         const std::function<void(int)>& onPosition = nullptr) const;

private:
  DWORD Process = 0;
  DWORD Thread = 0;
  HWND Dialog = nullptr;

  LRESULT Ask(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT failed = -1) const;
};

// A visible top-level window of any process with this title (and class,
// unless null); null when there is none.
HWND FindTopWindow(const std::string& title, const char* className = nullptr);

}  // namespace ztest

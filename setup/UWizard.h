// The wizard frame: one modal dialog whose controls the six pages share, the
// page table and its navigation, Cancel, the window title and icon, and the
// maker's link label.
#pragma once

#include <windows.h>

#include <array>
#include <memory>

// What a page's Enter answers to redirect the navigation; any other value
// ends it.
enum TNavigation : int {
  navBack = 9,      // move one more page back
  navRepeat = 10,   // enter the same page again (without leaving it)
  navForward = 11,  // move one more page forward
};

// A wizard page. It has no window of its own: it shows, fills, reads and
// hides controls of the wizard dialog through Dialog.
class TPage {
public:
  virtual ~TPage() = default;
  // The page becomes current; returns a navigation result.
  virtual int Enter() = 0;
  // The page stops being current: hide what it showed, keep what was entered.
  virtual void Leave() = 0;
  // A WM_COMMAND that the frame does not handle; the result becomes the
  // dialog procedure's. The default does nothing.
  virtual INT_PTR HandleCommand(UINT msg, WPARAM wParam, LPARAM lParam);
  // Asked before Next or Back (delta +1 or -1) leaves the page: a page that
  // answers false has told the user why and stays current. The default lets
  // every move go.
  virtual bool CanLeave(int delta);

  HWND Dialog = nullptr;  // set by the frame just before each Enter
};

constexpr int PageCount = 6;
// The page table, 1-based: Pages[1] .. Pages[6]; Pages[0] stays empty. The
// entry fills it (FillPages, UPage.h) and empties it; the frame only uses
// it.
extern std::array<std::unique_ptr<TPage>, PageCount + 1> Pages;
// The six pages of the page table in their order, and their end.
void CreatePages();
void DestroyPages();
extern int PageIndex;  // the current page, 1..6

extern HWND DialogWnd;       // the wizard dialog, from WM_INITDIALOG on
extern HWND LinkLabelWnd;    // the maker's link label; null if it failed
extern HFONT LinkLabelFont;  // its font, kept for the life of the process

// One navigation may enter pages at most this many times: a page that keeps
// redirecting (navRepeat on every entry, or two pages sending each other
// back and forth) then stays current instead of hanging the dialog.
constexpr int MaxPageEntries = 32;

// The window class "TZ_ILABEL": the system "Static" class with the hand
// cursor. Registered once before the dialog opens; failure goes unreported.
void RegisterLinkLabelClass();

INT_PTR CALLBACK WizardDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// WM_INITDIALOG: icon, title, link label, then page 1.
void InitWizardDialog(HWND dialog);

// Leaves the current page (unless delta is 0), moves by delta and enters the
// new page, following its redirects. A move that would leave pages 1..6, or
// that the current page refuses (CanLeave), stops on the current page and
// answers 0.
int Navigate(int delta);

// The current page; null when PageIndex names none.
TPage* CurrentPage();

// What the wizard came to, for its exit code: filled in by the progress and
// finish pages, kept after the pages are gone.
struct TWizardOutcome {
  bool Running = false;       // the install script runs (still true: it was cut short)
  bool NoUndoLog = false;     // a run found no undo log (a previous installation went first)
  int Failures = 0;           // items of the run that failed
  bool Finished = false;      // the finish page was reached
  bool RecordWritten = false; // and wrote the product record
  bool PreviousNotRemoved = false;  // the previous installation's removal could not finish
  bool RestartNeeded = false;       // a file in use is replaced or deleted at the next restart
};
extern TWizardOutcome WizardOutcome;

// The exit code of the wizard, as the unattended installation would give it
// for the same outcome (USilentSetup.h): installed, items failed, no undo
// log, cut short, or cancelled before the installation started; dialogResult
// is RunWizard's.
int WizardExitCode(INT_PTR dialogResult);

// The wizard of a run without switches: common controls, label class, the
// six pages, the modal dialog from the template of module, an error box if
// it cannot be created, and the pages freed again. Returns the dialog's
// result (IDOK or IDCANCEL), or -1 when it could not be created.
INT_PTR RunWizard(HINSTANCE module);

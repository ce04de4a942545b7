// The wizard frame: one modal dialog whose controls the six pages share, the
// page table and its navigation, Cancel, the window title and icon, and the
// maker's link label.
#pragma once

#include <windows.h>

#include <array>
#include <memory>

#include "common/UHandles.h"

class TInstallFlow;
class TWizard;
class TPageProgress;
class TPageFinish;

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
  // The page is current and shown, the navigation that entered it over (a
  // WmPageShown that its Enter posted). The default does nothing.
  virtual void Shown();
  // The installation that the wizard drives.
  TInstallFlow& Flow() const;

  HWND Dialog = nullptr;      // set by the frame just before each Enter
  TWizard* Wizard = nullptr;  // the wizard whose page table holds the page
};

constexpr int PageCount = 6;

// Posted to the wizard dialog by a page's Enter that has work for when it
// shows: the frame calls the current page's Shown.
constexpr UINT WmPageShown = WM_APP + 1;

// One navigation may enter pages at most this many times: a page that keeps
// redirecting (navRepeat on every entry, or two pages sending each other
// back and forth) then stays current instead of hanging the dialog.
constexpr int MaxPageEntries = 32;

// The window class "TZ_ILABEL": the system "Static" class with the hand
// cursor. Registered once before the dialog opens; failure goes unreported.
void RegisterLinkLabelClass();

// The wizard over an installation flow: its page table, the current page,
// the dialog window and the maker's link label. The dialog finds it again
// through its window's user data, which WM_INITDIALOG takes from the
// dialog's creation parameter (DialogBoxParamA's or CreateDialogParamA's,
// the wizard's address).
class TWizard {
public:
  explicit TWizard(TInstallFlow& flow) : FFlow(flow) {}
  TWizard(const TWizard&) = delete;
  TWizard& operator=(const TWizard&) = delete;

  // What the pages choose, check and run; what the wizard comes to.
  TInstallFlow& Flow() const { return FFlow; }

  // ---- The page table, 1-based: page 1 .. 6, in their order ----
  // The six pages of the installation.
  void CreatePages();
  // Any six pages of those kinds (the table's progress and finish places
  // always hold pages of their kinds); each learns its wizard.
  void FillPages(std::unique_ptr<TPage> welcome, std::unique_ptr<TPage> selection, std::unique_ptr<TPage> folder,
                 std::unique_ptr<TPage> ready, std::unique_ptr<TPageProgress> progress,
                 std::unique_ptr<TPageFinish> finish);
  void DestroyPages();
  // Page index 1..6; null for an empty place or another index.
  TPage* Page(int index) const;
  TPageProgress* ProgressPage() const;
  TPageFinish* FinishPage() const;

  // ---- Navigation ----
  int PageIndex() const { return Index; }
  void SetPageIndex(int index) { Index = index; }
  // The current page; null when the page index names none.
  TPage* CurrentPage() const { return Page(Index); }
  // Leaves the current page (unless delta is 0), moves by delta and enters
  // the new page, following its redirects. A move that would leave pages
  // 1..6, or that the current page refuses (CanLeave), stops on the current
  // page and answers 0.
  int Navigate(int delta);

  // ---- The dialog ----
  // The wizard dialog, from WM_INITDIALOG on.
  HWND Dialog() const { return Wnd; }
  // The maker's link label (null if it failed) and its font, made once per
  // wizard and kept until the wizard goes, after its dialog.
  HWND LinkLabel() const { return LinkLabelWnd; }
  HFONT LinkLabelFont() const { return LinkFont.Get(); }
  // The dialog procedure of template 1: finds its wizard and dispatches;
  // nothing unwinds out of it.
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

  // The wizard of a run without switches: common controls, label class, the
  // six pages, the modal dialog from the template of module, an error box if
  // it cannot be created, and the pages freed again. Returns the dialog's
  // result (IDOK or IDCANCEL), or -1 when it could not be created; then the
  // flow was cut short.
  INT_PTR Run(HINSTANCE module);

private:
  TInstallFlow& FFlow;
  std::array<std::unique_ptr<TPage>, PageCount + 1> Pages;  // Pages[0] stays empty
  int Index = 0;
  HWND Wnd = nullptr;
  HWND LinkLabelWnd = nullptr;
  TGdiObject<HFONT> LinkFont;

  INT_PTR Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);
  // WM_INITDIALOG: icon, title, link label, then page 1.
  void Init(HWND dialog);
  void CreateLinkLabel();
  void OnChildButtonDown(LPARAM lParam) const;
  INT_PTR OnCtlColorStatic(WPARAM wParam, LPARAM lParam) const;
  INT_PTR OnCommand(WPARAM wParam, LPARAM lParam);
  void Cancel(WPARAM wParam);
  void EnableControl(int id, bool enable) const;
};


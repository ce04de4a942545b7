#include "setup/UWizard.h"

#include <windowsx.h>

#include <shellapi.h>

#include <string>
#include <utility>

#include "common/UUtils.h"
#include "ide/UConst.h"
#include "setup/UControlIds.h"
#include "setup/UInstallFlow.h"
#include "setup/UPage.h"

INT_PTR TPage::HandleCommand(UINT, WPARAM, LPARAM) { return 0; }
bool TPage::CanLeave(int) { return true; }
void TPage::Shown() {}
TInstallFlow& TPage::Flow() const { return Wizard->Flow(); }

namespace {

constexpr char LinkLabelClass[] = "TZ_ILABEL";
constexpr char CancelQuestion[] = "Are you sure you want to cancel the install?";
constexpr COLORREF LinkLabelColour = RGB(0, 0, 192);

// The page table's progress and finish places, which the frame asks by
// their own kind.
constexpr int ProgressPageIndex = 5;
constexpr int FinishPageIndex = PageCount;

HINSTANCE ProgramInstance() { return GetModuleHandleA(nullptr); }

}  // namespace

// ---- Link label -------------------------------------------------------------

void RegisterLinkLabelClass() {
  WNDCLASSA linkClass = {};
  if (!GetClassInfoA(ProgramInstance(), "Static", &linkClass)) return;
  linkClass.lpszClassName = LinkLabelClass;
  linkClass.hCursor = LoadCursorA(nullptr, IDC_HAND);
  RegisterClassA(&linkClass);  // already registered, or failed: the wizard works without it
}

namespace {

// Underlined "MS Sans Serif", 11 pixels high.
HFONT MakeLinkFont() {
  return CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, TRUE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
}

SIZE MeasureLabelText(HWND dialog, HFONT font) {
  SIZE extent = {0, 0};
  TWindowDC dc(dialog);
  if (!dc.Get()) return extent;
  TSelection selected(dc.Get(), font);
  GetTextExtentPoint32A(dc.Get(), CompanyName, static_cast<int>(sizeof CompanyName - 1), &extent);
  return extent;
}

}  // namespace

// The label sits 30 pixels from the left edge, 4 pixels below the top of the
// Back button, sized to its text.
void TWizard::CreateLinkLabel() {
  if (!LinkFont) LinkFont.Reset(MakeLinkFont());
  SIZE extent = MeasureLabelText(Wnd, LinkFont.Get());
  RECT back = {};
  GetWindowRect(GetDlgItem(Wnd, IDC_BACK), &back);
  POINT topLeft = {back.left, back.top};
  ScreenToClient(Wnd, &topLeft);
  LinkLabelWnd = CreateWindowExA(0, LinkLabelClass, CompanyName, WS_CHILD | WS_VISIBLE | SS_NOTIFY, 30,
                                 topLeft.y + 4, extent.cx, extent.cy, Wnd, nullptr, ProgramInstance(), nullptr);
  if (LinkLabelWnd) SendMessageA(LinkLabelWnd, WM_SETFONT, reinterpret_cast<WPARAM>(LinkFont.Get()), FALSE);
}

// A press of the left button on a child of the dialog; on the label it opens
// the maker's web page at once, not on the release.
void TWizard::OnChildButtonDown(LPARAM lParam) const {
  POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (LinkLabelWnd && ChildWindowFromPoint(Wnd, point) == LinkLabelWnd)
    ShellExecuteA(GetDesktopWindow(), "open", MakerWebPage, "", "", SW_SHOWNORMAL);
}

INT_PTR TWizard::OnCtlColorStatic(WPARAM wParam, LPARAM lParam) const {
  if (!LinkLabelWnd || reinterpret_cast<HWND>(lParam) != LinkLabelWnd) return FALSE;
  HDC dc = reinterpret_cast<HDC>(wParam);
  SetTextColor(dc, LinkLabelColour);
  SetBkMode(dc, TRANSPARENT);
  return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
}

// ---- Page table -------------------------------------------------------------

void TWizard::FillPages(std::unique_ptr<TPage> welcome, std::unique_ptr<TPage> selection,
                        std::unique_ptr<TPage> folder, std::unique_ptr<TPage> ready,
                        std::unique_ptr<TPageProgress> progress, std::unique_ptr<TPageFinish> finish) {
  Pages[1] = std::move(welcome);
  Pages[2] = std::move(selection);
  Pages[3] = std::move(folder);
  Pages[4] = std::move(ready);
  Pages[ProgressPageIndex] = std::move(progress);
  Pages[FinishPageIndex] = std::move(finish);
  for (auto& page : Pages)
    if (page) page->Wizard = this;
}

void TWizard::CreatePages() {
  FillPages(std::make_unique<TPageWelcome>(), std::make_unique<TPageSelectDelphi>(),
            std::make_unique<TPageSelectDirectory>(), std::make_unique<TPageReadyForInstall>(),
            std::make_unique<TPageProgress>(), std::make_unique<TPageFinish>());
}

void TWizard::DestroyPages() {
  for (auto& page : Pages) page.reset();
}

TPage* TWizard::Page(int index) const {
  if (index < 1 || index > PageCount) return nullptr;
  return Pages[index].get();
}

// Only FillPages fills the table, so these places hold pages of these kinds
// (or nothing).
TPageProgress* TWizard::ProgressPage() const { return static_cast<TPageProgress*>(Pages[ProgressPageIndex].get()); }
TPageFinish* TWizard::FinishPage() const { return static_cast<TPageFinish*>(Pages[FinishPageIndex].get()); }

// ---- Navigation -------------------------------------------------------------

void TWizard::EnableControl(int id, bool enable) const {
  EnableWindow(GetDlgItem(Wnd, id), enable ? TRUE : FALSE);
}

int TWizard::Navigate(int delta) {
  for (int entries = 0; entries < MaxPageEntries; ++entries) {
    int target = Index + delta;
    if (!Page(target)) return 0;  // at the first or last page: stay
    // Only the user's own move is asked about, before Leave stores anything;
    // a redirect of Enter is the page's own wish.
    if (entries == 0 && delta != 0 && CurrentPage() && !CurrentPage()->CanLeave(delta)) return 0;
    if (delta != 0 && CurrentPage()) CurrentPage()->Leave();
    Index = target;
    TPage* page = CurrentPage();
    page->Dialog = Wnd;
    // The page's Enter may change both again.
    EnableControl(IDC_BACK, Index > 1);
    EnableControl(IDC_NEXT, Index < PageCount);
    int result = page->Enter();
    if (result < navBack || result > navForward) return result;
    delta = result - navRepeat;
  }
  return 0;  // a page that keeps redirecting stays current
}

// ---- Dialog -----------------------------------------------------------------

void TWizard::Init(HWND dialog) {
  Wnd = dialog;
  auto module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE));
  SetClassLongPtrA(dialog, GCLP_HICON,
                   reinterpret_cast<LONG_PTR>(LoadIconA(module, MAKEINTRESOURCEA(IDI_WIZARD))));
  std::string title = std::string("Installation Wizard for ") + ProductTitle + " v" + ProductVersion;
  SendMessageA(dialog, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title.c_str()));
  CreateLinkLabel();
  Navigate(0);
}

// Cancel, Esc, the close box and IDOK all arrive here. A finished wizard
// closes at once; otherwise the user is asked first. A confirmed Cancel
// during the install run ends the dialog only when the run has returned.
void TWizard::Cancel(WPARAM wParam) {
  TPage* page = CurrentPage();
  TPageProgress* progress = ProgressPage();
  if (page && page == progress && progress->Running && progress->QueryCancel()) return;
  if (page && page == FinishPage()) {
    EndDialog(Wnd, static_cast<INT_PTR>(wParam));
    return;
  }
  if (MessageBoxA(Wnd, CancelQuestion, "Install", MB_YESNO) == IDYES) EndDialog(Wnd, static_cast<INT_PTR>(wParam));
}

INT_PTR TWizard::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDOK:
    case IDCANCEL:
      Cancel(wParam);
      return TRUE;
    case IDC_NEXT:
      return Navigate(+1);
    case IDC_BACK:
      return Navigate(-1);
    default:
      if (TPage* page = CurrentPage()) return page->HandleCommand(WM_COMMAND, wParam, lParam);
      return FALSE;
  }
}

INT_PTR TWizard::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PARENTNOTIFY:
      if (LOWORD(wParam) == WM_LBUTTONDOWN) OnChildButtonDown(lParam);
      return FALSE;
    case WM_CTLCOLORSTATIC:
      return OnCtlColorStatic(wParam, lParam);
    case WM_COMMAND:
      return OnCommand(wParam, lParam);
    case WmPageShown:
      if (TPage* page = CurrentPage()) page->Shown();
      return TRUE;
    case WM_NCDESTROY:
      // The handles outlive their windows only as numbers.
      SetWindowLongPtrA(Wnd, GWLP_USERDATA, 0);
      Wnd = nullptr;
      LinkLabelWnd = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK TWizard::DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  try {
    if (msg == WM_INITDIALOG) {
      SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
      if (auto* wizard = reinterpret_cast<TWizard*>(lParam)) wizard->Init(dialog);
      return TRUE;
    }
    // What comes before WM_INITDIALOG (WM_SETFONT, WM_MEASUREITEM) finds no
    // wizard yet and gets the dialog manager's defaults.
    auto* wizard = reinterpret_cast<TWizard*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    return wizard ? wizard->Dispatch(msg, wParam, lParam) : FALSE;
  } catch (...) {
    return FALSE;  // nothing may unwind into the dialog manager
  }
}

// ---- Entry ------------------------------------------------------------------

INT_PTR TWizard::Run(HINSTANCE module) {
  InitCommonControlsFromSystem();
  RegisterLinkLabelClass();
  INT_PTR result = -1;
  try {
    CreatePages();
    Index = 1;
    result = DialogBoxParamA(module, MAKEINTRESOURCEA(IDD_WIZARD), nullptr, DialogProc,
                             reinterpret_cast<LPARAM>(this));
    if (result < 0) MessageBoxA(nullptr, "Error in create dialog", "Error", MB_OK);
  } catch (...) {
    result = -1;  // no memory for the pages: there is no wizard to show
  }
  DestroyPages();
  if (result < 0) FFlow.CutShort();
  return result;
}


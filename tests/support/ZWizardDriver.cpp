/*
 * Operates a wizard dialog of another process: finds it by title and class, reads its controls,
 * clicks and types, and follows a run to its last page. Attach comes first, since it sets the
 * process, dialog and thread that the other methods rely on. Reads are sent with a time-out and
 * return the answer; clicks and characters are posted, so their effect must be waited for by
 * polling. StartInstallation returns with the run under way, and RunToFinish then watches it.
 */
#include "tests/support/ZWizardDriver.h"

#include <commctrl.h>

#include <algorithm>

#include "setup/UControlIds.h"

namespace ztest {

namespace {

// Long enough for a compiler started by the item that runs when the wizard
// is asked: the wizard answers between two items.
constexpr UINT AnswerTimeoutMs = 30000;

struct TWindowQuery {
  DWORD ProcessId;  // 0: any process
  const std::string* Title;
  const char* ClassName;
  HWND Found;
};

// Gives an empty string both for a window without text and for one that does not answer in time.
// At most 8191 characters are read, which fit into out at two bytes each.
std::string TextOf(HWND wnd) {
  // Wide, then converted: the one way that reads a list box item of another
  // process under Wine too (LB_GETTEXT answers in UTF-16 there).
  wchar_t buf[8192] = L"";
  DWORD_PTR n = 0;
  if (!SendMessageTimeoutW(wnd, WM_GETTEXT, sizeof buf / sizeof buf[0], reinterpret_cast<LPARAM>(buf),
                           SMTO_NORMAL, AnswerTimeoutMs, &n))
    return std::string();
  char out[16384] = "";
  int m = WideCharToMultiByte(CP_ACP, 0, buf, static_cast<int>(n), out, sizeof out, nullptr, nullptr);
  return std::string(out, m > 0 ? m : 0);
}

BOOL CALLBACK MatchWindow(HWND wnd, LPARAM param) {
  auto* q = reinterpret_cast<TWindowQuery*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  if ((q->ProcessId && pid != q->ProcessId) || !IsWindowVisible(wnd)) return TRUE;
  if (q->ClassName) {
    char cls[256] = "";
    GetClassNameA(wnd, cls, sizeof cls);
    if (lstrcmpiA(cls, q->ClassName) != 0) return TRUE;
  }
  // Compared last, because asking for the text sends a message to the window's process and may
  // wait as long as AnswerTimeoutMs.
  if (TextOf(wnd) != *q->Title) return TRUE;
  q->Found = wnd;
  return FALSE;
}

HWND FindWindowOf(DWORD processId, const std::string& title, const char* className) {
  TWindowQuery q = {processId, &title, className, nullptr};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&q));
  return q.Found;
}

void PumpOwnMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

}  // namespace

HWND FindTopWindow(const std::string& title, const char* className) { return FindWindowOf(0, title, className); }

// Asks pred at least once, and once more when the time is up. The unsigned difference holds when
// GetTickCount wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
bool TWizardDriver::WaitFor(const std::function<bool()>& pred, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    if (pred()) return true;
    if (GetTickCount() - start > timeoutMs) return pred();
    PumpOwnMessages();
    Sleep(10);
  }
}

bool TWizardDriver::Attach(DWORD processId, DWORD timeoutMs) {
  Process = processId;
  WaitFor([&] { return (Dialog = FindWindowOf(processId, WizardTitle, "#32770")) != nullptr; }, timeoutMs);
  Thread = Dialog ? GetWindowThreadProcessId(Dialog, nullptr) : 0;
  return Dialog != nullptr;
}

LRESULT TWizardDriver::Ask(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT failed) const {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(wnd, msg, wParam, lParam, SMTO_NORMAL, AnswerTimeoutMs, &result)) return failed;
  return static_cast<LRESULT>(result);
}

std::string TWizardDriver::Text(int id) const { return TextOf(Item(id)); }
std::string TWizardDriver::PageText() const { return Text(IDC_PAGE_TEXT); }
bool TWizardDriver::Visible(int id) const { return IsWindowVisible(Item(id)) != FALSE; }
bool TWizardDriver::Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }

// Asks the wizard's thread, as GetFocus knows only the calling thread's queue. 0 means that no
// direct child of the dialog has the focus.
int TWizardDriver::FocusId() const {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(Thread, &info) || !info.hwndFocus || GetParent(info.hwndFocus) != Dialog) return 0;
  return GetDlgCtrlID(info.hwndFocus);
}

bool TWizardDriver::IsDefaultButton(int id) const {
  // The type is a number, not a set of flags: BS_AUTOCHECKBOX is 3 and shares bit 0 with
  // BS_DEFPUSHBUTTON, so the whole field is compared.
  return (GetWindowLongA(Item(id), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

int TWizardDriver::PageTextHeight() const {
  RECT r = {};
  GetWindowRect(Item(IDC_PAGE_TEXT), &r);
  return r.bottom - r.top;
}

int TWizardDriver::PictureHeight() const {
  RECT r = {};
  GetClientRect(Item(IDC_PICTURE), &r);
  return r.bottom - r.top;
}

// Posted, because a sent click would return only after the wizard had handled it, and a modal box
// would hold it up. True means queued, not yet acted on.
bool TWizardDriver::Click(int id) const {
  if (!Visible(id) || !Enabled(id)) return false;
  // The button's own press and release: focus, capture, BN_CLICKED.
  return PostMessageA(Item(id), BM_CLICK, 0, 0) != FALSE;
}

bool TWizardDriver::WaitPageText(const std::string& text, DWORD timeoutMs) const {
  return WaitFor([&] { return PageText() == text; }, timeoutMs);
}

int TWizardDriver::ItemCount() const { return static_cast<int>(Ask(Item(IDC_CHECK_LIST), LB_GETCOUNT, 0, 0)); }

std::string TWizardDriver::ItemText(int index) const {
  HWND list = Item(IDC_CHECK_LIST);
  LRESULT length = Ask(list, LB_GETTEXTLEN, index, 0);
  if (length < 0) return std::string();
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(&text[0]), SMTO_NORMAL,
                           AnswerTimeoutMs, &copied) ||
      static_cast<LRESULT>(copied) == LB_ERR)
    return std::string();
  char out[4096] = "";
  int m = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(copied), out, sizeof out, nullptr, nullptr);
  return std::string(out, m > 0 ? m : 0);
}

// The check list keeps its marks in the item data: bit 0 checked, bit 2
// disabled.
bool TWizardDriver::ItemChecked(int index) const {
  LRESULT data = Ask(Item(IDC_CHECK_LIST), LB_GETITEMDATA, index, 0);
  // LB_ERR is -1, with every bit set, so without the first test a missing item would count as
  // checked. Data of 5 means checked and disabled.
  return data != LB_ERR && (data & 1) != 0;
}

bool TWizardDriver::ItemEnabled(int index) const {
  LRESULT data = Ask(Item(IDC_CHECK_LIST), LB_GETITEMDATA, index, 0);
  return data != LB_ERR && (data & 4) == 0;
}

int TWizardDriver::CheckedMask() const {
  int mask = 0;
  for (int i = 0, n = ItemCount(); i < n; ++i)
    if (ItemChecked(i)) mask |= 1 << i;
  return mask;
}

bool TWizardDriver::ClickItem(int index) const {
  HWND list = Item(IDC_CHECK_LIST);
  if (!IsWindowVisible(list) || !IsWindowEnabled(list)) return false;
  RECT r = {};
  if (Ask(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r)) == LB_ERR) return false;
  // The rectangle is in client coordinates, as the mouse messages expect: 0 to 200 across and 16
  // to 32 down gives (100, 24).
  LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  return PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at) && PostMessageA(list, WM_LBUTTONUP, 0, at);
}

bool TWizardDriver::ToggleItem(int index) const {
  // Read before the click is posted, since the mark may change at any moment after it.
  bool before = ItemChecked(index);
  return ClickItem(index) && WaitFor([&] { return ItemChecked(index) != before; }, 10000);
}

bool TWizardDriver::Type(int id, const std::string& text) const {
  HWND edit = Item(id);
  if (!IsWindowVisible(edit) || !IsWindowEnabled(edit)) return false;
  Ask(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
  // As unsigned char, a byte such as 0xE9 is not sign-extended in wParam. The clearing was sent,
  // so it is done before the first character arrives.
  for (unsigned char c : text) PostMessageA(edit, WM_CHAR, c, 1);
  return WaitFor([&] { return TextOf(edit) == text; }, 10000);
}

int TWizardDriver::ProgressPos() const { return static_cast<int>(Ask(Item(IDC_PROGRESS_BAR), PBM_GETPOS, 0, 0)); }
// Each limit is asked for by itself with a null lParam: Windows does not marshal pointers for
// messages from WM_USER up, so a PBRANGE of this process could not be filled.
int TWizardDriver::ProgressLow() const {
  return static_cast<int>(Ask(Item(IDC_PROGRESS_BAR), PBM_GETRANGE, TRUE, 0));
}
int TWizardDriver::ProgressHigh() const {
  return static_cast<int>(Ask(Item(IDC_PROGRESS_BAR), PBM_GETRANGE, FALSE, 0));
}

HWND TWizardDriver::FindBox(const std::string& caption) const { return FindWindowOf(Process, caption, "#32770"); }

// Text and owner are read before the button is pressed, while the box still exists. timeoutMs
// applies to each of the two waits, so the call can take twice as long.
bool TWizardDriver::AnswerBox(const std::string& caption, int button, std::string* text, DWORD timeoutMs,
                              HWND* owner) const {
  HWND box = nullptr;
  if (!WaitFor([&] { return (box = FindBox(caption)) != nullptr; }, timeoutMs)) return false;
  if (text) *text = TextOf(GetDlgItem(box, MessageBoxTextId));
  if (owner) *owner = GetWindow(box, GW_OWNER);
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
  // Gone before the next one is looked for, so that no box counts twice.
  return WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }, timeoutMs);
}

// Returns the step that failed, or an empty string. Each page's text is awaited because a click is
// only queued; the next one could otherwise reach the old page. The proposed folder is read before
// typing replaces it, and an empty folder keeps it.
std::string TWizardDriver::StartInstallation(const std::string& folder, TWizardProposal* proposal) const {
  if (!Click(IDC_NEXT) || !WaitPageText(pagetext::Select)) return "Next to the selection page";
  if (proposal) proposal->Items = CheckedMask();
  if (!Click(IDC_NEXT) || !WaitPageText(pagetext::Folder)) return "Next to the folder page";
  if (proposal) proposal->Folder = Text(IDC_FOLDER_EDIT);
  if (!folder.empty() && !Type(IDC_FOLDER_EDIT, folder)) return "typing the folder";
  if (!Click(IDC_NEXT) || !WaitPageText(pagetext::Ready)) return "Next to the ready page";
  if (!Click(IDC_NEXT)) return "Start";
  return std::string();
}

TWizardRun TWizardDriver::RunToFinish(DWORD timeoutMs,
                                      const std::function<void(int)>& onPosition) const {
  TWizardRun run;
  DWORD start = GetTickCount();
  while (GetTickCount() - start < timeoutMs) {
    // Boxes are looked for first and the loop starts over after each, so several in a row are
    // answered before the page is read. A box counts only once it has gone.
    if (HWND box = FindBox("Error")) {
      RECT frame;
      run.ErrorsFit &= GetWindowRect(box, &frame) && frame.right - frame.left <= 1024 && frame.bottom - frame.top <= 768;
      std::string text;
      HWND owner = nullptr;
      if (AnswerBox("Error", IDOK, &text, 15000, &owner)) {
        run.Errors.push_back(text);
        run.ErrorOwners.push_back(owner);
      }
      continue;
    }
    std::string page = PageText();
    if (page == pagetext::Progress) {
      run.ProgressTextSeen = true;
      if (Visible(IDC_PROGRESS_BAR)) run.BarShown = true;
      std::string step = Text(IDC_STATUS_TEXT);
      if (std::find(run.Steps.begin(), run.Steps.end(), step) == run.Steps.end()) run.Steps.push_back(step);
    }
    int pos = ProgressPos();
    // Only changes are kept: looks at 0, 0, 10, 10 give 0, 10. This comes before the finish test,
    // so the position at the last look is recorded too.
    if (pos >= 0 && (run.Positions.empty() || run.Positions.back() != pos)) {
      run.Positions.push_back(pos);
      if (onPosition) onPosition(pos);
    }
    if (page == pagetext::Finish) {
      run.Finished = true;
      break;
    }
    PumpOwnMessages();
    Sleep(20);
  }
  return run;
}

}  // namespace ztest

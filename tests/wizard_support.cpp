/*
 * Backs the wizard tests with page doubles, a shown dialog, and helpers that act from inside modal
 * loops. Pages are owned by the wizard, while the fixture reaches them through raw pointers and
 * downcasts that rely on how its constructor filled the wizard. Message boxes and modal dialogs
 * block their caller, so a thread hook and a thread timer get in through callbacks, which find
 * their object through a file-level pointer; create the helper before the blocking call and keep
 * one of each kind alive at a time. The canvas reads its pixels straight from bitmap memory and
 * writes them as an uncompressed PNG.
 */
#include "tests/wizard_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/UUtils.h"
#include "setup/UControlIds.h"
#include "tests/support/ZWindowIds.h"

namespace ztest {

// ---- Pages and dialog -------------------------------------------------------

TRecordingPages::TRecordingPages() {
  // Plain keeps raw pointers because ownership moves into Frame; they hold as long as Frame keeps
  // these pages.
  std::unique_ptr<TPage> plain[4];
  for (int i = 1; i <= 4; ++i) {
    auto page = std::make_unique<TRecordingPage<TPage>>(i, Log);
    Plain.push_back(page.get());
    plain[i - 1] = std::move(page);
  }
  Frame.FillPages(std::move(plain[0]), std::move(plain[1]), std::move(plain[2]), std::move(plain[3]),
                  std::make_unique<TRecordingProgress>(5, Log), std::make_unique<TRecordingPage<TPageFinish>>(6, Log));
  Frame.SetPageIndex(1);
}

// Page 1 is at index 0; a number outside 1 to 4 makes at() throw, 0 included.
TRecordingPage<TPage>& TRecordingPages::Page(int number) { return *Plain.at(number - 1); }
namespace {
// The casts are unchecked and hold because the constructor put exactly these types at these
// numbers. f must accept all three types, hence the generic lambdas below; any number above 5
// reaches the finish page.
template <class F>
void WithPage(const TWizard& wizard, int number, F f) {
  if (number <= 4) f(static_cast<TRecordingPage<TPage>&>(*wizard.Page(number)));
  else if (number == 5) f(static_cast<TRecordingProgress&>(*wizard.ProgressPage()));
  else f(static_cast<TRecordingPage<TPageFinish>&>(*wizard.FinishPage()));
}
}  // namespace

// Restarts the entry count but leaves Log alone. Results {0, 2} make Enter answer 0, 2, 2, 2 with
// repeatLast, and 0, 2, 1, 1 without it, unless OnEnter is set.
void TRecordingPages::Script(int number, std::vector<int> results, bool repeatLast) {
  WithPage(Frame, number, [&](auto& page) {
    page.Results.assign(results.begin(), results.end());
    page.RepeatLast = repeatLast;
    page.Entries = 0;
  });
}

int TRecordingPages::Entries(int number) const {
  int entries = 0;
  WithPage(Frame, number, [&](auto& page) { entries = page.Entries; });
  return entries;
}

TRecordingProgress& TRecordingPages::Progress() { return static_cast<TRecordingProgress&>(*Frame.ProgressPage()); }
TRecordingPage<TPageFinish>& TRecordingPages::Finish() {
  return static_cast<TRecordingPage<TPageFinish>&>(*Frame.FinishPage());
}

TWizardDialog::TWizardDialog(TWizard& wizard) {
  InitCommonControlsFromSystem();  // the progress bar's class
  // Window classes must be registered before the dialog is created, since a template control of an
  // unknown class makes the creation fail.
  RegisterLinkLabelClass();
  Dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_WIZARD), nullptr,
                              TWizard::DialogProc, reinterpret_cast<LPARAM>(&wizard));
  if (Dialog) {
    ShowWindow(Dialog, SW_SHOW);
    UpdateWindow(Dialog);
  }
}

TWizardDialog::~TWizardDialog() {
  if (Dialog) DestroyWindow(Dialog);
}

// The click is sent, not posted, so its handler has finished when this returns true.
bool TWizardDialog::Click(int id) const {
  HWND button = Item(id);
  if (!button || !IsWindowVisible(button) || !IsWindowEnabled(button)) return false;
  SendMessageA(button, BM_CLICK, 0, 0);
  return true;
}

void TWizardDialog::Command(int id) const {
  SendMessageA(Dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id)));
}

// ---- Message boxes ----------------------------------------------------------

namespace {
TBoxAnswerer* CurrentAnswerer = nullptr;

// Class #32770 is shared by ordinary dialogs, so the text control's id is what tells a message box
// from them.
bool IsMessageBox(HWND wnd) {
  char cls[32] = "";
  GetClassNameA(wnd, cls, sizeof cls);
  return std::strcmp(cls, "#32770") == 0 && GetDlgItem(wnd, MessageBoxTextId) != nullptr;
}

std::string TextOf(HWND wnd) {
  char buf[1024] = "";
  GetWindowTextA(wnd, buf, sizeof buf);
  return buf;
}

struct TBoxChildren {
  TSeenBox* Box;
};

BOOL CALLBACK CollectBoxChild(HWND child, LPARAM param) {
  TSeenBox& box = *reinterpret_cast<TBoxChildren*>(param)->Box;
  char cls[32] = "";
  GetClassNameA(child, cls, sizeof cls);
  // The child's own style bit is read because IsWindowVisible would also ask whether the box
  // itself is shown, which need not be so yet at activation.
  bool visible = (GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE) != 0;
  if (!visible) return TRUE;
  if (lstrcmpiA(cls, "Button") == 0) box.Buttons.push_back(GetDlgCtrlID(child));
  // An icon control counts only if it holds an image.
  if (lstrcmpiA(cls, "Static") == 0 && (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
      SendMessageA(child, STM_GETICON, 0, 0) != 0)
    box.HasIcon = true;
  return TRUE;
}
}  // namespace

TBoxAnswerer::TBoxAnswerer(int answer) : Answer(answer) {
  CurrentAnswerer = this;
  Hook = SetWindowsHookExA(WH_CBT, HookProc, nullptr, GetCurrentThreadId());
}

TBoxAnswerer::~TBoxAnswerer() {
  if (Hook) UnhookWindowsHookEx(Hook);
  CurrentAnswerer = nullptr;
}

LRESULT CALLBACK TBoxAnswerer::HookProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && CurrentAnswerer) {
    HWND wnd = reinterpret_cast<HWND>(wParam);
    // A box can be activated more than once; the property marks it at the first time, so it is
    // recorded and answered once.
    if (IsMessageBox(wnd) && GetPropA(wnd, "ztest.answered") == nullptr) {
      SetPropA(wnd, "ztest.answered", reinterpret_cast<HANDLE>(1));
      TSeenBox box;
      box.Caption = TextOf(wnd);
      box.Text = TextOf(GetDlgItem(wnd, MessageBoxTextId));
      box.Owner = GetWindow(wnd, GW_OWNER);
      TBoxChildren children = {&box};
      EnumChildWindows(wnd, CollectBoxChild, reinterpret_cast<LPARAM>(&children));
      // Enumeration follows the window order, so sorting makes comparisons stable: Yes, No, Cancel
      // (6, 7, 2) becomes 2, 6, 7.
      std::sort(box.Buttons.begin(), box.Buttons.end());
      CurrentAnswerer->Boxes.push_back(box);
      // Runs before Answer is read below, so a change made here already applies to this box.
      if (CurrentAnswerer->OnBox) CurrentAnswerer->OnBox(box);
      // Posted: the box's own message loop has not started yet.
      int answer = CurrentAnswerer->Answer;
      PostMessageA(wnd, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(wnd, answer)));
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// ---- Modal dialogs ----------------------------------------------------------

namespace {
TModalDriver* CurrentDriver = nullptr;
}

TModalDriver::TModalDriver(const TWizard& wizard, std::function<void()> action, DWORD timeoutMs)
    : Wizard(wizard), Action(std::move(action)), Start(GetTickCount()), Timeout(timeoutMs) {
  CurrentDriver = this;
  // A timer without a window is dispatched by whichever message loop this thread runs, the modal
  // dialog's included. The id passed is ignored; the returned one is needed to kill it.
  Timer = SetTimer(nullptr, 0, 20, TimerProc);
}

TModalDriver::~TModalDriver() {
  if (Timer) KillTimer(nullptr, Timer);
  CurrentDriver = nullptr;
}

void CALLBACK TModalDriver::TimerProc(HWND, UINT, UINT_PTR, DWORD) {
  TModalDriver* self = CurrentDriver;
  if (!self) return;
  // Time counts from construction, not from the dialog's appearance, and still runs after the
  // action. The unsigned difference survives the tick count's wrap: from 0xFFFFFFF0 to 0x10 is 32
  // ms.
  if (GetTickCount() - self->Start > self->Timeout) {
    self->TimedOut = true;
    if (HWND dialog = self->Wizard.Dialog()) EndDialog(dialog, 99);
    return;
  }
  HWND dialog = self->Wizard.Dialog();
  if (self->Done || !dialog || !IsWindowVisible(dialog)) return;
  // Set before the call, because the action may pump messages and let this timer fire again inside
  // it.
  self->Done = true;
  self->Action();
}

// ---- Pixels -----------------------------------------------------------------

TPixelCanvas::TPixelCanvas(int width, int height, COLORREF fill) : W(width), H(height) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  Dc = CreateCompatibleDC(nullptr);
  Bitmap = CreateDIBSection(Dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  Bits = static_cast<const DWORD*>(bits);
  // The previous bitmap is kept so that the destructor can select it back; a bitmap still selected
  // into a DC cannot be deleted.
  OldBitmap = SelectObject(Dc, Bitmap);
  HBRUSH brush = CreateSolidBrush(fill);
  RECT all = {0, 0, width, height};
  FillRect(Dc, &all, brush);
  DeleteObject(brush);
  GdiFlush();
}

TPixelCanvas::~TPixelCanvas() {
  SelectObject(Dc, OldBitmap);
  DeleteObject(Bitmap);
  DeleteDC(Dc);
}

COLORREF TPixelCanvas::Pixel(int x, int y) const {
  // GDI may batch drawing calls, so they are flushed before the memory is read directly.
  GdiFlush();
  if (x < 0 || y < 0 || x >= W || y >= H) return CLR_INVALID;
  DWORD v = Bits[y * W + x];  // 0x00RRGGBB
  // The red and blue bytes change places: 0x00FF8000 in memory becomes COLORREF 0x000080FF.
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// The right and bottom edges are excluded: {2, 3, 5, 4} covers three pixels. Parts outside the
// canvas match no real colour.
int TPixelCanvas::Count(const RECT& r, COLORREF c) const {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (Pixel(x, y) == c) ++n;
  return n;
}

namespace {

DWORD Crc32(const unsigned char* data, std::size_t size, DWORD crc = 0) {
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // The subtraction turns the low bit into a mask of all ones or zero, which applies the
    // polynomial without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void PutBE32(std::string& out, DWORD v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

// The length counts the data alone, while the CRC covers the four type characters as well.
void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutBE32(out, static_cast<DWORD>(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  PutBE32(out, Crc32(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::string StoredZlib(const std::string& raw) {
  std::string out("\x78\x01", 2);
  std::size_t pos = 0;
  // A stored block's length has 16 bits, so 70,000 bytes become blocks of 65,535 and 4,465, the
  // latter flagged as last. Testing at the end gives empty input its one final block.
  do {
    std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
    bool last = pos + n == raw.size();
    out += static_cast<char>(last ? 1 : 0);
    out += static_cast<char>(n & 0xFF);
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(~n & 0xFF);
    out += static_cast<char>((~n >> 8) & 0xFF);
    out.append(raw, pos, n);
    pos += n;
  } while (pos < raw.size());
  // Adler-32 over the uncompressed bytes: a single byte 97 gives a = 98 and b = 98, written as
  // 0x00620062.
  DWORD a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  PutBE32(out, (b << 16) | a);
  return out;
}

}  // namespace

bool TPixelCanvas::SavePng(const std::string& path) const {
  std::string raw;
  // Each row takes a filter byte and three bytes per pixel, so 10 by 2 pixels need 62 bytes.
  raw.reserve(static_cast<std::size_t>(H) * (W * 3 + 1));
  for (int y = 0; y < H; ++y) {
    raw += '\0';  // filter: none
    for (int x = 0; x < W; ++x) {
      COLORREF c = Pixel(x, y);
      raw += static_cast<char>(GetRValue(c));
      raw += static_cast<char>(GetGValue(c));
      raw += static_cast<char>(GetBValue(c));
    }
  }
  std::string header;
  PutBE32(header, static_cast<DWORD>(W));
  PutBE32(header, static_cast<DWORD>(H));
  // The explicit length keeps the zero bytes, at which a plain literal would end.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  std::string png("\x89PNG\r\n\x1a\n", 8);
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", StoredZlib(raw));
  PutChunk(png, "IEND", "");
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // Closing comes first so that the file is closed even after a short write; a failure to flush
  // counts too.
  return std::fclose(f) == 0 && ok;
}

void PumpMessages(DWORD ms) {
  DWORD start = GetTickCount();
  // Keeps going for at least ms even if the queue empties at once; with 0 it drains the queue a
  // single time.
  do {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(5);
  } while (GetTickCount() - start < ms);
}

}  // namespace ztest

// Test support for the wizard dialog: the real dialog from its template,
// recording pages, a scripted answerer for message boxes, a driver for
// modal dialogs, and reading pixels of a device context.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "setup/UInstallFlow.h"
#include "setup/UPage.h"
#include "setup/UWizard.h"

namespace ztest {

// What the recording pages did, in order: "Enter 3", "Leave 2",
// "Command 4 1234", "QueryCancel 5".
using TCallLog = std::vector<std::string>;

// A page of kind Base that records its calls and answers Enter from a
// script of results (1 once the script is used up), or from OnEnter.
template <class Base>
class TRecordingPage : public Base {
public:
  TRecordingPage(int number, TCallLog& log) : Number(number), Log(log) {}

  int Enter() override {
    Log.push_back("Enter " + std::to_string(Number));
    DialogAtEnter = this->Dialog;
    ++Entries;
    if (OnEnter) return OnEnter();
    if (Results.empty()) return 1;
    int result = Results.front();
    if (Results.size() > 1 || !RepeatLast) Results.pop_front();
    return result;
  }
  void Leave() override { Log.push_back("Leave " + std::to_string(Number)); }
  INT_PTR HandleCommand(UINT msg, WPARAM wParam, LPARAM) override {
    if (msg == WM_COMMAND) Log.push_back("Command " + std::to_string(Number) + " " + std::to_string(LOWORD(wParam)));
    return CommandResult;
  }

  int Number;
  TCallLog& Log;
  std::deque<int> Results;  // answered by Enter one after the other
  bool RepeatLast = false;  // keep answering the last result for ever
  std::function<int()> OnEnter;
  INT_PTR CommandResult = 55;
  HWND DialogAtEnter = nullptr;
  int Entries = 0;
};

class TRecordingProgress : public TRecordingPage<TPageProgress> {
public:
  using TRecordingPage<TPageProgress>::TRecordingPage;
  bool QueryCancel() override {
    Log.push_back("QueryCancel " + std::to_string(Number));
    return RefuseCancel;
  }
  bool RefuseCancel = false;
};

// A wizard over six recording pages of the kinds of the real table (a
// progress page at 5, a finish page at 6), page index 1, on a flow without
// switches.
class TRecordingPages {
public:
  TRecordingPages();
  TRecordingPages(const TRecordingPages&) = delete;
  TRecordingPages& operator=(const TRecordingPages&) = delete;

  TWizard& Wizard() { return Frame; }

  TRecordingPage<TPage>& Page(int number);  // 1..4
  // What the Enter of page 1..6 answers from now on, and how often it has
  // been entered.
  void Script(int number, std::vector<int> results, bool repeatLast = false);
  int Entries(int number) const;
  TRecordingProgress& Progress();
  TRecordingPage<TPageFinish>& Finish();
  TCallLog Log;

private:
  TInstallFlow Flow;
  TWizard Frame{Flow};
  std::vector<TRecordingPage<TPage>*> Plain;
};

// The wizard dialog from template 1 of the test program, modeless and shown,
// with the real dialog procedure over wizard (or over a wizard of its own
// without pages); destroyed at the end, before the wizard.
class TWizardDialog {
public:
  explicit TWizardDialog(TWizard& wizard);
  TWizardDialog() : TWizardDialog(OwnWizard) {}
  ~TWizardDialog();
  TWizardDialog(const TWizardDialog&) = delete;
  TWizardDialog& operator=(const TWizardDialog&) = delete;
  HWND Wnd() const { return Dialog; }
  HWND Item(int id) const { return GetDlgItem(Dialog, id); }
  // Clicks a button the way a user can: only when it is visible and enabled
  // (Wine delivers clicks of disabled buttons too); false otherwise.
  bool Click(int id) const;
  // Sends the command of a control directly, as the dialog manager does for
  // Esc and Enter and as Wine does for a disabled button.
  void Command(int id) const;

private:
  TInstallFlow OwnFlow;
  TWizard OwnWizard{OwnFlow};
  HWND Dialog = nullptr;
};

// One message box seen by TBoxAnswerer.
struct TSeenBox {
  std::string Caption;
  std::string Text;
  HWND Owner = nullptr;
  std::vector<int> Buttons;  // ids of its visible buttons, ascending
  bool HasIcon = false;
};

// Answers every message box of this thread with a scripted button, posted
// as soon as the box is activated, and records what each box showed.
class TBoxAnswerer {
public:
  explicit TBoxAnswerer(int answer);
  ~TBoxAnswerer();
  TBoxAnswerer(const TBoxAnswerer&) = delete;
  TBoxAnswerer& operator=(const TBoxAnswerer&) = delete;

  int Answer;
  std::vector<TSeenBox> Boxes;
  // Called for each box before it is answered; may change Answer.
  std::function<void(const TSeenBox&)> OnBox;

private:
  HHOOK Hook = nullptr;
  static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);
};

// Runs action once from inside the message loop of wizard's modal dialog,
// as soon as it is visible; after timeoutMs a dialog still open is ended
// with 99 so that a failing test cannot hang the run.
class TModalDriver {
public:
  TModalDriver(const TWizard& wizard, std::function<void()> action, DWORD timeoutMs = 15000);
  ~TModalDriver();
  TModalDriver(const TModalDriver&) = delete;
  TModalDriver& operator=(const TModalDriver&) = delete;
  bool TimedOut = false;

private:
  const TWizard& Wizard;
  std::function<void()> Action;
  DWORD Start;
  DWORD Timeout;
  UINT_PTR Timer = 0;
  bool Done = false;
  static void CALLBACK TimerProc(HWND, UINT, UINT_PTR, DWORD);
};

// A 32-bit top-down DIB section selected into a memory DC, filled with one
// colour: the target of WM_DRAWITEM and of screen captures.
class TPixelCanvas {
public:
  TPixelCanvas(int width, int height, COLORREF fill);
  ~TPixelCanvas();
  TPixelCanvas(const TPixelCanvas&) = delete;
  TPixelCanvas& operator=(const TPixelCanvas&) = delete;
  HDC DC() const { return Dc; }
  int Width() const { return W; }
  int Height() const { return H; }
  COLORREF Pixel(int x, int y) const;
  // How many pixels of the rectangle have colour c.
  int Count(const RECT& r, COLORREF c) const;
  // Writes the picture as a PNG file.
  bool SavePng(const std::string& path) const;

private:
  int W, H;
  HDC Dc = nullptr;
  HBITMAP Bitmap = nullptr;
  HGDIOBJ OldBitmap = nullptr;
  const DWORD* Bits = nullptr;
};

// Pumps this thread's messages until nothing is left to do (paints
// included) or ms have passed.
void PumpMessages(DWORD ms = 50);

}  // namespace ztest

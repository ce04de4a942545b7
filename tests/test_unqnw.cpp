// The uninstaller: its command line; the built unqnw.exe run as a process,
// its error boxes and its dialog read and driven like a user does, on logs
// written by real installations into stand-in IDEs; Wine's Add/Remove
// Programs starting it; its resources and the DLLs it must never load; and
// the dialog opened from its template in this process, where its controls
// and its progress bar can be read directly.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <set>

#include "common/UHandles.h"
#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "ide/UConst.h"
#include "script/UScript.h"
#include "script/UScriptItems.h"
#include "tests/support/ZInstall.h"
#include "tests/support/ZScriptReport.h"
#include "tests/support/ZStandin.h"
#include "tests/support/ZTest.h"
#include "tests/support/ZUndoLog.h"
#include "undo/UUndoLog.h"
#include "undo/UnDo.h"
#include "uninstall/UUninstall.h"
#include "uninstall/UUninstallDialog.h"
#include "uninstall/UUninstallIds.h"
#include "UVersion.h"

using namespace ztest;

namespace {

const char DialogTitle[] = "Uninstall for Zorvane component v" ZORV_VERSION_TEXT;
const char IntroText[] =
    "Uninstall will remove the \"Standard edition of Zorvane component v" ZORV_VERSION_TEXT "\" from you computer.\r\n\r\n"
    "Click Start button to perform the uninstall. Click Cancel to exit the uninstall.";
const char PerformingText[] = "Performing uninstall of the \"Standard edition of Zorvane component v" ZORV_VERSION_TEXT "\"...";
const char ErrorCaption[] = "Unistall error";
// The id of the icon in Wine's message box template.
const int MessageBoxIconId = 0x0440;

std::string Unqnw() { return BinDir() + "\\unqnw.exe"; }
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The text of another process's window as Wine keeps it: no message is
// sent, so this answers also while that process is busy replaying a log and
// pumps no messages.
std::string KeptText(HWND wnd) {
  char text[1024] = "";
  GetWindowTextA(wnd, text, sizeof text);
  return text;
}

bool Visible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

// The control that has the keyboard focus in the thread of a window.
HWND FocusOf(HWND wnd) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(GetWindowThreadProcessId(wnd, nullptr), &info) ? info.hwndFocus : nullptr;
}

// A click on a button of another process, as a user makes it: only on a
// button that is visible and enabled (Wine would click a disabled one).
void Click(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  ASSERT_TRUE(IsWindowVisible(button) && IsWindowEnabled(button)) << id;
  PostMessageA(button, BM_CLICK, 0, 0);
}

void PressKey(HWND dialog, UINT key) {
  HWND focus = FocusOf(dialog);
  PostMessageA(focus ? focus : dialog, WM_KEYDOWN, key, 0);
  PostMessageA(focus ? focus : dialog, WM_KEYUP, key, 0xC0000000);
}

// The visible top-level window with this title, of whichever process.
struct TFindTitled {
  const std::string* Title;
  HWND Found;
};

BOOL CALLBACK FindTitledProc(HWND wnd, LPARAM param) {
  auto* f = reinterpret_cast<TFindTitled*>(param);
  if (!IsWindowVisible(wnd) || KeptText(wnd) != *f->Title) return TRUE;
  f->Found = wnd;
  return FALSE;
}

HWND FindTitledWindow(const std::string& title) {
  TFindTitled find = {&title, nullptr};
  EnumWindows(FindTitledProc, reinterpret_cast<LPARAM>(&find));
  return find.Found;
}

// Every text that the windows of another process's dialog are sent
// (WM_SETTEXT), in order, from the moment the object exists: the
// zstatusspy.dll hook in that process hands each one over before the window
// takes it, and waits until this thread has taken it, so that none is
// missed however short it shows. This thread must pump its messages
// (PumpFor) while the other process runs.
class TTextSink {
public:
  explicit TTextSink(HWND dialog) {
    DWORD processId = 0;
    DWORD threadId = GetWindowThreadProcessId(dialog, &processId);
    static const ATOM sinkClass = [] {
      WNDCLASSA cls = {};
      cls.lpfnWndProc = WndProc;
      cls.hInstance = GetModuleHandleA(nullptr);
      cls.lpszClassName = "ZorvaneTextSink";
      return RegisterClassA(&cls);
    }();
    std::string title = "ZorvaneTextSink " + std::to_string(processId);
    Sink = CreateWindowExA(0, MAKEINTATOM(sinkClass), title.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
    if (Sink) SetWindowLongPtrA(Sink, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    HOOKPROC proc = Spy.Proc<HOOKPROC>("TextSpyProc@12");
    if (Sink && proc) Hook = SetWindowsHookExA(WH_CALLWNDPROC, proc, Spy.Get(), threadId);
  }
  ~TTextSink() {
    if (Hook) UnhookWindowsHookEx(Hook);
    if (Sink) DestroyWindow(Sink);
  }
  TTextSink(const TTextSink&) = delete;
  TTextSink& operator=(const TTextSink&) = delete;
  bool Ok() const { return Hook != nullptr; }

  // Takes what comes for about ms milliseconds.
  static void PumpFor(DWORD ms) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, ms, QS_ALLINPUT);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
  // The texts sent to the control id, each run of one text as one (the
  // label shows no change when a record sets the text it shows).
  std::vector<std::string> Texts(int id) const {
    std::vector<std::string> texts;
    for (const auto& [control, text] : Seen)
      if (control == id && (texts.empty() || texts.back() != text)) texts.push_back(text);
    return texts;
  }

  // What control id shows from the first text sent to control from on: the
  // text it had then and each one sent to it later.
  std::set<std::string> TextsFrom(int id, int from) const {
    std::set<std::string> texts;
    std::string current;
    bool begun = false;
    for (const auto& [control, text] : Seen) {
      if (control == id) current = text;
      if (control == from && !begun) texts.insert(current);
      begun |= control == from;
      if (control == id && begun) texts.insert(text);
    }
    return texts;
  }

private:
  static LRESULT CALLBACK WndProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_COPYDATA) return DefWindowProcA(wnd, message, wParam, lParam);
    auto* sink = reinterpret_cast<TTextSink*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (sink && data)
      sink->Seen.emplace_back(static_cast<int>(data->dwData),
                              std::string(static_cast<const char*>(data->lpData), data->cbData));
    return TRUE;
  }

  HWND Sink = nullptr;
  TLibrary Spy{LoadLibraryA((BinDir() + "\\zstatusspy.dll").c_str())};
  HHOOK Hook = nullptr;
  std::vector<std::pair<int, std::string>> Seen;
};

// What a running replay shows until the process ends: the status texts as
// the sink took them, the rest sampled.
struct TWatched {
  std::vector<std::string> Statuses;  // each new text of the status label
  std::set<std::string> Texts;        // of the text area, from the first status text on
  bool ButtonsEnabled = false;        // Start or Cancel enabled before the last record
  bool BarShown = true;               // group frame and bar, while the status label shows
  DWORD Lasted = 0;                   // from the start until the dialog is gone
};

TWatched WatchReplay(TProcess& program, HWND dialog, const TTextSink& sink) {
  struct TSample {
    std::size_t Statuses;  // shown so far
    bool ButtonsEnabled;
  };
  std::vector<TSample> samples;
  TWatched seen;
  // The controls' handles are taken once: a lookup through the dialog, or a
  // text read from another process's window, can fail as that process
  // tears its windows down, and a failed read under Wine fills the buffer
  // with whatever the heap held. The texts come from the sink instead.
  HWND status = GetDlgItem(dialog, IDC_UNINSTALL_STATUS);
  HWND start = GetDlgItem(dialog, IDC_UNINSTALL_START), cancel = GetDlgItem(dialog, IDC_UNINSTALL_CANCEL);
  HWND group = GetDlgItem(dialog, IDC_UNINSTALL_GROUP), bar = GetDlgItem(dialog, IDC_UNINSTALL_PROGRESS);
  DWORD started = GetTickCount();
  while (program.Running() && IsWindow(dialog) && GetTickCount() - started < 30000) {
    // Read first, and kept only if the status label still shows after it:
    // the dialog hides as the replay ends.
    bool enabled = IsWindowEnabled(start) || IsWindowEnabled(cancel);
    bool barShown = IsWindowVisible(group) && IsWindowVisible(bar);
    // Before the first record sets it the label shows its template's text.
    const std::size_t shown = sink.Texts(IDC_UNINSTALL_STATUS).size();
    if (IsWindowVisible(status) && shown > 0) {
      samples.push_back({shown, enabled});
      seen.BarShown &= barShown;
    }
    TTextSink::PumpFor(2);
  }
  seen.Statuses = sink.Texts(IDC_UNINSTALL_STATUS);
  seen.Texts = sink.TextsFrom(IDC_UNINSTALL_TEXT, IDC_UNINSTALL_STATUS);
  seen.Lasted = GetTickCount() - started;
  // Cancel comes back as the replay ends, while the last text still shows.
  for (const TSample& sample : samples)
    if (sample.Statuses < seen.Statuses.size()) seen.ButtonsEnabled |= sample.ButtonsEnabled;
  return seen;
}

// After Start: the dialog ends by itself, or, when the replay left
// something, says so until Close is clicked, which this does. The text it
// showed then; empty when it ended by itself.
std::string EndOfReplay(TProcess& program, HWND dialog) {
  HWND cancel = GetDlgItem(dialog, IDC_UNINSTALL_CANCEL);
  WaitUntil([&] { return !program.Running() || (KeptText(cancel) == "&Close" && IsWindowEnabled(cancel)); }, 60000);
  if (!program.Running() && !IsWindow(dialog)) return std::string();
  std::string text = KeptText(GetDlgItem(dialog, IDC_UNINSTALL_TEXT));
  PostMessageA(cancel, BM_CLICK, 0, 0);
  return text;
}

std::string Record(uint16_t opcode, int32_t value, int32_t base, const std::string& text) {
  return EncodeUndoRecord(UndoRecord(opcode, value, base, text));
}

// The magic and the facts that the dialog shows, and the destination folder
// that the log lies in: a log that the uninstaller opens its dialog on, and
// that replays nothing.
std::string FactsLog(const std::string& folder) {
  return TUndoLogBuilder()
      .Fact(ufTitle, ProductTitle)
      .Fact(ufVersion, ProductVersion)
      .Fact(ufEdition, EditionLabel)
      .Fact(ufRootPath, folder)
      .Bytes;
}

// The records that a replay walks (those after the ufReverse record) and
// that are steps of their own, which the dialog gives their pause.
std::size_t ReplayedSteps(const std::string& log) {
  std::size_t count = 0;
  bool replaying = false;
  for (const TUndoRecord& record : UndoRecords(log)) {
    if (replaying) count += UndoRecordIsStep(record);
    if (record.Opcode() == siUndoInfo && record.Value == ufReverse) replaying = true;
  }
  return count;
}

// ---- An installation to remove ------------------------------------------------

// A real installation into stand-in Delphi 5 and C++Builder 6, with help
// files and demos, in a destination folder with a blank: the paths of the
// Add/Remove Programs command are quoted.
class Uninstaller : public testing::Test {
protected:
  void SetUp() override {
    RemoveProductRegistration();
    Clean();
    ASSERT_TRUE(Another.Ok());
    D5 = std::make_unique<TStandinIde>("Delphi5");
    B6 = std::make_unique<TStandinIde>("CBuilder6");
    ASSERT_TRUE(D5->Ok() && B6->Ok());
    Before = Watched().Take();
    ASSERT_EQ(RunInstallation(Destination, Chosen), (std::map<int, int32_t>{}));
    ASSERT_TRUE(FileExists(Log()));
    Installed = Watched().Take();
  }
  void TearDown() override {
    D5.reset();
    B6.reset();
    RemoveProductRegistration();
    Clean();
  }

  TAnotherProgram Another;

  static void Clean() { RemoveRuntimePackages(); }

  TSnapshot Watched() const { return InstallationWatch({D5->Root(), B6->Root(), Dest.Path()}); }

  // What a removal leaves of the installation: the help index caches that
  // it deleted (the help system builds them anew).
  std::string Remains() const {
    return "- " + B6->HelpFile("bcb6.gid") + "\n" + "- " + D5->HelpFile("delphi5.gid") + "\n";
  }

  std::string Log() const { return Destination + "\\uninst.log"; }

  // Starts bin\unqnw.exe and waits for its dialog.
  HWND StartDialog(TProcess& program, const std::string& arguments) {
    EXPECT_TRUE(program.Start(Quoted(Unqnw()) + " " + arguments));
    HWND dialog = WaitProcessWindow(program.Id(), DialogTitle);
    EXPECT_NE(dialog, nullptr) << arguments;
    return dialog;
  }

  // Runs bin\unqnw.exe on the log through its dialog to the end; when the
  // log is gone already, the box that says so is all there is.
  void RemoveToTheEnd() {
    TProcess program;
    if (!FileExists(Log())) {
      ASSERT_TRUE(program.Start(Quoted(Unqnw()) + " " + Quoted(Log())));
      HWND box = WaitProcessWindow(program.Id(), "Unistall error", 15000, "#32770");
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(MessageBoxText(box), "Could not open " + Log() + " file.");
      PostMessageA(box, WM_COMMAND, IDOK, 0);
    } else {
      HWND dialog = StartDialog(program, Quoted(Log()));
      ASSERT_NE(dialog, nullptr);
      Click(dialog, IDC_UNINSTALL_START);
      LeftText = EndOfReplay(program, dialog);
    }
    EXPECT_EQ(program.Wait(30000), 0);
  }
  // What the dialog said it left, after the last RemoveToTheEnd.
  std::string LeftText;

  // Starts a removal and ends its process (TerminateProcess, as a power cut
  // or the task manager would) as soon as its status label shows the n-th
  // text of the replay, each change of the text counted once.
  void KillAtStatus(std::size_t n) {
    TProcess program;
    HWND dialog = StartDialog(program, Quoted(Log()));
    ASSERT_NE(dialog, nullptr);
    TTextSink sink(dialog);
    ASSERT_TRUE(sink.Ok());
    Click(dialog, IDC_UNINSTALL_START);
    DWORD started = GetTickCount();
    while (sink.Texts(IDC_UNINSTALL_STATUS).size() < n && program.Running() && GetTickCount() - started < 30000)
      TTextSink::PumpFor(1);
    ASSERT_TRUE(TerminateProcess(program.Handle(), 1)) << "still replaying at status " << n;
    EXPECT_EQ(program.Wait(10000), 1);
    ASSERT_EQ(sink.Texts(IDC_UNINSTALL_STATUS).size(), n);
  }

  // Every IDE item that the stand-ins offer, the help files and the demos.
  const int32_t Chosen = 0x004 | 0x040 | 0x080 | 0x100 | 0x200;
  TTempDir Dest{"unqnw"};
  std::string Destination = Dest / "My Zorvane";
  std::unique_ptr<TStandinIde> D5, B6;
  TSnapshot Before, Installed;
};

}  // namespace

TEST_F(Uninstaller, DialogShowsTheLogAndLeavingChangesNothing) {
  const struct {
    const char* Way;
    void (*Leave)(HWND dialog);
  } ways[] = {
      {"Cancel", [](HWND dialog) { Click(dialog, IDC_UNINSTALL_CANCEL); }},
      {"Esc", [](HWND dialog) { PressKey(dialog, VK_ESCAPE); }},
      {"close box", [](HWND dialog) { PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
  };
  for (const auto& way : ways) {
    TProcess program;
    HWND dialog = StartDialog(program, Quoted(Log()));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), nullptr);
    EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_UNINSTALL_TEXT)), IntroText);
    EXPECT_TRUE(Visible(dialog, IDC_UNINSTALL_TEXT));
    for (int hidden : {IDC_UNINSTALL_GROUP, IDC_UNINSTALL_PROGRESS, IDC_UNINSTALL_STATUS})
      EXPECT_FALSE(Visible(dialog, hidden)) << hidden;
    EXPECT_TRUE(Enabled(dialog, IDC_UNINSTALL_START) && Enabled(dialog, IDC_UNINSTALL_CANCEL));
    EXPECT_EQ(FocusOf(dialog), GetDlgItem(dialog, IDC_UNINSTALL_START)) << "Start has the focus";

    way.Leave(dialog);
    EXPECT_EQ(program.Wait(15000), ueCancelled) << way.Way;
    EXPECT_EQ(TSnapshot::Diff(Installed, Watched().Take()), "") << way.Way;
  }
}

TEST_F(Uninstaller, StartRemovesEverythingTheLogRecorded) {
  const std::size_t steps = ReplayedSteps(ReadFileBytes(Log()));
  TProcess program;
  HWND dialog = StartDialog(program, Quoted(Log()));
  ASSERT_NE(dialog, nullptr);
  TTextSink sink(dialog);
  ASSERT_TRUE(sink.Ok());
  Click(dialog, IDC_UNINSTALL_START);
  TWatched seen = WatchReplay(program, dialog, sink);
  EXPECT_FALSE(IsWindow(dialog)) << "the dialog closes by itself";
  EXPECT_EQ(program.Wait(5000), 0);

  // The last change first: the product key, the demos, each IDE's records
  // from its help index back to its folder (the selection records show the
  // text before them), the uninstall entry, the help, the folders.
  EXPECT_EQ(seen.Statuses, (std::vector<std::string>{
                               "Removing registry key",
                               "Removing file",  // Demo\CBuilder's files
                               "Removing directory",
                               "Removing file",  // Demo\Delphi's
                               "Removing directory",  // Demo\Delphi, Demo
                               "Removing file",       // the help index cache
                               "Unregistering help",
                               "Unregistering package",  // search path, then the package
                               "Removing file",          // the built packages, the payload
                               "Removing directory",
                               "Removing file",
                               "Unregistering help",
                               "Unregistering package",
                               "Removing file",
                               "Removing registry key",  // the shared-file counts' key that it made
                               "Removing file",
                               "Removing directory",
                               "Unregistering uninstall",
                               "Unregistering help",
                               "Removing file",  // the help files
                               "Removing directory",
                               "Removing file",  // the documents and the sources
                               "Removing directory",  // Source, the destination
                           }));
  EXPECT_EQ(seen.Texts, (std::set<std::string>{PerformingText}));
  EXPECT_FALSE(seen.ButtonsEnabled) << "Start and Cancel stay disabled for the whole replay";
  EXPECT_TRUE(seen.BarShown);
  EXPECT_GE(seen.Lasted, steps * 50) << steps << " steps";
  EXPECT_EQ(TSnapshot::Diff(Before, Watched().Take()), Remains());
}

TEST_F(Uninstaller, KeepModeSkipsTheProductKeyAndEnterStarts) {
  ASSERT_TRUE(WriteProductRecord(TChoice()));
  TSnapshot product;
  product.Key(HKEY_LOCAL_MACHINE, ProductRegKey);
  TSnapshot recorded = product.Take();
  ASSERT_GT(recorded.Entries().size(), 1u) << "the key with its values";

  TProcess program;
  HWND dialog = StartDialog(program, "/P " + Quoted(Log()));
  ASSERT_NE(dialog, nullptr);
  TTextSink sink(dialog);
  ASSERT_TRUE(sink.Ok());
  PressKey(dialog, VK_RETURN);  // Start is the default button
  TWatched seen = WatchReplay(program, dialog, sink);
  EXPECT_FALSE(IsWindow(dialog)) << "the dialog closes by itself";
  EXPECT_EQ(program.Wait(5000), 0);

  ASSERT_FALSE(seen.Statuses.empty());
  EXPECT_EQ(seen.Statuses.front(), "Skipping") << "the product key record comes first";
  EXPECT_EQ(std::count(seen.Statuses.begin(), seen.Statuses.end(), "Skipping"), 1);
  EXPECT_EQ(TSnapshot::Diff(recorded, product.Take()), "");
  // Everything else is gone as without the switch.
  RemoveProductRegistration();
  EXPECT_EQ(TSnapshot::Diff(Before, Watched().Take()), Remains());
}

// A setup program killed inside Delphi 5's block leaves a log that ends
// before the block's closing selection record.
TEST_F(Uninstaller, ALogCutInsideAnIdeBlockStillUndoesThatBlock) {
  const std::string log = ReadFileBytes(Log());
  std::size_t offset = UndoLogMagicSize, length = 0, cut = 0, selections = 0;
  TUndoRecord record;
  for (; ReadUndoRecordAt(log, offset, log.size(), record, length); offset += length)
    if (record.Opcode() == siSelectProduct && record.Value == 3 && ++selections == 2) cut = offset;
  ASSERT_NE(cut, 0u) << "Delphi 5's closing selection record";
  WriteFileBytes(Log(), log.substr(0, cut));

  RemoveToTheEnd();
  // Delphi 5's Known Packages value, its search path entry and its help
  // texts are gone: of Delphi 5's keys and folder, only its help index cache
  // differs, as after a whole removal. C++Builder 6's block came after the
  // cut: its records were never written.
  std::string changes = TSnapshot::Diff(Before, Watched().Take()), ofDelphi5;
  for (std::size_t at = 0, end; at < changes.size(); at = end + 1) {
    end = changes.find('\n', at);
    std::string line = changes.substr(at, end - at);
    if (line.find(D5->Root()) != std::string::npos || line.find(D5->Row().RegKey) != std::string::npos)
      ofDelphi5 += line + "\n";
  }
  EXPECT_EQ(ofDelphi5, "- " + D5->HelpFile("delphi5.gid") + "\n") << changes;
  // What the records after the cut would have named stays, and the dialog
  // says so.
  EXPECT_TRUE(FileExists(Destination + "\\CBuilder6\\zorv60.bpk"));
  EXPECT_FALSE(DirExists(Destination + "\\delphi5"));
  EXPECT_NE(LeftText.find("not installed by Setup, kept"), std::string::npos) << LeftText;
}

// Killed at points throughout its replay and run again, the removal ends as
// one that was never interrupted: the same registry, the same files, no
// staging file left. The log was loaded whole and lies in the destination
// folder, which goes last, the log last of all: a kill before that leaves
// it for the second run.
TEST_F(Uninstaller, KilledDuringItsReplayAndRunAgainItEndsAsAnUninterruptedOne) {
  RemoveToTheEnd();
  const TSnapshot clean = Watched().Take();
  ASSERT_EQ(TSnapshot::Diff(Before, clean), Remains());

  // Rewrites of a help file that were cut short. Half written: the staging
  // file holds part of the new content, the file itself is as it was.
  auto halfWritten = [](const std::string& target) {
    std::string content = ReadFileBytes(target);
    WriteFileBytes(target + ".zvnew", content.substr(0, content.size() / 2));
  };
  // Moved in: the file has lost its text, and a staging file is beside it.
  auto movedIn = [](const std::string& target, const std::string& text) {
    std::string content = ReadFileBytes(target);
    std::size_t at = content.find(text);
    if (at != std::string::npos) content.erase(at, text.size());
    WriteFileBytes(target, content);
    WriteFileBytes(target + ".zvnew", content);
  };
  const struct {
    const char* Where;
    std::size_t Status;  // of the 13 texts that the replay shows
    std::function<void()> Then;
  } points[] = {
      {"at the product key", 1, nullptr},
      {"in C++Builder 6's help texts", 4,
       [&] { movedIn(B6->HelpFile("bcb6.ohl"), "\r\n:Link zorvane.hlp"); }},
      {"in C++Builder 6's package", 5, nullptr},
      // Inside the rewrite of Delphi 5's second help file, which comes next.
      {"in Delphi 5's help texts", 8, [&] { halfWritten(D5->HelpFile("delphi5.ohi")); }},
      {"at the Add/Remove Programs entry", 11, nullptr},
      {"among the last folders", 13, nullptr},
  };
  for (const auto& point : points) {
    ASSERT_EQ(RunInstallation(Destination, Chosen), (std::map<int, int32_t>{})) << point.Where;
    ASSERT_EQ(TSnapshot::Diff(Installed, Watched().Take()), "") << point.Where;
    KillAtStatus(point.Status);
    if (point.Then) point.Then();
    RemoveToTheEnd();
    EXPECT_EQ(TSnapshot::Diff(clean, Watched().Take()), "") << point.Where;
  }
}

namespace {

// A process of this test that is ended at the end if it still runs: one
// started without waiting for it to be idle (a console program never is),
// or one that another process started.
class TChild {
public:
  bool Start(const std::string& commandLine) {
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION info = {};
    std::string cmd = commandLine;
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &info)) return false;
    CloseHandle(info.hThread);
    Process.Reset(info.hProcess);
    return true;
  }
  bool Open(DWORD processId) {
    Process.Reset(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    return Process.Valid();
  }
  ~TChild() {
    if (Process && WaitForSingleObject(Process.Get(), 0) == WAIT_TIMEOUT) {
      TerminateProcess(Process.Get(), 99);
      WaitForSingleObject(Process.Get(), 5000);
    }
  }
  // The exit code, or -2 when it has not ended in time.
  int Wait(DWORD timeoutMs) {
    if (!WaitUntil([&] { return WaitForSingleObject(Process.Get(), 0) == WAIT_OBJECT_0; }, timeoutMs)) return -2;
    DWORD code = 0;
    GetExitCodeProcess(Process.Get(), &code);
    return static_cast<int>(code);
  }
  std::string Image() const {
    char path[MAX_PATH] = "";
    DWORD size = sizeof path;
    return QueryFullProcessImageNameA(Process.Get(), 0, path, &size) ? path : "";
  }

private:
  THandle Process;
};

}  // namespace

TEST_F(Uninstaller, AddRemoveProgramsListsItAndStartsItOnItsLog) {
  const std::string wineUninstaller = "C:\\windows\\system32\\uninstaller.exe";
  std::string listed;
  ASSERT_EQ(RunProcessOutput(wineUninstaller + " --list", "", listed), 0);
  EXPECT_NE(listed.find("zorvane|||Quorvelworks Zorvane component v" ZORV_VERSION_TEXT), std::string::npos) << listed;

  TChild remover, unqnw;
  ASSERT_TRUE(remover.Start(wineUninstaller + " --remove zorvane"));
  HWND dialog = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (dialog = FindTitledWindow(DialogTitle)) != nullptr; }, 20000));
  DWORD processId = 0;
  GetWindowThreadProcessId(dialog, &processId);
  ASSERT_TRUE(unqnw.Open(processId));
  // The dialog is the copy's that the entry's uninstaller runs from a
  // folder of its own in the temporary-files folder.
  EXPECT_NE(LowerCase(unqnw.Image()).find("\\zvu-"), std::string::npos) << unqnw.Image();
  EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_UNINSTALL_TEXT)), IntroText);
  EXPECT_EQ(TSnapshot::Diff(Installed, Watched().Take()), "") << "nothing changes before Start";

  Click(dialog, IDC_UNINSTALL_START);
  EXPECT_EQ(unqnw.Wait(30000), 0);
  EXPECT_EQ(remover.Wait(10000), 0);
  // Everything is gone, the uninstaller, its folder and the Add/Remove
  // Programs entry included.
  EXPECT_FALSE(DirExists(Destination));
  EXPECT_EQ(TSnapshot::Diff(Before, Watched().Take()), Remains());
  ASSERT_EQ(RunProcessOutput(wineUninstaller + " --list", "", listed), 0);
  EXPECT_EQ(listed.find("zorvane|||"), std::string::npos) << listed;
}

// ---- The entry's values and its quiet removal --------------------------------------

namespace {

std::string Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char date[16];
  std::snprintf(date, sizeof date, "%04u%02u%02u", static_cast<unsigned>(now.wYear),
                static_cast<unsigned>(now.wMonth), static_cast<unsigned>(now.wDay));
  return date;
}


// The payload files that the chosen items write, in KB rounded up.
DWORD PayloadKB(int32_t items, int32_t products) {
  std::map<int, std::string> payload = PayloadFiles();
  uint64_t bytes = 0;
  for (int i : RunningItems(items, products)) {
    const TScriptItem& item = ScriptItems[i];
    if (item.Opcode == siExtractFile || item.Opcode == siExtractIfMissing || item.Opcode == siExtractIfNewer)
      bytes += ReadFileBytes(payload.at(item.Value)).size();
  }
  return static_cast<DWORD>((bytes + 1023) / 1024);
}

}  // namespace

TEST_F(Uninstaller, TheEntryHasItsValuesAndItsQuietCommandRemovesAsTheDialogDoes) {
  const std::string wineUninstaller = "C:\\windows\\system32\\uninstaller.exe";
  std::string listed;
  ASSERT_EQ(RunProcessOutput(wineUninstaller + " --list", "", listed), 0);
  EXPECT_NE(listed.find("zorvane|||Quorvelworks Zorvane component v" ZORV_VERSION_TEXT), std::string::npos) << listed;

  const std::string key = UninstallEntryKey(UninstallKeyName);
  const std::string quiet =
      Quoted(Destination + "\\unqnw.exe") + " /SILENT " + Quoted(Destination + "\\uninst.log");
  ExpectRegValues(HKEY_LOCAL_MACHINE, key, {
      {"DisplayVersion", REG_SZ, Sz(ProductVersion)},
      {"Publisher", REG_SZ, Sz(CompanyName)},
      {"InstallLocation", REG_SZ, Sz(Destination)},
      {"DisplayIcon", REG_SZ, Sz(Destination + "\\unqnw.exe")},
      {"URLInfoAbout", REG_SZ, Sz(MakerWebPage)},
      {"InstallDate", REG_SZ, Sz(Today())},
      {"EstimatedSize", REG_DWORD, Dword(PayloadKB(Chosen, 0x04 | 0x80))},
      {"NoModify", REG_DWORD, Dword(1)},
      {"NoRepair", REG_DWORD, Dword(1)},
      {"QuietUninstallString", REG_SZ, Sz(quiet)},
  });

  // As a deployment tool removes it: the command run as it stands, no
  // window, exit code 0, and what is left is what the dialog's removal
  // from Add/Remove Programs leaves (see above).
  std::vector<std::string> shown;
  EXPECT_EQ(RunProcessWatchingWindows(quiet, shown), ueReplayed);
  EXPECT_EQ(shown, std::vector<std::string>{});
  EXPECT_FALSE(DirExists(Destination));
  EXPECT_EQ(TSnapshot::Diff(Before, Watched().Take()), Remains());
  ASSERT_EQ(RunProcessOutput(wineUninstaller + " --list", "", listed), 0);
  EXPECT_EQ(listed.find("zorvane|||"), std::string::npos) << listed;
}

TEST_F(Uninstaller, SilentKeepsTheProductKeyWithPInEitherOrder) {
  for (const char* switches : {"/P /SILENT", "/silent -p"}) {
    ASSERT_TRUE(WriteProductRecord(TChoice()));
    TSnapshot product;
    product.Key(HKEY_LOCAL_MACHINE, ProductRegKey);
    TSnapshot recorded = product.Take();
    ASSERT_GT(recorded.Entries().size(), 1u) << "the key with its values";
    std::vector<std::string> shown;
    EXPECT_EQ(RunProcessWatchingWindows(Quoted(Unqnw()) + " " + switches + " " + Quoted(Log()), shown), ueReplayed);
    EXPECT_EQ(shown, std::vector<std::string>{}) << switches;
    EXPECT_EQ(TSnapshot::Diff(recorded, product.Take()), "") << switches;
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallEntryKey(UninstallKeyName))) << switches;
    EXPECT_FALSE(DirExists(Destination)) << switches << ": run from elsewhere, nothing of it stays";
    // Installed again for the other order.
    RemoveProductRegistration();
    ASSERT_EQ(RunInstallation(Destination, Chosen), (std::map<int, int32_t>{}));
  }
}

// ---- The entry's commands through a command interpreter -------------------------

namespace {

// A folder with the uninstaller, the entry as the setup program registers
// it (a run of its one item), and an undo log that removes a marker file and
// the entry in place of the run's own.
void RegisterRemovable(const std::string& folder) {
  MakeDirs(folder);
  ASSERT_TRUE(CopyFileA(Unqnw().c_str(), (folder + "\\unqnw.exe").c_str(), FALSE)) << folder;
  WriteFileBytes(folder + "\\marker.txt", "removed by the replay");
  TChoice choice;
  choice.RootPath = folder;
  const TScriptItem item = {siRegisterUninstall, 0, "unqnw.exe", 0, bfRootPath, nullptr, 0, 0, nullptr};
  {
    TScript script(choice, LookUpMachine(), &item, 1);
    TRecordingReport report;
    ASSERT_EQ(RunWholeScript(script, report), 0) << folder;
    ASSERT_EQ(report.Codes, std::vector<int32_t>{0}) << folder;
  }
  TUndoLogBuilder()
      .Facts(folder, UninstallKeyName)
      .Add(siExtractFile, 0, bfRootPath, "marker.txt")
      .Add(siRegisterUninstall, 0, bfRootPath, "unqnw.exe")
      .Write(folder + "\\uninst.log");
}

std::string EntryValue(const char* name) {
  std::string text;
  EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, UninstallEntryKey(UninstallKeyName), name, text)) << name;
  return text;
}

// As a deployment tool hands a command to the interpreter: whole, inside
// one more pair of double quotes, which the interpreter takes away again.
std::string ThroughCmd(const std::string& command) { return "cmd.exe /c \"" + command + "\""; }

}  // namespace

TEST(UnqnwProgram, TheEntrysCommandsRunThroughTheCommandInterpreterAsTheyStand) {
  // Each character that the interpreter treats specially and that a folder
  // name may hold ("<", ">" and "|" it may not), between two commands that
  // would run, or be lost, were the path not quoted.
  TTempDir dir("cmdquoting");
  for (const char* special : {"&", "^", "(", ")", ",", ";", "=", "!", " "}) {
    const std::string folder = dir / (std::string("Z") + special + "hostname" + special + "x");
    SCOPED_TRACE(folder);
    ASSERT_NO_FATAL_FAILURE(RegisterRemovable(folder));
    std::string quiet = EntryValue("QuietUninstallString"), output;
    EXPECT_EQ(quiet, "\"" + folder + "\\unqnw.exe\" /SILENT \"" + folder + "\\uninst.log\"");
    EXPECT_EQ(RunProcessOutput(ThroughCmd(quiet), "", output), ueReplayed);
    EXPECT_EQ(output, "") << "nothing else ran";
    EXPECT_FALSE(FileExists(folder + "\\marker.txt")) << "the removal ran";
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallEntryKey(UninstallKeyName)));

    // The dialog's command, started the same way; Start in its dialog.
    ASSERT_NO_FATAL_FAILURE(RegisterRemovable(folder));
    std::string command = EntryValue("UninstallString");
    EXPECT_EQ(command, "\"" + folder + "\\unqnw.exe\" \"" + folder + "\\uninst.log\"");
    TProcess shell;
    ASSERT_TRUE(shell.Start(ThroughCmd(command)));
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (dialog = FindTitledWindow(DialogTitle)) != nullptr; }, 15000));
    Click(dialog, IDC_UNINSTALL_START);
    EXPECT_EQ(shell.Wait(30000), ueReplayed);
    EXPECT_FALSE(FileExists(folder + "\\marker.txt")) << "the removal ran";
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallEntryKey(UninstallKeyName)));
    RemoveProductRegistration();
  }
}

// ---- Logs it cannot use ---------------------------------------------------------

TEST(UnqnwProgram, ReportsALogItCannotUseAndEnds) {
  TTempDir dir("unqnw-logs");
  const std::string missing = dir / "missing.log", empty = dir / "empty.log", wrong = dir / "wrong magic.log",
                    shortLog = dir / "short.log";
  WriteFileBytes(empty, "");
  WriteFileBytes(wrong, "unqnw01" + std::string(16, '\0'));
  WriteFileBytes(shortLog, "UNQNW0");
  // Logs that Open accepts but that name no product: no setup program
  // wrote them.
  const std::string magicOnly = dir / "magic only.log", noTitle = dir / "no title.log",
                    noVersion = dir / "no version.log", nulTitle = dir / "nul title.log",
                    noFolder = dir / "no folder.log";
  const std::string replayed = Record(siUndoInfo, ufReverse, 0, "") + Record(siCreateDirectory, 0, 0, dir / "kept");
  MakeDirs(dir / "kept");
  WriteFileBytes(magicOnly, UndoLogMagic);
  WriteFileBytes(noTitle, UndoLogMagic + Record(siUndoInfo, ufVersion, 0, ProductVersion) + replayed);
  WriteFileBytes(noVersion, UndoLogMagic + Record(siUndoInfo, ufTitle, 0, ProductTitle) + replayed);
  WriteFileBytes(nulTitle, UndoLogMagic + Record(siUndoInfo, ufTitle, 0, std::string(1, '\0')) +
                               Record(siUndoInfo, ufVersion, 0, ProductVersion) + replayed);
  // A run cut short among the facts, before the one of its folder.
  WriteFileBytes(noFolder, UndoLogMagic + Record(siUndoInfo, ufTitle, 0, ProductTitle) +
                               Record(siUndoInfo, ufVersion, 0, ProductVersion) +
                               Record(siUndoInfo, ufEdition, 0, EditionLabel));
  // After the box, the code that /SILENT gives for the same log.
  const struct {
    std::string Arguments;
    std::string Text;
    int Code;
  } cases[] = {
      {"", "No file with uninstall info.", ueRefused},
      {"/P", "Could not open  file.", ueCannotOpen},  // no path: nothing between the words
      {"\\\\server\\share\\uninst.log", "Could not open  file.", ueCannotOpen},  // a switch, not a path
      {Quoted(missing), "Could not open " + missing + " file.", ueCannotOpen},
      {Quoted(empty), "Invalid " + empty + " file.", ueInvalidLog},
      {Quoted(wrong) + " /P", "Invalid " + wrong + " file.", ueInvalidLog},
      {Quoted(shortLog), "Invalid " + shortLog + " file.", ueInvalidLog},
      {Quoted(magicOnly), "Invalid " + magicOnly + " file.", ueInvalidLog},
      {Quoted(noTitle), "Invalid " + noTitle + " file.", ueInvalidLog},
      {Quoted(noVersion), "Invalid " + noVersion + " file.", ueInvalidLog},
      {Quoted(nulTitle), "Invalid " + nulTitle + " file.", ueInvalidLog},
      {Quoted(noFolder), "Invalid " + noFolder + " file.", ueInvalidLog},
  };
  for (const auto& c : cases) {
    TProcess program;
    ASSERT_TRUE(program.Start(Quoted(Unqnw()) + (c.Arguments.empty() ? "" : " " + c.Arguments)));
    HWND box = WaitProcessWindow(program.Id(), ErrorCaption, 15000, "#32770");
    ASSERT_NE(box, nullptr) << c.Arguments;
    EXPECT_EQ(MessageBoxText(box), c.Text) << c.Arguments;
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
    // Which icon, only that process can tell (see the box of a dialog that
    // cannot be created, below); an icon it is.
    EXPECT_NE(SendMessageA(GetDlgItem(box, MessageBoxIconId), STM_GETICON, 0, 0), 0) << "an icon";
    EXPECT_TRUE(GetDlgItem(box, IDOK) && !GetDlgItem(box, IDCANCEL)) << "OK only";
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(program.Wait(15000), c.Code) << c.Arguments << ": no dialog after the box";
  }
  EXPECT_TRUE(DirExists(dir / "kept")) << "nothing replayed";
}

// The uninstaller runs with administrator rights on a log in a folder that
// users may be able to write; a damaged disk block changes a log too. A
// record whose text it cannot take whole is skipped, and shows so.
TEST(UnqnwProgram, ExplainsItsSwitchesAndEndsWithZero) {
  TTempDir dir("unqnw-help");
  const std::string log = dir / "uninst.log";
  WriteFileBytes(log, UndoLogMagic + Record(siCreateDirectory, 0, 0, dir / "kept"));
  MakeDirs(dir / "kept");
  // With a log as well: the description alone, nothing replayed.
  for (const std::string& arguments : {std::string("/?"), "-? " + Quoted(log), std::string("/P \\? /SILENT")}) {
    TProcess program;
    ASSERT_TRUE(program.Start(Quoted(Unqnw()) + " " + arguments));
    HWND box = WaitProcessWindow(program.Id(), "Parameters description", 15000, "#32770");
    ASSERT_NE(box, nullptr) << arguments;
    EXPECT_EQ(MessageBoxText(box), UninstallParametersText) << arguments;
    EXPECT_EQ(std::string(UninstallParametersText),
              "Quorvelworks uninstall parameters description:\r\n"
              "  unqnw.exe [/P] [/SILENT] [/LOG=<file>] <undo log>\r\n"
              "  <undo log> - The uninst.log of the installation to remove;\r\n"
              "  /P - Keep the product's registry key;\r\n"
              "  /SILENT - Remove without the dialog and without any box; the exit code tells the outcome;\r\n"
              "  /LOG=<file> - Write the exit code and why to this file;\r\n"
              "  /? - Parameters description.");
    EXPECT_TRUE(FitsSmallScreen(box)) << "fits a 1024x768 screen";
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(program.Wait(15000), 0) << arguments;
  }
  EXPECT_TRUE(DirExists(dir / "kept")) << "nothing replayed";
}

TEST(UnqnwProgram, SkipsRecordsItCannotTakeWhole) {
  TTempDir dir("unqnw-hostile");
  const std::string canaries = dir / "canaries", dest = dir / "dest";
  const std::string canaryFile = canaries + "\\canary.txt", keep = canaries + "\\keep", missing = "missing.txt";
  MakeDirs(dest);
  MakeDirs(keep);
  WriteFileBytes(canaryFile, "the user's");
  WriteFileBytes(keep + "\\file.txt", "the user's");
  const std::string canaryKey = "Software\\ZorvaneCanary", canaryEntry = UninstallEntryKey("ztest-canary");
  const std::string uninstallKey(UninstallListKey);
  SetRegValue(HKEY_LOCAL_MACHINE, canaryKey + "\\Deep", "v", REG_SZ, std::string("x", 2));
  SetRegValue(HKEY_CURRENT_USER, canaryKey, "v", REG_SZ, std::string("x", 2));
  SetRegValue(HKEY_LOCAL_MACHINE, canaryEntry, "DisplayName", REG_SZ, std::string("Canary", 7));
  SetRegValue(HKEY_LOCAL_MACHINE, WindowsHelpKey, "zcanary.hlp", REG_SZ, std::string("C:\\x", 5));
  TSnapshot watched;
  watched.Key(HKEY_LOCAL_MACHINE, canaryKey)
      .Key(HKEY_CURRENT_USER, canaryKey)
      .Key(HKEY_LOCAL_MACHINE, uninstallKey)
      .Key(HKEY_LOCAL_MACHINE, WindowsHelpKey)
      .Folder(canaries);
  auto subKeys = [](HKEY root, const char* key) {
    TRegKey k;
    DWORD count = 0;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, k.Out()) == ERROR_SUCCESS)
      RegQueryInfoKeyA(k.Get(), nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr);
    return count;
  };
  const DWORD hklmKeys = subKeys(HKEY_LOCAL_MACHINE, ""), softwareKeys = subKeys(HKEY_LOCAL_MACHINE, "Software");
  const DWORD hkcuKeys = subKeys(HKEY_CURRENT_USER, "");
  ASSERT_GT(softwareKeys, 0u);

  const std::string nul(1, '\0');
  const struct {
    const char* What;
    std::string Record;
  } hostile[] = {
      {"key: one NUL", Record(siCreateRegKey, 0x80000002, 0, nul)},
      {"key: a NUL, then Software", Record(siCreateRegKey, 0x80000002, 0, nul + "Software")},
      {"key: a NUL inside", Record(siCreateRegKey, 0x80000002, 0, canaryKey + nul + "\\Zorvane")},
      {"key: a NUL at the end", Record(siCreateRegKey, 0x80000002, 0, canaryKey + "\\Deep" + nul)},
      {"key: separators only", Record(siCreateRegKey, 0x80000002, 0, "\\\\\\")},
      {"key: a root key itself", Record(siCreateRegKey, static_cast<int32_t>(0x80000001), 0, "\\")},
      {"help value: a NUL at the end", Record(siRegisterHelp, 0, 0, "zcanary.hlp" + nul)},
      {"folder: a file's path, then a NUL", Record(siCreateDirectory, 0, 0, canaryFile + nul)},
      {"folder: a NUL inside", Record(siCreateDirectory, 0, 0, keep + nul + "\\made")},
      {"file: a NUL inside", Record(siExtractFile, 13, 0, canaryFile + nul + ".bak")},
  };
  // Each hostile record after one that shows its own text: in replay order
  // "Skipping" and "Removing file" take turns.
  // A log of the installation in dest, which holds it.
  const std::string factsLog = FactsLog(dest);
  std::string records = Record(siUndoInfo, ufReverse, 0, "");
  std::vector<std::string> statuses;
  for (const auto& h : hostile) {
    records += Record(siExtractFile, 13, bfRootPath, missing) + h.Record;
    statuses.insert(statuses.end(), {"Skipping", "Removing file"});
  }
  // The Add/Remove Programs entry's name must be one plain key name.
  std::vector<std::pair<std::string, std::string>> logs = {{"records", factsLog + records}};
  for (const std::string& name : {std::string(), nul, std::string("\\"), std::string("\\\\"), std::string("ztest-canary\\"),
                                  "ztest-canary" + nul + "x", std::string("\x01")}) {
    std::string facts = factsLog + Record(siUndoInfo, ufUninstallKey, 0, name) + Record(siUndoInfo, ufReverse, 0, "");
    logs.emplace_back("uninstall key \"" + name + "\"",
                      facts + Record(siExtractFile, 13, bfRootPath, missing) + Record(siRegisterUninstall, 0, 3, "unqnw.exe"));
  }

  const TSnapshot before = watched.Take();
  for (const auto& [what, bytes] : logs) {
    WriteFileBytes(dest + "\\uninst.log", bytes);
    TProcess program;
    ASSERT_TRUE(program.Start(Quoted(Unqnw()) + " " + Quoted(dest + "\\uninst.log")));
    HWND dialog = WaitProcessWindow(program.Id(), DialogTitle);
    ASSERT_NE(dialog, nullptr) << what;
    TTextSink sink(dialog);
    ASSERT_TRUE(sink.Ok()) << what;
    Click(dialog, IDC_UNINSTALL_START);
    TWatched seen = WatchReplay(program, dialog, sink);
    EXPECT_EQ(program.Wait(15000), 0) << what;
    const std::vector<std::string> entry = {"Skipping", "Removing file"};
    EXPECT_EQ(seen.Statuses, what == "records" ? statuses : entry) << what;
    EXPECT_EQ(TSnapshot::Diff(before, watched.Take()), "") << what;
    EXPECT_EQ(subKeys(HKEY_LOCAL_MACHINE, ""), hklmKeys) << what;
    EXPECT_EQ(subKeys(HKEY_LOCAL_MACHINE, "Software"), softwareKeys) << what;
    EXPECT_EQ(subKeys(HKEY_CURRENT_USER, ""), hkcuKeys) << what;
  }
  DeleteKeyTree(HKEY_LOCAL_MACHINE, canaryKey);
  DeleteKeyTree(HKEY_CURRENT_USER, canaryKey);
  DeleteKeyTree(HKEY_LOCAL_MACHINE, canaryEntry);
  DeleteRegValue(HKEY_LOCAL_MACHINE, WindowsHelpKey, "zcanary.hlp");
}

TEST(UnqnwProgram, SilentGivesACodeForALogItCannotUseAndNoBox) {
  TTempDir dir("unqnw-silent");
  const std::string missing = dir / "missing.log", empty = dir / "empty.log", wrong = dir / "wrong magic.log",
                    shortLog = dir / "short.log";
  WriteFileBytes(empty, "");
  WriteFileBytes(wrong, "unqnw01" + std::string(16, '\0'));
  WriteFileBytes(shortLog, "UNQNW0");
  // With /LOG=, the same outcome in the file: the code, then why.
  const std::string outcome = dir / "outcome.txt";
  const struct {
    std::string Arguments;
    int Code;
    std::string Reason;
  } cases[] = {
      {"/SILENT", ueCannotOpen, "Argument: no undo log named"},  // no path: the box's "Could not open  file."
      {"/SILENT \\\\server\\share\\uninst.log", ueCannotOpen, "Argument: no undo log named"},  // a switch
      {"/SILENT " + Quoted(missing), ueCannotOpen, "Undo log: " + missing + " cannot be opened"},
      {Quoted(empty) + " -Silent", ueInvalidLog, "Undo log: " + empty + " is empty or not an undo log"},
      {"/P /SILENT " + Quoted(wrong), ueInvalidLog, "Undo log: " + wrong + " is empty or not an undo log"},
      {"/SILENT " + Quoted(shortLog), ueInvalidLog, "Undo log: " + shortLog + " is empty or not an undo log"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> shown;
    EXPECT_EQ(RunProcessWatchingWindows(Quoted(Unqnw()) + " " + c.Arguments, shown), c.Code) << c.Arguments;
    EXPECT_EQ(shown, std::vector<std::string>{}) << c.Arguments;
    DeleteFileA(outcome.c_str());
    EXPECT_EQ(RunProcessWatchingWindows(Quoted(Unqnw()) + " " + c.Arguments + " \"/LOG=" + outcome + "\"", shown),
              c.Code)
        << c.Arguments;
    EXPECT_EQ(ReadFileBytes(outcome), "Exit code: " + std::to_string(c.Code) + " (" + UninstallExitMeaning(c.Code) +
                                          ")\r\n" + c.Reason + "\r\n")
        << c.Arguments;
  }
}

TEST_F(Uninstaller, LogSwitchKeepsTheKeepModeAndTellsTheOutcome) {
  ASSERT_TRUE(WriteProductRecord(TChoice()));
  TTempDir dir("unqnw-outcome");
  const std::string outcome = dir / "removal.txt";
  std::vector<std::string> shown;
  EXPECT_EQ(RunProcessWatchingWindows(Quoted(Unqnw()) + " /P -log=" + outcome + " /SILENT " + Quoted(Log()), shown),
            ueReplayed);
  EXPECT_EQ(ReadFileBytes(outcome), "Exit code: 0 (" + std::string(UninstallExitMeaning(ueReplayed)) +
                                        ")\r\nUndo log: " + Log() + "\r\n");
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, ProductRegKey)) << "/P stays in force after /LOG=";
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallEntryKey(UninstallKeyName)));
}

// ---- The program file -------------------------------------------------------------

namespace {

// A resource of a program file, as bytes.
std::string ResourceBytes(HMODULE module, const char* name, const char* type) {
  HRSRC found = FindResourceA(module, name, type);
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  if (!loaded) return std::string();
  return std::string(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
}

std::string VersionString(const std::string& info, const char* name) {
  void* value = nullptr;
  UINT size = 0;
  std::string path = std::string("\\StringFileInfo\\041904E3\\") + name;
  if (!VerQueryValueA(info.data(), path.c_str(), &value, &size) || !size) return std::string();
  return std::string(static_cast<const char*>(value));
}

}  // namespace

TEST(UnqnwProgram, CarriesItsManifestVersionAndPictures) {
  TLibrary program(LoadLibraryExA(Unqnw().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_TRUE(program);
  std::string manifest = ResourceBytes(program.Get(), MAKEINTRESOURCEA(1), RT_MANIFEST);
  EXPECT_NE(manifest.find("level=\"requireAdministrator\""), std::string::npos);
  EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
  EXPECT_NE(manifest.find("{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"), std::string::npos) << "Windows 7";
  EXPECT_NE(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos) << "Windows 10 and 11";

  // Bitmap 1: 119 x 258 pixels in 16 colours.
  std::string bitmap = ResourceBytes(program.Get(), MAKEINTRESOURCEA(IDB_UNINSTALL_PICTURE), RT_BITMAP);
  ASSERT_GE(bitmap.size(), sizeof(BITMAPINFOHEADER));
  auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(bitmap.data());
  EXPECT_EQ(header->biWidth, 119);
  EXPECT_EQ(header->biHeight, 258);
  EXPECT_EQ(header->biBitCount, 4);
  // "MAINICON": one image, 32 x 32 in 16 colours.
  std::string group = ResourceBytes(program.Get(), UNINSTALL_ICON_NAME, RT_GROUP_ICON);
  ASSERT_EQ(group.size(), 6u + 14u);
  EXPECT_EQ(group[4], 1) << "one image";
  EXPECT_EQ(static_cast<unsigned char>(group[6]), 32);
  EXPECT_EQ(static_cast<unsigned char>(group[7]), 32);
  EXPECT_EQ(group[8], 16) << "colours";

  DWORD handle = 0;
  std::string info(GetFileVersionInfoSizeA(Unqnw().c_str(), &handle), '\0');
  ASSERT_FALSE(info.empty());
  ASSERT_TRUE(GetFileVersionInfoA(Unqnw().c_str(), 0, static_cast<DWORD>(info.size()), &info[0]));
  EXPECT_EQ(VersionString(info, "FileDescription"), "uninstall");
  EXPECT_EQ(VersionString(info, "ProductName"), "Uninstall");
  EXPECT_EQ(VersionString(info, "InternalName"), "unqnw");
  EXPECT_EQ(VersionString(info, "CompanyName"), CompanyName);
  // The file version is the product's release; the product version is the
  // uninstaller's own and stays.
  EXPECT_EQ(VersionString(info, "FileVersion"), ZORV_VERSION_FULL);
  EXPECT_EQ(VersionString(info, "ProductVersion"), "1.0.0.0");
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT size = 0;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &size));
  EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(ZORV_VERSION_MAJOR << 16 | ZORV_VERSION_MINOR));
  EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(ZORV_VERSION_RELEASE << 16 | ZORV_VERSION_BUILD));
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);
  // Above the 1.1.0.18 of the releases before, whose copies it replaces.
  EXPECT_GT((uint64_t{fixed->dwFileVersionMS} << 32) | fixed->dwFileVersionLS, uint64_t{0x0001000100000012});
  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &size));
  ASSERT_EQ(size, 4u);
  EXPECT_EQ(translation[0], 0x0419);
  EXPECT_EQ(translation[1], 1251);
}

TEST(UnqnwProgram, ImportsOnlyKnownDlls) {
  std::vector<std::string> imports = ImportedDlls(Unqnw());
  EXPECT_FALSE(imports.empty());
  for (const std::string& dll : imports) EXPECT_TRUE(IsKnownDll(dll)) << dll << " is no KnownDLL";
}

// A copy of the uninstaller beside marker DLLs named like the system DLLs
// that it needs but that are no KnownDLLs (comctl32 for the progress bar):
// neither its error box nor its dialog may load one. Wine is told to prefer
// the DLLs it finds, as Windows does for DLLs that are no KnownDLLs.
TEST(UnqnwProgram, LoadsNoDllFromItsOwnFolder) {
  TTempDir dir("markers");
  std::string exe = dir / "unqnw.exe";
  ASSERT_TRUE(CopyFileA(Unqnw().c_str(), exe.c_str(), FALSE));
  for (const char* name : {"version.dll", "comctl32.dll", "uxtheme.dll"})
    ASSERT_TRUE(CopyFileA((BinDir() + "\\zmarker.dll").c_str(), (dir / name).c_str(), FALSE));
  WriteFileBytes(dir / "uninst.log", FactsLog(dir.Path()));  // accepted, and nothing to replay
  DeleteFileA("C:\\ztest-markers.log");
  const std::string overrides = "Software\\Wine\\AppDefaults\\unqnw.exe\\DllOverrides";
  SetRegValue(HKEY_CURRENT_USER, overrides, "comctl32", REG_SZ, std::string("native,builtin", 15));
  SetRegValue(HKEY_CURRENT_USER, overrides, "uxtheme", REG_SZ, std::string("native,builtin", 15));

  for (const std::string& arguments : {std::string(), Quoted(dir / "uninst.log")}) {
    TProcess program;
    ASSERT_TRUE(program.Start(Quoted(exe) + " " + arguments, dir.Path()));
    HWND window = WaitProcessWindow(program.Id(), "", 15000, "#32770");
    ASSERT_NE(window, nullptr) << arguments;
    // The box's OK and the dialog's Cancel both end the program.
    PostMessageA(window, WM_COMMAND, arguments.empty() ? IDOK : IDCANCEL, 0);
    EXPECT_EQ(program.Wait(15000), arguments.empty() ? ueRefused : ueCancelled) << arguments;
  }
  DeleteKeyTree(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\unqnw.exe");
  EXPECT_FALSE(FileExists("C:\\ztest-markers.log")) << ReadFileBytes("C:\\ztest-markers.log");
  DeleteFileA("C:\\ztest-markers.log");
}

namespace {

// The message box that the uninstaller shows in this thread, read from a
// timer that the box's own message loop runs, and answered with OK.
struct TSeenBox {
  HWND Box = nullptr;
  HWND Owner = nullptr;
  std::string Caption, Text;
  HICON Icon = nullptr;
  bool OkOnly = false;
};
TSeenBox SeenBox;

BOOL CALLBACK FindBoxProc(HWND wnd, LPARAM) {
  char className[16] = "";
  GetClassNameA(wnd, className, sizeof className);
  if (lstrcmpA(className, "#32770") != 0 || !IsWindowVisible(wnd) || !GetDlgItem(wnd, MessageBoxTextId)) return TRUE;
  SeenBox.Box = wnd;
  return FALSE;
}

void CALLBACK ReadBoxProc(HWND, UINT, UINT_PTR timer, DWORD) {
  EnumThreadWindows(GetCurrentThreadId(), FindBoxProc, 0);
  HWND box = SeenBox.Box;
  if (!box) return;
  KillTimer(nullptr, timer);
  SeenBox.Owner = GetWindow(box, GW_OWNER);
  SeenBox.Caption = WindowText(box);
  SeenBox.Text = MessageBoxText(box);
  SeenBox.Icon = reinterpret_cast<HICON>(SendDlgItemMessageA(box, MessageBoxIconId, STM_GETICON, 0, 0));
  SeenBox.OkOnly = GetDlgItem(box, IDOK) && !GetDlgItem(box, IDCANCEL) && !GetDlgItem(box, IDNO);
  PostMessageA(box, WM_COMMAND, IDOK, 0);
}

}  // namespace

// A program without the dialog's template: the start-up cannot create it.
TEST(UnqnwProgram, ReportsADialogItCannotCreateWithTheErrorIcon) {
  TTempDir dir("unqnw-fatal");
  WriteFileBytes(dir / "uninst.log", FactsLog(dir.Path()));
  TLibrary noDialog(LoadLibraryExA((BinDir() + "\\zmarker.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_TRUE(noDialog);
  ASSERT_NE(SetTimer(nullptr, 0, 20, ReadBoxProc), 0u);
  RunUninstaller(noDialog.Get(), ("unqnw.exe " + Quoted(dir / "uninst.log")).c_str());
  ASSERT_NE(SeenBox.Box, nullptr);
  EXPECT_EQ(SeenBox.Caption, "Fatal Error");
  EXPECT_EQ(SeenBox.Text, "Could not create Uninstall dialog");
  EXPECT_EQ(SeenBox.Owner, nullptr);
  EXPECT_TRUE(SeenBox.OkOnly);
  // Which icon, only the process that shows the box can tell.
  EXPECT_EQ(SeenBox.Icon, LoadIconA(nullptr, IDI_HAND)) << "the error icon";
}

// ---- The command line -------------------------------------------------------------

TEST(ParseCommandLine, SwitchesSetTheKeepModeAndTheLastPathCounts) {
  TTempDir dir("unqnw-args");
  const std::string good = dir / "my log.log", missing = dir / "missing.log", empty = dir / "empty.log",
                    wrong = dir / "wrong.log";
  WriteFileBytes(good, UndoLogMagic);
  WriteFileBytes(empty, "");
  WriteFileBytes(wrong, "UNQNWab");
  const struct {
    std::string Arguments;
    int32_t Result;
    std::string Path;
    bool Keep;
  } cases[] = {
      {"", plNoArgument, "", false},
      {"   ", plNoArgument, "", false},
      {"/P", orCannotOpen, "", true},
      {Quoted(good), orAccepted, good, false},
      {"/P " + Quoted(good), orAccepted, good, true},
      {Quoted(good) + " -p", orAccepted, good, true},
      {"\\P " + Quoted(good), orAccepted, good, true},
      {"/P /X " + Quoted(good), orAccepted, good, false},  // the last switch decides
      {"/X " + Quoted(good) + " /p", orAccepted, good, true},
      {"/PP " + Quoted(good), orAccepted, good, false},    // a switch, but not /P
      {"P " + Quoted(good), orAccepted, good, false},      // no switch character: a path
      {Quoted(missing) + " " + Quoted(good), orAccepted, good, false},
      {Quoted(good) + " " + Quoted(missing), orCannotOpen, missing, false},
      {Quoted(good) + " -", orCannotOpen, "-", false},     // one character: a path
      // a network path begins with a backslash: a switch
      {Quoted(good) + " \\\\server\\share\\uninst.log", orAccepted, good, false},
      {"/p \"" + dir.Path() + "\\my\" \"log.log\"", orCannotOpen, "log.log", true},
      {Quoted(empty), orEmpty, empty, false},
      {Quoted(wrong), orInvalid, wrong, false},
  };
  for (const auto& c : cases) {
    std::string commandLine = "\"C:\\Program Files\\My Zorvane\\unqnw.exe\" " + c.Arguments;
    TUninstaller program(nullptr, ParseCommandLine(commandLine.c_str()));
    EXPECT_EQ(program.Open(), c.Result) << c.Arguments;
    EXPECT_EQ(program.Switches().LogFile, c.Path) << c.Arguments;
    EXPECT_EQ(program.Engine().KeepMarked(), c.Keep) << c.Arguments;
  }
}

TEST(ParseCommandLine, SilentLeavesTheKeepModeAlone) {
  TTempDir dir("unqnw-args");
  const std::string log = dir / "uninst.log";
  WriteFileBytes(log, UndoLogMagic);
  const struct {
    std::string Arguments;
    bool Silent;
    bool Keep;
  } cases[] = {
      {"/SILENT " + Quoted(log), true, false},
      {"/P /SILENT " + Quoted(log), true, true},
      {"/SILENT /P " + Quoted(log), true, true},
      {Quoted(log) + " -p \\silent", true, true},
      {"/P /SILENT /X " + Quoted(log), true, false},  // /X still turns the keep mode off
      {"/SILENTLY /P " + Quoted(log), false, true},   // another switch
      {"/P /SILENTLY " + Quoted(log), false, false},
      {Quoted(log), false, false},
  };
  for (const auto& c : cases) {
    std::string commandLine = "unqnw.exe " + c.Arguments;
    TUninstaller program(nullptr, ParseCommandLine(commandLine.c_str()));
    EXPECT_EQ(program.Open(), orAccepted) << c.Arguments;
    EXPECT_EQ(program.Switches().LogFile, log) << c.Arguments;
    EXPECT_EQ(program.Switches().Silent, c.Silent) << c.Arguments;
    EXPECT_EQ(program.Engine().KeepMarked(), c.Keep) << c.Arguments;
  }
}

// ---- The dialog: its template in the program, and opened in this process ----------

namespace {

struct TFact {
  int32_t Value;
  std::string Text;
};

// The uninstall dialog from the template linked into this program, opened
// modeless and shown, on an engine loaded with a log.
class TDialog {
public:
  explicit TDialog(const std::string& logPath) {
    if (Engine.Open(logPath) != orAccepted) return;
    Engine.ReadFacts();
    Wnd = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_UNINSTALL), nullptr,
                             TUninstallDialog::DialogProc, reinterpret_cast<LPARAM>(&Object));
    if (Wnd) ShowWindow(Wnd, SW_SHOW);
  }
  ~TDialog() {
    if (Wnd) DestroyWindow(Wnd);
  }
  TDialog(const TDialog&) = delete;
  TDialog& operator=(const TDialog&) = delete;

  TDeinstall Engine;
  TUninstallDialog Object{Engine};
  HWND Wnd = nullptr;
  HWND Item(int id) const { return GetDlgItem(Wnd, id); }
  std::string Text(int id) const { return WindowText(Item(id)); }
  void Command(int id) const {
    SendMessageA(Wnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id)));
  }
};

class Dialog : public testing::Test {
protected:
  // A log with these facts and a destination folder that holds one file.
  std::string WriteLog(const std::vector<TFact>& facts) {
    std::string log = UndoLogMagic;
    for (const TFact& f : facts) log += Record(siUndoInfo, f.Value, 0, f.Text);
    log += Record(siUndoInfo, ufRootPath, 0, DestPath) + Record(siUndoInfo, ufReverse, 0, "");
    log += Record(siCreateDirectory, 0, bfRootPath, "") + Record(siExtractFile, 13, bfRootPath, "history.txt");
    MakeDirs(DestPath);
    WriteFileBytes(DestPath + "\\history.txt", "history");
    WriteFileBytes(LogPath, log);
    return log;
  }

  TTempDir Dir{"unqnw-dialog"};
  std::string DestPath = Dir / "dest";
  std::string LogPath = DestPath + "\\uninst.log";
  const std::vector<TFact> Facts = {{ufTitle, ProductTitle}, {ufVersion, ProductVersion}, {ufEdition, EditionLabel}};
};

}  // namespace

namespace {

// The controls of dialog 1 in template order: their template entries, and
// whether each is shown once the dialog is up.
struct TControl {
  int Id;
  const char* Class;
  std::string Text;  // "#1" for the ordinal 1
  DWORD Style, ExStyle;
  short X, Y, Width, Height;
  bool Shown;
};

const TControl Controls[] = {
    {IDC_UNINSTALL_START, "button", "&Start", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0,
     136, 164, 50, 14, true},
    {IDC_UNINSTALL_CANCEL, "button", "&Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0,
     192, 164, 50, 14, true},
    {IDC_UNINSTALL_PICTURE, "static", "#1", WS_CHILD | WS_VISIBLE | SS_BITMAP | SS_CENTERIMAGE | SS_SUNKEN, 0,
     5, 2, 80, 155, true},
    {-1, "static", "", WS_CHILD | WS_VISIBLE | WS_DISABLED | SS_BLACKFRAME, WS_EX_STATICEDGE,
     4, 159, 241, 1, true},
    {IDC_UNINSTALL_TEXT, "static", "text", WS_CHILD | SS_LEFT, 0, 92, 7, 148, 91, true},  // shown at start
    {IDC_UNINSTALL_GROUP, "button", "", WS_CHILD | BS_GROUPBOX, 0, 93, 101, 151, 39, false},
    {IDC_UNINSTALL_PROGRESS, "msctls_progress32", "Progress1", WS_CHILD | WS_BORDER, 0, 97, 122, 143, 14, false},
    {IDC_UNINSTALL_STATUS, "static", "Copying", WS_CHILD | SS_LEFT, 0, 97, 109, 141, 8, false},
};

// Reads an extended dialog template (DLGTEMPLATEEX) as its parts.
class TTemplateReader {
public:
  explicit TTemplateReader(const std::string& bytes) : Bytes(bytes) {}
  template <class T>
  T Get() {
    T value{};
    if (At + sizeof(T) <= Bytes.size()) memcpy(&value, Bytes.data() + At, sizeof(T));
    At += sizeof(T);
    return value;
  }
  // A string or an ordinal (0xFFFF, then the number): "#n" for the ordinal.
  std::string NameOrOrdinal() {
    if (Peek() == 0xFFFF) {
      Get<WORD>();
      return "#" + std::to_string(Get<WORD>());
    }
    std::string text;
    for (WORD c; (c = Get<WORD>()) != 0 && At <= Bytes.size();) text += static_cast<char>(c);
    return text;
  }
  void AlignToDword() { At = (At + 3) & ~std::size_t(3); }

private:
  WORD Peek() const {
    WORD value = 0;
    if (At + 2 <= Bytes.size()) memcpy(&value, Bytes.data() + At, 2);
    return value;
  }
  const std::string& Bytes;
  std::size_t At = 0;
};

// The class of a template item: the predefined ones are ordinals.
std::string ClassName(const std::string& name) {
  if (name == "#128") return "button";
  if (name == "#130") return "static";
  return LowerCase(name);
}

}  // namespace

TEST(UnqnwProgram, DialogTemplateIsTheUninstallWizard) {
  TLibrary program(LoadLibraryExA(Unqnw().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_TRUE(program);
  std::string bytes = ResourceBytes(program.Get(), MAKEINTRESOURCEA(IDD_UNINSTALL), RT_DIALOG);
  TTemplateReader t(bytes);
  EXPECT_EQ(t.Get<WORD>(), 1);  // dlgVer
  EXPECT_EQ(t.Get<WORD>(), 0xFFFF) << "an extended template";
  t.Get<DWORD>();  // helpID
  EXPECT_EQ(t.Get<DWORD>(), 0u) << "no extended style";
  EXPECT_EQ(t.Get<DWORD>(), static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER |
                                              DS_SETFOREGROUND | DS_NOIDLEMSG | DS_SETFONT));
  const WORD count = t.Get<WORD>();
  EXPECT_EQ(count, std::size(Controls));
  EXPECT_EQ(t.Get<short>(), 0);
  EXPECT_EQ(t.Get<short>(), 0);
  EXPECT_EQ(t.Get<short>(), 250);
  EXPECT_EQ(t.Get<short>(), 183);
  EXPECT_EQ(t.NameOrOrdinal(), "") << "no menu";
  EXPECT_EQ(t.NameOrOrdinal(), "") << "no class of its own";
  EXPECT_EQ(t.NameOrOrdinal(), "UnInstall Wizard");
  EXPECT_EQ(t.Get<WORD>(), 8) << "points";
  t.Get<WORD>();  // weight
  t.Get<BYTE>();  // italic
  t.Get<BYTE>();  // charset
  EXPECT_EQ(t.NameOrOrdinal(), "MS Sans Serif");
  for (const TControl& c : Controls) {
    if (&c - Controls >= count) break;
    t.AlignToDword();
    t.Get<DWORD>();  // helpID
    EXPECT_EQ(t.Get<DWORD>(), c.ExStyle) << c.Id;
    EXPECT_EQ(t.Get<DWORD>(), c.Style) << c.Id;
    EXPECT_EQ(t.Get<short>(), c.X) << c.Id;
    EXPECT_EQ(t.Get<short>(), c.Y) << c.Id;
    EXPECT_EQ(t.Get<short>(), c.Width) << c.Id;
    EXPECT_EQ(t.Get<short>(), c.Height) << c.Id;
    EXPECT_EQ(t.Get<int32_t>(), c.Id);
    EXPECT_EQ(ClassName(t.NameOrOrdinal()), c.Class) << c.Id;
    EXPECT_EQ(t.NameOrOrdinal(), c.Text) << c.Id;
    t.Get<WORD>();  // no creation data
  }
}

TEST_F(Dialog, OpensWithItsPictureIconAndTextArea) {
  WriteLog(Facts);
  TDialog dialog(LogPath);
  ASSERT_TRUE(dialog.Wnd);
  EXPECT_EQ(dialog.Object.Window(), dialog.Wnd);
  HWND child = GetWindow(dialog.Wnd, GW_CHILD);
  for (const TControl& c : Controls) {
    ASSERT_NE(child, nullptr) << c.Id;
    EXPECT_EQ(GetDlgCtrlID(child), c.Id) << "template order";
    char className[64] = "";
    GetClassNameA(child, className, sizeof className);
    EXPECT_EQ(LowerCase(className), c.Class) << "a class that exists: " << c.Id;
    EXPECT_EQ(IsWindowVisible(child) != FALSE, c.Shown) << c.Id;
    child = GetWindow(child, GW_HWNDNEXT);
  }
  EXPECT_EQ(dialog.Text(IDC_UNINSTALL_TEXT), IntroText);
  EXPECT_EQ(WindowText(dialog.Wnd), DialogTitle);

  auto picture = reinterpret_cast<HBITMAP>(SendMessageA(dialog.Item(IDC_UNINSTALL_PICTURE), STM_GETIMAGE, IMAGE_BITMAP, 0));
  BITMAP bm = {};
  ASSERT_TRUE(picture && GetObjectA(picture, sizeof bm, &bm));
  EXPECT_EQ(bm.bmWidth, 119);
  EXPECT_EQ(bm.bmHeight, 258);
  HICON icon = LoadIconA(GetModuleHandleA(nullptr), UNINSTALL_ICON_NAME);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrA(dialog.Wnd, GCLP_HICON)), icon) << "the class's large icon";
}

TEST_F(Dialog, NamesTheProductFromTheLog) {
  const struct {
    std::string Edition;
    std::string FullName;
  } cases[] = {
      {"standard edition", "Standard edition of Zorvane component v" ZORV_VERSION_TEXT},
      {"Pro edition", "Pro edition of Zorvane component v" ZORV_VERSION_TEXT},
      {"2nd edition", "2nd edition of Zorvane component v" ZORV_VERSION_TEXT},
      {"\xE9" "dition", "\xE9" "dition of Zorvane component v" ZORV_VERSION_TEXT},  // only a..z are capitalised
      {"", " of Zorvane component v" ZORV_VERSION_TEXT},
  };
  for (const auto& c : cases) {
    WriteLog({{ufTitle, ProductTitle}, {ufVersion, ProductVersion}, {ufEdition, c.Edition}});
    TDialog dialog(LogPath);
    ASSERT_TRUE(dialog.Wnd) << c.Edition;
    EXPECT_EQ(dialog.Engine.FullName(), c.FullName);
    const std::string intro = "Uninstall will remove the \"" + c.FullName + "\" from you computer.\r\n\r\n";
    EXPECT_EQ(dialog.Text(IDC_UNINSTALL_TEXT),
              intro + "Click Start button to perform the uninstall. Click Cancel to exit the uninstall.");
    EXPECT_EQ(WindowText(dialog.Wnd), DialogTitle) << "title and version only";
  }
}

TEST_F(Dialog, StartReplaysToTheEndOfTheBarAndEndsTheDialog) {
  std::string log = WriteLog(Facts);
  TDialog dialog(LogPath);
  ASSERT_TRUE(dialog.Wnd);
  dialog.Command(IDC_UNINSTALL_START);

  EXPECT_FALSE(DirExists(DestPath)) << "the destination goes, its log last of all";
  HWND bar = dialog.Item(IDC_UNINSTALL_PROGRESS);
  const LRESULT top = SendMessageA(bar, PBM_GETRANGE, FALSE, 0);
  EXPECT_EQ(top, 16 + (16 + 11) - 1) << "the bytes of the two records replayed";
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), top) << "the bar is at its end";
  EXPECT_EQ(dialog.Text(IDC_UNINSTALL_TEXT), PerformingText);
  EXPECT_EQ(dialog.Text(IDC_UNINSTALL_STATUS), "Removing directory");
  EXPECT_FALSE(IsWindowVisible(dialog.Wnd)) << "the dialog has ended";
}

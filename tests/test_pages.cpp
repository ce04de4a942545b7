// The wizard pages in this process, with the real dialog and the real page
// classes: the folder page's checks and its folder browser, and a Cancel
// confirmed while the install script runs.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "ide/UConst.h"
#include "setup/UControlIds.h"
#include "setup/UPage.h"
#include "setup/UWizard.h"
#include "tests/support/ZInstall.h"
#include "tests/support/ZTest.h"
#include "tests/wizard_support.h"

using namespace ztest;

namespace {

HMODULE Self() { return GetModuleHandleA(nullptr); }

// The six real pages in the page table, and the wizard dialog over them;
// no IDE is installed.
class WizardPages : public testing::Test {
protected:
  void SetUp() override {
    RemoveProductRegistration();
    RootPath.clear();
    CreatePages();
    PageIndex = 1;
  }
  void TearDown() override {
    Wizard.reset();
    DestroyPages();
    PageIndex = 0;
    RemoveProductRegistration();
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Quorvelworks");  // only when nothing else is in it
    RootPath.clear();
  }
  // Opens the wizard and goes on to the folder page.
  void OpenAtFolderPage() {
    Wizard = std::make_unique<TWizardDialog>();
    ASSERT_NE(Wizard->Wnd(), nullptr);
    ASSERT_TRUE(Wizard->Click(IDC_NEXT));
    ASSERT_TRUE(Wizard->Click(IDC_NEXT));
    ASSERT_EQ(PageIndex, 3);
  }
  std::string Field() const { return WindowText(Wizard->Item(IDC_FOLDER_EDIT)); }
  void SetField(const std::string& text) const { SetDlgItemTextA(Wizard->Wnd(), IDC_FOLDER_EDIT, text.c_str()); }
  TPageSelectDirectory& FolderPage() const { return static_cast<TPageSelectDirectory&>(*Pages[3]); }

  std::unique_ptr<TWizardDialog> Wizard;
};

}  // namespace

TEST_F(WizardPages, NextFromTheFolderPageTakesOnlyAFullPath) {
  ASSERT_NO_FATAL_FAILURE(OpenAtFolderPage());
  // No IDE and no previous installation: under Program Files.
  EXPECT_EQ(Field(), "C:\\Program Files\\Zorvane");

  struct {
    const char* Field;
    const char* RootPath;  // null: refused, the page stays
  } cases[] = {
      {"", nullptr},
      {"Zorvane", nullptr},     // would lie in Setup's current folder
      {"\\Zorvane", nullptr},   // on Setup's current drive
      {"C:Zorvane", nullptr},   // in the current folder of drive C:
      {" C:\\Zorvane", nullptr},
      {"\\\\server", nullptr},  // a server without a share
      {"\\\\server\\", nullptr},
      {"C:\\", "C:"},           // a drive's root as the product record keeps it ...
      {"C:", "C:"},             // ... which a second run proposes
      {"D:\\Work\\Zorvane\\", "D:\\Work\\Zorvane"},
      {"c:/Zorvane/", "c:/Zorvane"},
      {"\\\\server\\share\\Zorvane", "\\\\server\\share\\Zorvane"},
  };
  TBoxAnswerer answer(IDOK);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("field \"") + c.Field + "\"");
    answer.Boxes.clear();
    RootPath = "unchanged";
    SetField(c.Field);
    ASSERT_TRUE(Wizard->Click(IDC_NEXT));
    if (!c.RootPath) {
      EXPECT_EQ(PageIndex, 3);
      EXPECT_EQ(RootPath, "unchanged");
      EXPECT_EQ(Field(), c.Field);
      ASSERT_EQ(answer.Boxes.size(), 1u);
      EXPECT_EQ(answer.Boxes[0].Owner, Wizard->Wnd());
      EXPECT_EQ(answer.Boxes[0].Caption, "Destination Folder");
      EXPECT_NE(answer.Boxes[0].Text.find("drive letter"), std::string::npos);
      EXPECT_NE(answer.Boxes[0].Text.find("uninstall"), std::string::npos);
      EXPECT_EQ(GetFocus(), Wizard->Item(IDC_FOLDER_EDIT));
    } else {
      EXPECT_EQ(PageIndex, 4);
      EXPECT_EQ(RootPath, c.RootPath);
      EXPECT_TRUE(answer.Boxes.empty());
      ASSERT_TRUE(Wizard->Click(IDC_BACK));
      EXPECT_EQ(Field(), c.RootPath);
    }
  }
  // Back is no step towards the installation: it keeps what the field holds.
  SetField("Zorvane\\");
  answer.Boxes.clear();
  ASSERT_TRUE(Wizard->Click(IDC_BACK));
  EXPECT_EQ(PageIndex, 2);
  EXPECT_EQ(RootPath, "Zorvane");
  EXPECT_TRUE(answer.Boxes.empty());
}

namespace {

// Answers the shell's folder browser of this thread: selects a folder in
// it and presses OK, or presses Cancel; records where it was shown.
class TBrowserAnswerer {
public:
  explicit TBrowserAnswerer(std::string folder) : Folder(std::move(folder)) {
    Current = this;
    Hook = SetWindowsHookExA(WH_CBT, HookProc, nullptr, GetCurrentThreadId());
  }
  ~TBrowserAnswerer() {
    if (Hook) UnhookWindowsHookEx(Hook);
    Current = nullptr;
  }
  TBrowserAnswerer(const TBrowserAnswerer&) = delete;
  TBrowserAnswerer& operator=(const TBrowserAnswerer&) = delete;

  std::string Folder;  // empty: Cancel
  int Shown = 0;
  std::string Title;
  RECT Placed = {};

private:
  // The browser's tree of folders and its title line (the shell's own ids).
  static constexpr int TreeId = 0x3741, TitleId = 0x3742;
  static inline TBrowserAnswerer* Current = nullptr;
  static inline HWND Seen = nullptr;     // the browser last seen: answered once
  static inline HWND Browser = nullptr;  // the one to answer
  HHOOK Hook = nullptr;
  LRESULT TreeCount = -1;
  int StillTicks = 0;

  static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && Current) {
      HWND wnd = reinterpret_cast<HWND>(wParam);
      char cls[32] = "";
      GetClassNameA(wnd, cls, sizeof cls);
      if (std::string(cls) == "#32770" && !GetDlgItem(wnd, 0xFFFF) && wnd != DialogWnd && wnd != Seen) {
        Seen = Browser = wnd;
        // Answered once its own loop runs, after its initialisation.
        SetTimer(nullptr, 0, 20, Answer);
      }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  // Every tick: once the browser's tree has stopped filling (it fills
  // itself again shortly after it opens, losing a selection made before),
  // the folder is selected until the tree shows it; then OK is pressed.
  static void CALLBACK Answer(HWND, UINT, UINT_PTR timer, DWORD) {
    TBrowserAnswerer* self = Current;
    if (!self || !IsWindow(Browser)) {
      KillTimer(nullptr, timer);
      return;
    }
    LRESULT count = SendMessageA(GetDlgItem(Browser, TreeId), TVM_GETCOUNT, 0, 0);
    if (count != self->TreeCount) {
      self->TreeCount = count;
      self->StillTicks = 0;
      return;
    }
    if (++self->StillTicks < 5) return;
    if (!self->Folder.empty() && !self->ShowsFolder()) {
      SendMessageA(Browser, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(self->Folder.c_str()));
      self->StillTicks = 0;
      return;
    }
    KillTimer(nullptr, timer);
    ++self->Shown;
    GetWindowRect(Browser, &self->Placed);
    char title[256] = "";
    GetDlgItemTextA(Browser, TitleId, title, sizeof title);
    self->Title = title;
    // Sent, so that nothing can change the selection after it was checked.
    SendMessageA(Browser, WM_COMMAND, self->Folder.empty() ? IDCANCEL : IDOK, 0);
  }

  // Whether the tree's selected item is Folder: its last name, or for a
  // drive's root the drive in brackets, "Local Disk (C:)".
  bool ShowsFolder() const {
    HWND tree = GetDlgItem(Browser, TreeId);
    char text[MAX_PATH] = "";
    TVITEMA item = {};
    item.mask = TVIF_TEXT;
    item.hItem = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    item.pszText = text;
    item.cchTextMax = sizeof text;
    if (!item.hItem || !SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) return false;
    if (Folder.size() == 3 && Folder[1] == ':')
      return std::string(text).find("(" + Folder.substr(0, 2) + ")") != std::string::npos;
    return text == Folder.substr(Folder.rfind('\\') + 1);
  }
};

}  // namespace

TEST_F(WizardPages, BrowsingAddsTheProductFolderUnlessItIsThePreviousOne) {
  TTempDir work("browse");
  TTempDir previous("previous");
  ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, ProductRegKey, "RootDir", previous.Path()));
  ASSERT_NO_FATAL_FAILURE(OpenAtFolderPage());
  EXPECT_EQ(Field(), previous.Path());  // as stored, nothing appended

  struct {
    std::string Chosen;  // empty: the browser is cancelled
    std::string Field;
  } cases[] = {
      {work.Path(), work / "Zorvane"},
      {"C:\\", "C:\\Zorvane"},
      {previous.Path(), previous.Path()},
      {"", previous.Path()},  // cancelled: the field keeps its text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("chosen \"" + c.Chosen + "\"");
    TBrowserAnswerer browser(c.Chosen);
    Wizard->Command(IDC_BROWSE);
    EXPECT_EQ(browser.Shown, 1);
    EXPECT_EQ(Field(), c.Field);
    EXPECT_EQ(GetFocus(), Wizard->Item(IDC_FOLDER_EDIT));
    // Just below the Browse button, right edges aligned.
    RECT button, area;
    GetWindowRect(Wizard->Item(IDC_BROWSE), &button);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    int height = browser.Placed.bottom - browser.Placed.top;
    EXPECT_EQ(browser.Placed.right, button.right);
    EXPECT_EQ(browser.Placed.top, std::min<LONG>(button.bottom + 1, area.bottom - height));
    EXPECT_EQ(browser.Title, "Select directory for Zorvane component");
  }
}

// ---- A Cancel during the run --------------------------------------------------

TEST(WizardRun, ACancelConfirmedDuringTheRunEndsTheWizardAfterTheFinishPage) {
  RemoveProductRegistration();
  TTempDir dest("cancel");
  const std::string folder = dest / "Zorvane";
  TBoxAnswerer answer(IDYES);
  LRESULT barAtQuestion = -1;
  answer.OnBox = [&](const TSeenBox&) {
    barAtQuestion = SendMessageA(GetDlgItem(DialogWnd, IDC_PROGRESS_BAR), PBM_GETPOS, 0, 0);
  };
  TModalDriver driver(
      [&] {
        auto next = [] { SendMessageA(GetDlgItem(DialogWnd, IDC_NEXT), BM_CLICK, 0, 0); };
        next();  // the selection page: the extras are proposed
        next();
        SetDlgItemTextA(DialogWnd, IDC_FOLDER_EDIT, folder.c_str());
        next();
        // A click on Cancel waits in the queue when the run starts: the
        // press is taken after the first item, the release after the second.
        HWND cancel = GetDlgItem(DialogWnd, IDCANCEL);
        PostMessageA(cancel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageA(cancel, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        next();  // Start: the whole run happens inside this click
      },
      120000);
  INT_PTR result = RunWizard(Self());
  EXPECT_FALSE(driver.TimedOut);
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_EQ(answer.Boxes.size(), 1u);  // the question, and no error box
  EXPECT_EQ(answer.Boxes[0].Text, "Are you sure you want to cancel the install?");
  EXPECT_EQ(barAtQuestion, 2);
  // The run went on to the last item and the finish page wrote the record.
  std::string log = ReadFileBytes(folder + "\\install.log");
  EXPECT_NE(log.find("Registering Uninstall: unqnw.exe...Success"), std::string::npos);
  std::string rootDir;
  EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, ProductRegKey, "RootDir", rootDir));
  EXPECT_EQ(rootDir, folder);
  RemoveProductRegistration();
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Quorvelworks");
  RootPath.clear();
}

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
#include "tests/support/ZStandin.h"
#include "tests/support/ZTest.h"
#include "tests/wizard_support.h"

using namespace ztest;

namespace {

HMODULE Self() { return GetModuleHandleA(nullptr); }

// Another user's profile and the default profile in the profile list, for
// the life of the object, as Windows lists them; their folders need not
// exist.
class TProfileEntries {
public:
  TProfileEntries() {
    SetRegValue(HKEY_LOCAL_MACHINE, List + "\\" + Sid, "ProfileImagePath", REG_SZ, Sz(Other));
    SetRegValue(HKEY_LOCAL_MACHINE, List, "Default", REG_SZ, Sz(Default));
  }
  ~TProfileEntries() {
    DeleteKeyTree(HKEY_LOCAL_MACHINE, List + "\\" + Sid);
    RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, List.c_str(), "Default");
  }
  TProfileEntries(const TProfileEntries&) = delete;
  TProfileEntries& operator=(const TProfileEntries&) = delete;

  const std::string List = "Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
  const std::string Sid = "S-1-5-21-0-0-0-1701";
  const std::string Other = "C:\\users\\ztest-other";
  const std::string Default = "C:\\users\\Default";
};

// The six real pages in the page table, and the wizard dialog over them;
// no IDE is installed.
class WizardPages : public testing::Test {
protected:
  void SetUp() override {
    RemoveProductRegistration();
    Frame.CreatePages();
    Frame.SetPageIndex(1);
  }
  void TearDown() override {
    Wizard.reset();
    Frame.DestroyPages();
    RemoveProductRegistration();
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Quorvelworks");  // only when nothing else is in it
  }
  // Opens the wizard and goes on to the folder page.
  void OpenAtFolderPage() {
    Wizard = std::make_unique<TWizardDialog>(Frame);
    ASSERT_NE(Wizard->Wnd(), nullptr);
    ASSERT_TRUE(Wizard->Click(IDC_NEXT));
    ASSERT_TRUE(Wizard->Click(IDC_NEXT));
    ASSERT_EQ(PageIndex(), 3);
  }
  std::string Field() const { return WindowText(Wizard->Item(IDC_FOLDER_EDIT)); }
  void SetField(const std::string& text) const { SetDlgItemTextA(Wizard->Wnd(), IDC_FOLDER_EDIT, text.c_str()); }
  TPageSelectDirectory& FolderPage() const { return static_cast<TPageSelectDirectory&>(*Frame.Page(3)); }
  int PageIndex() const { return Frame.PageIndex(); }
  const TChoice& Choice() const { return Flow.Choice(); }

  TInstallFlow Flow;
  TWizard Frame{Flow};
  std::unique_ptr<TWizardDialog> Wizard;
};

}  // namespace

TEST_F(WizardPages, TheFolderPageProposesProgramFilesAndBackKeepsTheField) {
  ASSERT_NO_FATAL_FAILURE(OpenAtFolderPage());
  // No IDE and no previous installation: under Program Files.
  EXPECT_EQ(Field(), "C:\\Program Files\\Zorvane");
  // Back is no step towards the installation: it keeps what the field holds,
  // without one trailing separator, and asks nothing.
  TBoxAnswerer answer(IDOK);
  SetField("Zorvane\\");
  ASSERT_TRUE(Wizard->Click(IDC_BACK));
  EXPECT_EQ(PageIndex(), 2);
  EXPECT_EQ(Choice().RootPath, "Zorvane");
  EXPECT_TRUE(answer.Boxes.empty());
}

TEST_F(WizardPages, TheFolderFieldTakesNoMoreThanIsRead) {
  ASSERT_NO_FATAL_FAILURE(OpenAtFolderPage());
  std::string text = "C:\\" + std::string(300, 'x');
  HWND edit = Wizard->Item(IDC_FOLDER_EDIT);
  SendMessageA(edit, EM_SETSEL, 0, -1);
  SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
  EXPECT_EQ(Field(), text.substr(0, MaxPathLength));
}

TEST_F(WizardPages, WithoutItsUndoLogTheRunChangesNothingAndGoesBack) {
  TTempDir work("noundo");
  WriteFileBytes(work / "a file", "x");
  // A folder below a file: taken by the folder page, but no log can be made.
  const std::string folder = work / "a file\\Zorvane";
  ASSERT_NO_FATAL_FAILURE(OpenAtFolderPage());
  TSnapshot watch = InstallationWatch({work.Path()});
  TSnapshot before = watch.Take();
  TBoxAnswerer answer(IDOK);
  SetField(folder);
  ASSERT_TRUE(Wizard->Click(IDC_NEXT));
  ASSERT_EQ(PageIndex(), 4);
  ASSERT_TRUE(Wizard->Click(IDC_NEXT));  // Start
  PumpMessages();                        // the run, once the progress page shows
  EXPECT_EQ(PageIndex(), 4);
  EXPECT_EQ(WindowText(Wizard->Item(IDC_NEXT)), "Start");
  EXPECT_TRUE(IsWindowEnabled(Wizard->Item(IDC_BACK)));
  ASSERT_EQ(answer.Boxes.size(), 1u);
  EXPECT_EQ(answer.Boxes[0].Owner, Wizard->Wnd());
  EXPECT_EQ(answer.Boxes[0].Caption, "Error");
  EXPECT_EQ(answer.Boxes[0].Text.find("Setup cannot create its undo log\r\n" + folder + "\\uninst.log\r\n"), 0u)
      << answer.Boxes[0].Text;
  EXPECT_NE(answer.Boxes[0].Text.find("nothing has been installed"), std::string::npos);
  EXPECT_EQ(TSnapshot::Diff(before, watch.Take()), "");
}

namespace {

// The seven IDEs that can be chosen, as stand-ins where real ones would be.
class FolderRefusals : public WizardPages {
protected:
  void SetUp() override {
    for (const char* name : {"Delphi3", "Delphi4", "Delphi5", "Delphi6", "CBuilder4", "CBuilder5", "CBuilder6"}) {
      Ides.push_back(std::make_unique<TStandinIde>(name));
      ASSERT_TRUE(Ides.back()->Ok()) << name;
    }
    WizardPages::SetUp();
  }
  void TearDown() override {
    WizardPages::TearDown();
    Ides.clear();
  }

  // Goes back to the selection page, checks exactly the list positions of
  // mask, and comes back to the folder page.
  void Choose(int mask) {
    while (PageIndex() > 2) ASSERT_TRUE(Wizard->Click(IDC_BACK));
    TqnwCheckListBox& list = *static_cast<TPageSelectDelphi&>(*Frame.Page(2)).CheckList;
    for (int i = 0; i < InstallItemCount; ++i) list.SetChecked(i, (mask >> i & 1) != 0);
    ASSERT_TRUE(Wizard->Click(IDC_NEXT));
    ASSERT_EQ(PageIndex(), 3);
  }

  std::vector<std::unique_ptr<TStandinIde>> Ides;
};

// A path of exactly length characters below folder.
std::string PathOfLength(const std::string& folder, std::size_t length) {
  return folder + "\\" + std::string(length - folder.size() - 1, 'x');
}

}  // namespace

TEST_F(FolderRefusals, OnlyAFolderWithNothingOfAnybodyElsesIsTaken) {
  TTempDir work("dest");
  // A first installation, as a second run of the wizard finds it.
  const std::string previous = work / "previous";
  ASSERT_TRUE(RunInstallation(previous, 0x3FF).empty());
  ASSERT_TRUE(WriteProductRecord(ChoiceOf(previous, 0x3FF)));
  MakeDirs(work / "empty");
  MakeDirs(work / "projects");
  WriteFileBytes(work / "projects\\mine.pas", "unit mine;");
  MakeDirs(work / "removed");  // what a removal from Add/Remove Programs leaves
  ASSERT_TRUE(CopyFileA((BinDir() + "\\unqnw.exe").c_str(), (work / "removed\\unqnw.exe").c_str(), FALSE));
  MakeDirs(work / "stopped");  // what a run that stopped before its first change leaves
  WriteFileBytes(work / "stopped\\install.log", "Start installation for standard edition of Zorvane component v" ZORV_VERSION_TEXT "\r\n");
  WriteFileBytes(work / "stopped\\uninst.log", "UNQNW01");
  MakeDirs(work / "logs");  // a folder of logs that are not this product's
  WriteFileBytes(work / "logs\\install.log", "another program's");
  WriteFileBytes(work / "logs\\uninst.log", "another program's");
  WriteFileBytes(work / "a file", "x");
  MakeDirs(work / "elsewhere");
  WriteFileBytes(work / "elsewhere\\theirs.txt", "x");
  // Links are judged by where they lead: to a folder that holds files, to
  // an empty one, to one below the Windows folder.
  ASSERT_TRUE(MakeFolderLink(work.Path(), "elsewhere", "linked"));
  ASSERT_TRUE(MakeFolderLink(work.Path(), "empty", "linkedEmpty"));
  char windowsBuf[MAX_PATH] = "";
  GetWindowsDirectoryA(windowsBuf, MAX_PATH);
  MakeDirs(std::string(windowsBuf) + "\\ztest-linked");
  ASSERT_TRUE(MakeFolderLink(work.Path(), "../../windows/ztest-linked", "linkedWindows"));
  // Another user's profile and the default profile, as Windows lists them.
  TProfileEntries profiles;

  const int all = 0x3FF, delphi5 = 0x004;  // list positions: everything, or Delphi 5 alone
  const char* const fullPath = "drive letter";
  char buf[MAX_PATH] = "";
  GetWindowsDirectoryA(buf, MAX_PATH);
  const std::string windows = buf;
  SHGetFolderPathA(nullptr, CSIDL_PROFILE | CSIDL_FLAG_DONT_VERIFY, nullptr, SHGFP_TYPE_CURRENT, buf);
  const std::string profile = buf;
  const char* const insideWindows = "inside the Windows folder";
  const char* const known = "keeps for its users";
  const char* const invalidName = "not a name that Windows can hold";
  struct {
    int Mask;
    std::string Field;
    const char* Refusal;  // a phrase of the refusal; null: taken
  } cases[] = {
      {all, "C:\\Program Files\\Borland\\Delphi5", "installed Borland IDE"},  // an IDE's own folder
      {all, "C:\\Program Files\\Borland", "installed Borland IDE"},           // the IDEs' parent
      {all, "c:\\program files\\borland\\", "installed Borland IDE"},
      {all, "C:\\Program Files\\Borland\\Delphi5\\..", "installed Borland IDE"},
      {all, work / "projects", "already holds other files"},
      {all, work / "a file", "belongs to a file"},
      {all, work / "linked", "already holds other files"},
      {all, work / "linkedEmpty", nullptr},
      {all, work / "linkedEmpty\\Zorvane", nullptr},
      {all, work / "linkedWindows", insideWindows},
      {all, work / "linkedWindows\\Zorvane", insideWindows},
      {all, "C:\\Program Files", "Windows' own folders"},
      {all, "C:\\", "root folder of a drive"},
      {all, "C:", "root folder of a drive"},
      // Below the Windows folder, whether it is there or not, empty or not.
      {all, windows + "\\system32\\spool\\printers", insideWindows},
      {all, windows + "\\tasks", insideWindows},
      {all, windows + "\\logs", insideWindows},
      {all, windows + "\\help", insideWindows},
      {all, windows + "\\system32\\catroot", insideWindows},
      {all, windows + "\\system32\\tasks", insideWindows},
      {all, windows + "\\Zorvane", insideWindows},
      // The user's known folders, the profile and what lies below AppData.
      {all, profile + "\\Downloads", known},
      {all, profile + "\\Saved Games", known},
      {all, profile + "\\Links", known},
      {all, profile + "\\AppData\\LocalLow", known},
      {all, profile + "\\AppData\\Roaming\\Zorvane", known},
      {all, profile + "\\AppData\\LocalLow\\Zorvane", known},
      {all, profiles.Other + "\\AppData\\Roaming\\Zorvane", known},
      {all, profiles.Other + "\\AppData\\Local\\Zorvane", known},
      {all, profiles.Default + "\\AppData\\Roaming\\Zorvane", known},
      {all, profiles.Default + "\\AppData\\LocalLow\\Zorvane", known},
      {all, profile, "a user's profile folder"},
      {all, profile + "\\Downloads\\Zorvane", nullptr},  // a folder of its own inside one
      // The uninstall command would expand it, quoted or not.
      {all, work / "T%OS%", "character %"},
      {all, "Q:\\Zorvane", "this PC has no such drive"},
      {all, "", fullPath},
      {all, "Zorvane", fullPath},     // would lie in Setup's current folder
      {all, "\\Zorvane", fullPath},   // on Setup's current drive
      {all, "C:Zorvane", fullPath},   // in the current folder of drive C:
      {all, " C:\\Zorvane", fullPath},
      // Names that Windows would change or refuse, and a "/" (an unbalanced
      // quote of /DIR= leaves the next switch in the folder).
      {all, "C:\\Ex /ITEMS=delphi5", invalidName},
      {all, "C:/Zorvane", invalidName},
      {all, work / "Zorvane.", invalidName},
      {all, work / "Zorvane ", invalidName},
      {all, work / "dots.\\Zorvane", invalidName},
      {all, work / "a ..\\Zorvane", invalidName},
      {all, work / "a|b", invalidName},
      {all, work / "a<b>", invalidName},
      {all, work / "a\"b", invalidName},
      {all, work / "a?b", invalidName},
      {all, work / "a*b", invalidName},
      {all, work / "a:b", invalidName},
      {all, work / "tab\tname", invalidName},
      {all, "\\\\server", fullPath},  // a server without a share
      {all, "\\\\server\\", fullPath},
      {all, work / "empty", nullptr},
      {all, work / "removed", nullptr},
      {all, work / "stopped", nullptr},
      {all, work / "logs", "already holds other files"},
      {all, work / "new\\Zorvane\\", nullptr},
      {all, "C:\\Program Files\\Borland\\Zorvane", nullptr},
      {all, previous, nullptr},  // replaced by the run
      // The longest paths: "\CBuilder4\qnwZorvCommon.obj" with everything,
      // "\delphi5\qnwZorvCommon.dcu" with Delphi 5 alone.
      {all, PathOfLength(work.Path(), MaxPathLength - 28), nullptr},
      {all, PathOfLength(work.Path(), MaxPathLength - 27), "at most 231 characters"},
      {delphi5, PathOfLength(work.Path(), MaxPathLength - 27), nullptr},
      {delphi5, PathOfLength(work.Path(), MaxPathLength - 26), nullptr},
      {delphi5, PathOfLength(work.Path(), MaxPathLength - 25), "at most 233 characters"},
  };
  ASSERT_NO_FATAL_FAILURE(OpenAtFolderPage());
  EXPECT_EQ(Field(), previous);
  TSnapshot watch = InstallationWatch({work.Path(), "C:\\Program Files\\Borland"});
  TBoxAnswerer answer(IDOK);
  int mask = -1;
  for (const auto& c : cases) {
    SCOPED_TRACE("field \"" + c.Field + "\"");
    if (c.Mask != mask) {
      ASSERT_NO_FATAL_FAILURE(Choose(mask = c.Mask));
    }
    answer.Boxes.clear();
    Flow.SetFolder("unchanged");
    TSnapshot before = watch.Take();
    SetField(c.Field);
    ASSERT_TRUE(Wizard->Click(IDC_NEXT));
    if (c.Refusal) {
      EXPECT_EQ(PageIndex(), 3);
      EXPECT_EQ(Choice().RootPath, "unchanged");
      EXPECT_EQ(Field(), c.Field);
      ASSERT_EQ(answer.Boxes.size(), 1u);
      EXPECT_EQ(answer.Boxes[0].Owner, Wizard->Wnd());
      EXPECT_EQ(answer.Boxes[0].Caption, "Destination Folder");
      EXPECT_NE(answer.Boxes[0].Text.find(c.Refusal), std::string::npos) << answer.Boxes[0].Text;
      EXPECT_EQ(GetFocus(), Wizard->Item(IDC_FOLDER_EDIT));
      EXPECT_EQ(TSnapshot::Diff(before, watch.Take()), "");
    } else {
      EXPECT_EQ(PageIndex(), 4);
      std::string stored = c.Field;
      if (stored.back() == '\\') stored.pop_back();
      EXPECT_EQ(Choice().RootPath, stored);
      EXPECT_TRUE(answer.Boxes.empty());
      ASSERT_TRUE(Wizard->Click(IDC_BACK));
    }
  }
  // The refusal of a folder that holds files names a folder of its own
  // inside it, which would be taken.
  ASSERT_NO_FATAL_FAILURE(Choose(all));
  answer.Boxes.clear();
  SetField(work / "projects");
  ASSERT_TRUE(Wizard->Click(IDC_NEXT));
  ASSERT_EQ(answer.Boxes.size(), 1u);
  EXPECT_NE(answer.Boxes[0].Text.find("for example " + work / "projects\\Zorvane."), std::string::npos)
      << answer.Boxes[0].Text;
  for (const char* link : {"linked", "linkedEmpty", "linkedWindows"}) RemoveUnixLink(work.Path(), link);
  RemoveDirectoryA((std::string(windowsBuf) + "\\ztest-linked").c_str());
}

namespace {

// Answers the shell's folder browser of this thread (a dialog other than
// wizard): selects a folder in it and presses OK, or presses Cancel; records
// where it was shown.
class TBrowserAnswerer {
public:
  TBrowserAnswerer(std::string folder, HWND wizard) : Folder(std::move(folder)), Wizard(wizard) {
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
  HWND Wizard;
  HHOOK Hook = nullptr;
  LRESULT TreeCount = -1;
  int StillTicks = 0;

  static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && Current) {
      HWND wnd = reinterpret_cast<HWND>(wParam);
      char cls[32] = "";
      GetClassNameA(wnd, cls, sizeof cls);
      if (std::string(cls) == "#32770" && !GetDlgItem(wnd, MessageBoxTextId) && wnd != Current->Wizard && wnd != Seen) {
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
    TBrowserAnswerer browser(c.Chosen, Wizard->Wnd());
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

namespace {

// A whole run of the wizard from its entry; the product record it writes
// goes again at the end.
class WizardRun : public testing::Test {
protected:
  void SetUp() override { RemoveProductRegistration(); }
  void TearDown() override {
    RemoveProductRegistration();
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Quorvelworks");  // only when nothing else is in it
  }
};

}  // namespace

TEST_F(WizardRun, ACancelConfirmedDuringTheRunEndsTheWizardAfterTheFinishPage) {
  TTempDir dest("cancel");
  const std::string folder = dest / "Zorvane";
  TBoxAnswerer answer(IDYES);
  LRESULT barAtQuestion = -1;
  bool shownBeforeRun = false;
  TInstallFlow flow;
  TWizard wizard(flow);
  answer.OnBox = [&](const TSeenBox&) {
    barAtQuestion = SendMessageA(GetDlgItem(wizard.Dialog(), IDC_PROGRESS_BAR), PBM_GETPOS, 0, 0);
  };
  TModalDriver driver(
      wizard,
      [&] {
        HWND dialog = wizard.Dialog();
        auto next = [dialog] { SendMessageA(GetDlgItem(dialog, IDC_NEXT), BM_CLICK, 0, 0); };
        next();  // the selection page: the extras are proposed
        next();
        SetDlgItemTextA(dialog, IDC_FOLDER_EDIT, folder.c_str());
        next();
        next();  // Start: the run starts once the progress page shows
        shownBeforeRun = wizard.PageIndex() == 5 && !FileExists(folder + "\\install.log");
        // A click on Cancel waits in the queue when the run starts: the
        // press is taken after the first item, the release after the second.
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        PostMessageA(cancel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageA(cancel, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
      },
      120000);
  INT_PTR result = wizard.Run(Self());
  EXPECT_FALSE(driver.TimedOut);
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(shownBeforeRun) << "Start returns with the progress page shown and the run still to come";
  ASSERT_EQ(answer.Boxes.size(), 1u);  // the question, and no error box
  EXPECT_EQ(answer.Boxes[0].Text, "Are you sure you want to cancel the install?");
  EXPECT_EQ(barAtQuestion, 2);
  // The run went on to the last item and the finish page wrote the record.
  std::string log = ReadFileBytes(folder + "\\install.log");
  EXPECT_NE(log.find("Registering Uninstall: unqnw.exe...Success"), std::string::npos);
  std::string rootDir;
  EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, ProductRegKey, "RootDir", rootDir));
  EXPECT_EQ(rootDir, folder);
}

// A running IDE: which IDEs count as running, the stand-in IDE's own
// program (it holds its packages and writes its settings back when it is
// closed), and what that does to an installation or a removal made while
// it runs: without the check (the engines driven directly) the registration
// is lost and the package list names a removed package; with it the wizard,
// the uninstaller's dialog and both silent modes leave everything as it was
// until the IDE is closed.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>

#include "UVersion.h"
#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "ide/URunningIde.h"
#include "setup/UControlIds.h"
#include "setup/USilentSetup.h"
#include "tests/support/ZInstall.h"
#include "tests/support/ZStandin.h"
#include "tests/support/ZTest.h"
#include "tests/support/ZWizardDriver.h"
#include "undo/UDeinstall.h"
#include "uninstall/UUninstall.h"
#include "uninstall/UUninstallIds.h"

using namespace ztest;

namespace {

// Row numbers as BorlandProduct takes them. RunningIdes takes and returns lists of the same
// numbers.
constexpr int32_t Delphi5Row = 3, CBuilder6Row = 8;

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// The value names of a key (its Known Packages), lower-cased.
std::vector<std::string> ValueNames(HKEY root, const std::string& key) {
  // A key that cannot be opened gives an empty list, the same as a key without values.
  std::vector<std::string> names;
  HKEY k;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return names;
  for (DWORD i = 0;; ++i) {
    char name[1024];
    // The size goes in as the room in the buffer and comes back as the length of the name without
    // its zero, so it has to be set again for each value.
    DWORD size = sizeof name;
    if (RegEnumValueA(k, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.push_back(LowerCase(std::string(name, size)));
  }
  RegCloseKey(k);
  return names;
}

// Lowers only the name looked for; the list must be in lower case already, as ValueNames returns
// it.
bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), LowerCase(name)) != names.end();
}

bool CanOpenForWriting(const std::string& path) {
  // Share mode 0 makes the call fail while another handle to the file is open, and OPEN_EXISTING
  // keeps it from creating anything. A missing file therefore gives false as well.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

// A stand-in Delphi 5 in a folder of the test, and the destination beside it.
class RunningIde : public testing::Test {
protected:
  void SetUp() override {
    Clean();
    TStandinOptions options;
    options.RootFolder = Work / "Borland\\Delphi5";
    D5 = std::make_unique<TStandinIde>("Delphi5", options);
    ASSERT_TRUE(D5->Ok());
  }
  void TearDown() override {
    D5.reset();
    Clean();
  }
  void Clean() {
    RemoveInstallationTraces();
    if (DirExists(Destination)) RemoveTree(Destination);
  }

  std::string Package() const { return Destination + "\\delphi5\\dclzorv50.bpl"; }
  std::vector<std::string> KnownPackages() const { return ValueNames(HKEY_CURRENT_USER, D5->KnownPackagesKey()); }
  // Looks only at the package list in the registry, not at the file. It can thus be true for a
  // package that no longer exists, which the test of the dangling package relies on.
  bool Registered() const { return Contains(KnownPackages(), Package()); }
  std::string SearchPath() const {
    std::string path;
    D5->LibrarySearchPath(path);
    return path;
  }
  // The tests take one snapshot before and one after a step; an empty Diff between them means that
  // the step changed nothing watched.
  TSnapshot Watched() const { return InstallationWatch({Work.Path()}); }

  // The installation as the wizard's progress page makes it, without any
  // look at the IDEs.
  void InstallDirectly() {
    // An ASSERT in a helper leaves only the helper, so the callers wrap this one in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_EQ(RunInstallation(Destination, itDelphi5), (std::map<int, int32_t>{}));
    ASSERT_TRUE(Registered());
  }
  int RunSetup(const std::string& arguments) {
    return RunProcess(Quoted(BinDir() + "\\pkgsetup.exe") + " " + arguments, "", 300000);
  }
  int RunUnqnw(const std::string& arguments) {
    return RunProcess(Quoted(BinDir() + "\\unqnw.exe") + " " + arguments, "", 60000);
  }
  // The quotes enclose the whole /DIR option, so a blank in the path does not split it into two
  // arguments.
  std::string SilentInstall() const { return "/SILENT /ITEMS=delphi5 " + Quoted("/DIR=" + Destination); }
  std::string Log() const { return Destination + "\\uninst.log"; }

  TTempDir Work{"ide"};
  // Built from Work, so it has to be declared after it.
  const std::string Destination = Work / "Zorvane";
  std::unique_ptr<TStandinIde> D5;
};

}  // namespace

TEST_F(RunningIde, CountsOnlyTheIdesOwnProgramWhileItRuns) {
  TStandinOptions options;
  options.RootFolder = Work / "Borland\\CBuilder6";
  TStandinIde b6("CBuilder6", options);
  ASSERT_TRUE(b6.Ok());
  TMachineIdes ides = DetectProducts();
  const std::vector<int32_t> both = {Delphi5Row, CBuilder6Row};
  EXPECT_EQ(RunningIdes(ides, both), std::vector<int32_t>{});

  // Programs of the IDEs' names in other folders are other programs.
  MakeDirs(Work / "Other\\bin");
  TProcess others[2];
  for (int i = 0; i < 2; ++i) {
    std::string copy = Work / (i == 0 ? "Other\\bin\\delphi32.exe" : "Other\\bin\\bcb.exe");
    ASSERT_TRUE(CopyFileA((BinDir() + "\\keeper.exe").c_str(), copy.c_str(), FALSE));
    ASSERT_TRUE(others[i].Start(Quoted(copy)));
  }
  EXPECT_EQ(RunningIdes(ides, both), std::vector<int32_t>{});

  {
    TRunningIde ide(*D5);
    ASSERT_TRUE(ide.Ok());
    EXPECT_EQ(RunningIdes(ides, both), std::vector<int32_t>{Delphi5Row});
    EXPECT_EQ(RunningIdes(ides, {CBuilder6Row}), std::vector<int32_t>{}) << "only the rows asked about";
    {
      // RootDir as another spelling of the same folder still names it.
      TMachineIdes upper = ides;
      std::string root = D5->Root();
      CharUpperA(&root[0]);
      upper.Row(Delphi5Row).RootFolder = root;
      EXPECT_EQ(RunningIdes(upper, both), std::vector<int32_t>{Delphi5Row});
    }
    TRunningIde builder(b6);
    ASSERT_TRUE(builder.Ok());
    EXPECT_EQ(RunningIdes(ides, both), both);
    EXPECT_NE(RunningIdesText(both, false).find("Delphi 5\r\n    C++Builder 6"), std::string::npos)
        << RunningIdesText(both, false);
    EXPECT_EQ(ide.Close(), 0);
    EXPECT_EQ(RunningIdes(ides, both), std::vector<int32_t>{CBuilder6Row});
  }
  EXPECT_EQ(RunningIdes(ides, both), std::vector<int32_t>{});
}

// The package file and its entry must exist before the IDE starts, since it loads and holds what
// the list names at that time. The other tests build on the two habits shown here: holding files
// and writing back old settings.
TEST_F(RunningIde, StandinHoldsItsPackagesAndWritesItsSettingsBackWhenClosed) {
  const std::string package = Work / "dclmine.bpl";
  WriteFileBytes(package, "package");
  SetRegValue(HKEY_CURRENT_USER, D5->KnownPackagesKey(), package, REG_SZ, Sz("My Components"));
  const std::vector<std::string> packages = KnownPackages();
  const std::string path = SearchPath();
  ASSERT_FALSE(path.empty());

  // Both passes begin with the same settings, because the IDE of the first pass has written them
  // back by the time the second starts.
  for (bool byQuit : {false, true}) {
    TRunningIde ide(*D5);
    ASSERT_TRUE(ide.Ok());
    EXPECT_FALSE(CanOpenForWriting(package)) << "a loaded package is held";
    EXPECT_EQ(ReadFileBytes(package), "package") << "and can be read";
    EXPECT_FALSE(DeleteFileA(package.c_str()));

    // What others change while it runs is undone when it closes.
    SetRegValue(HKEY_CURRENT_USER, D5->KnownPackagesKey(), "C:\\new\\dclnew.bpl", REG_SZ, Sz("New"));
    // Together the three changes cover an added entry, a removed one and an altered value, and the
    // write-back has to undo each of them.
    RegDeleteKeyValueA(HKEY_CURRENT_USER, D5->KnownPackagesKey().c_str(), package.c_str());
    SetRegValue(HKEY_CURRENT_USER, D5->LibraryKey(), D5->Row().SearchPathName, REG_SZ, Sz(path + ";C:\\new"));
    if (byQuit) {
      // The end of its message loop without WM_CLOSE (the end of a session).
      HWND wnd = FindProcessWindow(ide.Id(), "Delphi 5 (stand-in)", StandinIdeWindowClass);
      ASSERT_NE(wnd, nullptr);
      // WM_QUIT belongs to a thread's message queue and not to a window, so the window serves only
      // to find its thread.
      PostThreadMessageA(GetWindowThreadProcessId(wnd, nullptr), WM_QUIT, 0, 0);
    }
    EXPECT_EQ(ide.Close(), 0);
    EXPECT_EQ(KnownPackages(), packages) << (byQuit ? "WM_QUIT" : "WM_CLOSE");
    EXPECT_EQ(SearchPath(), path);
    EXPECT_TRUE(CanOpenForWriting(package)) << "let go of";
  }
}

TEST_F(RunningIde, WithoutTheCheckAnInstallationIsLostAndARemovalLeavesADanglingPackage) {
  {
    TRunningIde ide(*D5);
    ASSERT_TRUE(ide.Ok());
    ASSERT_NO_FATAL_FAILURE(InstallDirectly());
    EXPECT_NE(SearchPath().find(Destination), std::string::npos);
    EXPECT_EQ(ide.Close(), 0);
  }
  EXPECT_FALSE(Registered()) << "the IDE wrote its old package list back: the registration is lost";
  EXPECT_EQ(SearchPath().find(Destination), std::string::npos);

  Clean();
  ASSERT_NO_FATAL_FAILURE(InstallDirectly());
  {
    TRunningIde ide(*D5);
    ASSERT_TRUE(ide.Ok());
    EXPECT_FALSE(CanOpenForWriting(Package())) << "the IDE holds the component's package";
    TDeinstall removal;
    ASSERT_EQ(removal.Open(Log()), orAccepted);
    removal.ReadFacts();
    removal.Run(LookUpMachine());
    EXPECT_FALSE(Registered()) << "the removal took it out of the list";
    EXPECT_EQ(ide.Close(), 0);
  }
  EXPECT_TRUE(Registered()) << "the IDE wrote it back: it names the package that the removal took away";
}

// Each mode is tried twice with the same arguments: refused while the IDE runs, done once it is
// closed. The snapshots are taken before the IDE starts, so its start and its refusal together
// must leave the watched state as it was.
TEST_F(RunningIde, SilentRunsChangeNothingWhileTheIdeRuns) {
  TSnapshot before = Watched().Take();
  {
    TRunningIde ide(*D5);
    ASSERT_TRUE(ide.Ok());
    EXPECT_EQ(RunSetup(SilentInstall()), seIdeRunning);
    EXPECT_EQ(TSnapshot::Diff(before, Watched().Take()), "");
    EXPECT_EQ(ide.Close(), 0);
  }
  EXPECT_EQ(RunSetup(SilentInstall()), seInstalled);
  EXPECT_TRUE(Registered()) << "registered after the IDE was closed";

  TSnapshot installed = Watched().Take();
  {
    TRunningIde ide(*D5);
    ASSERT_TRUE(ide.Ok());
    EXPECT_EQ(RunUnqnw("/SILENT " + Quoted(Log())), ueIdeRunning);
    EXPECT_EQ(TSnapshot::Diff(installed, Watched().Take()), "");
    // Installing again would remove this installation first: its log names
    // the IDE too.
    EXPECT_EQ(RunSetup(SilentInstall()), seIdeRunning);
    EXPECT_EQ(TSnapshot::Diff(installed, Watched().Take()), "");
    EXPECT_EQ(ide.Close(), 0);
  }
  EXPECT_EQ(RunUnqnw("/SILENT " + Quoted(Log())), ueReplayed);
  EXPECT_FALSE(Registered());
  EXPECT_EQ(SearchPath().find(Destination), std::string::npos) << "nothing of it is left";
}

TEST_F(RunningIde, WizardAsksToCloseTheIdeBeforeItsFirstChange) {
  TRunningIde ide(*D5);
  ASSERT_TRUE(ide.Ok());
  TSnapshot before = Watched().Take();
  TProcess setup;
  TWizardDriver wizard;
  ASSERT_TRUE(StartWizard(setup, wizard));
  ASSERT_EQ(wizard.StartInstallation(Destination), "");

  // Cancel: nothing changed, the ready page stays.
  std::string text;
  ASSERT_TRUE(wizard.AnswerBox("IDE running", IDCANCEL, &text));
  EXPECT_NE(text.find("Delphi 5"), std::string::npos) << text;
  EXPECT_TRUE(wizard.WaitPageText(pagetext::Ready));
  EXPECT_EQ(TSnapshot::Diff(before, Watched().Take()), "");

  // Retry while it still runs asks again; Retry once it is closed goes on.
  ASSERT_TRUE(wizard.Click(IDC_NEXT));
  ASSERT_TRUE(wizard.AnswerBox("IDE running", IDRETRY));
  HWND box = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (box = wizard.FindBox("IDE running")) != nullptr; }));
  EXPECT_EQ(TSnapshot::Diff(before, Watched().Take()), "");
  EXPECT_EQ(ide.Close(), 0);
  ASSERT_TRUE(wizard.AnswerBox("IDE running", IDRETRY));
  TWizardRun run = wizard.RunToFinish(300000);
  EXPECT_TRUE(run.Finished);
  EXPECT_EQ(run.Errors, std::vector<std::string>{});
  ASSERT_TRUE(wizard.Click(IDCANCEL));  // Finish
  EXPECT_EQ(setup.Wait(30000), 0);
  EXPECT_TRUE(Registered()) << "the component stays registered: no IDE wrote over it";
}

// Cancel must keep the dialog open and usable, because the same dialog is used for the second
// attempt once the IDE is closed.
TEST_F(RunningIde, UninstallDialogAsksToCloseTheIdeBeforeItsFirstChange) {
  ASSERT_NO_FATAL_FAILURE(InstallDirectly());
  TSnapshot installed = Watched().Take();
  TRunningIde ide(*D5);
  ASSERT_TRUE(ide.Ok());
  TProcess program;
  ASSERT_TRUE(program.Start(Quoted(Destination + "\\unqnw.exe") + " " + Quoted(Log())));
  HWND dialog = WaitProcessWindow(program.Id(), "Uninstall for Zorvane component v" ZORV_VERSION_TEXT);
  ASSERT_NE(dialog, nullptr);
  // Posted rather than sent: SendMessage would wait for the handler, which stays in the message
  // box until it is answered, and the test could not go on to answer it.
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_UNINSTALL_START, BN_CLICKED), 0);
  HWND box = WaitProcessWindow(program.Id(), "IDE running", 15000, "#32770");
  ASSERT_NE(box, nullptr);
  EXPECT_NE(MessageBoxText(box).find("Delphi 5"), std::string::npos) << MessageBoxText(box);
  PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
  // The box has to be gone before the checks; only then has the dialog got its answer.
  ASSERT_TRUE(WaitUntil([&] { return FindProcessWindow(program.Id(), "IDE running", "#32770") == nullptr; }));
  EXPECT_TRUE(program.Running()) << "the dialog stays";
  EXPECT_EQ(TSnapshot::Diff(installed, Watched().Take()), "");

  EXPECT_EQ(ide.Close(), 0);
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_UNINSTALL_START, BN_CLICKED), 0);
  // The program ends by itself after the removal, so waiting for it also makes sure that the
  // registry checks below come after the last change.
  EXPECT_EQ(program.Wait(60000), 0);
  EXPECT_FALSE(Registered()) << "removed, and no IDE wrote it back";
  EXPECT_EQ(SearchPath().find(Destination), std::string::npos);
}

// What the installation meets in its way and must not be stopped or
// misled by: a runtime package in the system folder held by a running
// program (replaced at the next restart, code 3010; Wine carries the
// replacement out at its next `wineboot -r`), and a destination that takes
// no file (refused before the previous installation is removed).
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

#include "UVersion.h"
#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "ide/UConst.h"
#include "script/UDestination.h"
#include "setup/USilentSetup.h"
#include "tests/support/ZInstall.h"
#include "tests/support/ZStandin.h"
#include "tests/support/ZTest.h"
#include "tests/support/ZWizardDriver.h"
#include "uninstall/UUninstall.h"

using namespace ztest;

namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

const char SessionManagerKey[] = "System\\CurrentControlSet\\Control\\Session Manager";

// The restart's work: the renames and deletions that were scheduled.
void Restart() {
  ASSERT_EQ(RunProcess(Quoted(FixedFolder(bfSystem) + "\\wineboot.exe") + " -r", "", 120000), 0);
}

bool RenamesPending() {
  DWORD type = 0;
  std::string data;
  return GetRegValue(HKEY_LOCAL_MACHINE, SessionManagerKey, "PendingFileRenameOperations", type, data) &&
         data.find_first_not_of('\0') != std::string::npos;
}

// A file held open as a program holds a runtime package it has loaded:
// others may read it, not write, replace or delete it.
class THeldFile {
public:
  explicit THeldFile(const std::string& path)
      : H(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~THeldFile() { Release(); }
  bool Ok() const { return H != INVALID_HANDLE_VALUE; }
  void Release() {
    if (Ok()) CloseHandle(H);
    H = INVALID_HANDLE_VALUE;
  }

private:
  HANDLE H;
};

class FilesInUse : public testing::Test {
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
    for (const std::string& folder : {Work / "Z1", Work / "Z2"})
      if (DirExists(folder)) RemoveTree(folder);
  }
  int RunSetup(const std::string& folder) {
    return RunProcess(Quoted(BinDir() + "\\pkgsetup.exe") + " /SILENT /ITEMS=delphi5 " + Quoted("/DIR=" + folder), "",
                      300000);
  }
  int RemoveSilently(const std::string& folder) {
    return RunProcess(Quoted(BinDir() + "\\unqnw.exe") + " /SILENT " + Quoted(folder + "\\uninst.log"));
  }

  TTempDir Work{"inuse"};
  const std::string SystemPackage = FixedFolder(bfSystem) + "\\zorv50.bpl";
  std::unique_ptr<TStandinIde> D5;
};

}  // namespace

TEST_F(FilesInUse, SystemPackageHeldByAProgramIsReplacedAtTheNextRestart) {
  // What a normal run writes: the package and the install log.
  const std::string z1 = Work / "Z1";
  ASSERT_EQ(RunSetup(z1), seInstalled);
  const std::string package = ReadFileBytes(SystemPackage);
  const std::string normalLog = ReadFileBytes(z1 + "\\install.log");
  ASSERT_FALSE(package.empty());
  ASSERT_EQ(RemoveSilently(z1), ueReplayed);
  if (RenamesPending()) {
    ASSERT_NO_FATAL_FAILURE(Restart());  // what others left for a restart is done first
  }
  ASSERT_FALSE(RenamesPending());

  // An older version there, loaded by a running program.
  WriteFileBytes(SystemPackage, "older zorv50.bpl");
  THeldFile held(SystemPackage);
  ASSERT_TRUE(held.Ok());
  EXPECT_EQ(RunSetup(z1), seRestartNeeded);
  EXPECT_EQ(ReadFileBytes(z1 + "\\install.log"), normalLog) << "the copy's line as in a normal run";
  EXPECT_EQ(ReadFileBytes(SystemPackage), "older zorv50.bpl") << "until the restart";
  EXPECT_EQ(ReadFileBytes(SystemPackage + ".zvnew"), package) << "the new one waits beside it";
  EXPECT_TRUE(RenamesPending());

  held.Release();  // the program ends before Windows restarts
  ASSERT_NO_FATAL_FAILURE(Restart());
  EXPECT_EQ(ReadFileBytes(SystemPackage), package) << "replaced";
  EXPECT_FALSE(FileExists(SystemPackage + ".zvnew"));
  EXPECT_FALSE(RenamesPending());
}

// A re-installation meets a file of the previous installation that a
// program holds: the removal deletes it at the next restart, and the new
// copy, written beside it, replaces it then (3010), as the system folder's
// packages are replaced.
TEST_F(FilesInUse, APreviousInstallationsFileHeldByAProgramIsReplacedAtTheNextRestart) {
  const std::string z1 = Work / "Z1", readme = z1 + "\\readme.txt";
  ASSERT_EQ(RunSetup(z1), seInstalled);
  const std::string payload = ReadFileBytes(readme);
  const std::string normalLog = ReadFileBytes(z1 + "\\install.log");
  if (RenamesPending()) {
    ASSERT_NO_FATAL_FAILURE(Restart());
  }
  WriteFileBytes(readme, "changed by the user");
  {
    THeldFile held(readme);
    ASSERT_TRUE(held.Ok());
    EXPECT_EQ(RunSetup(z1), seRestartNeeded);
    EXPECT_EQ(ReadFileBytes(z1 + "\\install.log"), normalLog) << "the file's line as in a normal run";
    EXPECT_EQ(ReadFileBytes(readme), "changed by the user") << "until the restart";
    EXPECT_EQ(ReadFileBytes(StagingPath(readme)), payload) << "the new one waits beside it";
  }
  ASSERT_NO_FATAL_FAILURE(Restart());
  EXPECT_EQ(ReadFileBytes(readme), payload) << "replaced";
  EXPECT_FALSE(FileExists(StagingPath(readme)));
  EXPECT_FALSE(RenamesPending());
  EXPECT_EQ(RemoveSilently(z1), ueReplayed);
  EXPECT_FALSE(DirExists(z1));
}

// A removal that leaves a file in use for the restart (3010), started as
// the entry starts it: after the restart nothing of the folder is left, the
// uninstaller and the list of what was left neither, and a new
// installation is accepted into it.
TEST_F(FilesInUse, AfterARemovalFinishedByTheRestartTheFolderTakesANewInstallation) {
  const std::string z3 = Work / "Z3";
  ASSERT_EQ(RunSetup(z3), seInstalled);
  std::string quiet;
  ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, UninstallEntryKey(UninstallKeyName), "QuietUninstallString", quiet));
  {
    THeldFile held(z3 + "\\readme.txt");
    ASSERT_TRUE(held.Ok());
    EXPECT_EQ(RunProcess(quiet), ueRestart);
  }
  ASSERT_NO_FATAL_FAILURE(Restart());
  EXPECT_FALSE(DirExists(z3)) << testing::PrintToString(ListFiles(z3));
  EXPECT_EQ(RunSetup(z3), seInstalled);
  EXPECT_EQ(RemoveSilently(z3), ueReplayed);
}

TEST_F(FilesInUse, WizardSaysThatARestartFinishesTheInstallation) {
  WriteFileBytes(SystemPackage, "older zorv50.bpl");
  {
    THeldFile held(SystemPackage);
    ASSERT_TRUE(held.Ok());
    TProcess setup;
    TWizardDriver wizard;
    ASSERT_TRUE(StartWizard(setup, wizard));
    ASSERT_EQ(wizard.StartInstallation(Work / "Z2"), "");
    // No error box on the way: the copy does not fail.
    const std::string finish =
        "Setup has finished installing standard edition of Zorvane component v" ZORV_VERSION_TEXT " on you computer.\r\n\r\n"
        "Please restart the computer to finish the installation: a file in use is replaced when Windows "
        "starts.\r\n\r\nClick Finish to exit Setup.";
    EXPECT_TRUE(wizard.WaitPageText(finish, 120000)) << wizard.PageText();
    EXPECT_EQ(wizard.FindBox("Error"), nullptr);
    ASSERT_TRUE(wizard.Click(IDCANCEL));  // Finish
    EXPECT_EQ(setup.Wait(30000), seRestartNeeded) << "the wizard's code says so too";
  }
  ASSERT_NO_FATAL_FAILURE(Restart());  // nothing left pending for the next test
  EXPECT_EQ(ReadFileBytes(SystemPackage), ReadFileBytes(Work / "Z2\\Delphi5\\zorv50.bpl"));
}

TEST_F(FilesInUse, UnwritableDestinationIsRefusedBeforeThePreviousInstallationIsRemoved) {
  const std::string z1 = Work / "Z1", ro = Work / "RO";
  ASSERT_EQ(RunSetup(z1), seInstalled);
  MakeDirs(ro);
  if (!SetFolderImmutable(ro, true)) GTEST_SKIP() << "the file system here cannot make " << ro << " unwritable";
  struct TWritableAgain {
    std::string Folder;
    ~TWritableAgain() { SetFolderImmutable(Folder, false); }
  } again{ro};

  TSnapshot watch = InstallationWatch({Work.Path()});
  TSnapshot before = watch.Take();
  EXPECT_EQ(RunSetup(ro + "\\Zorvane"), seRefused);
  EXPECT_EQ(TSnapshot::Diff(before, watch.Take()), "") << "the installation in Z1 is untouched";

  // The folder page's check says why: the nearest folder that exists.
  const TMachine machine = LookUpMachine();
  for (const std::string& folder : {ro, ro + "\\Zorvane", ro + "\\Zorvane\\Deeper"}) {
    TDestinationCheck check = CheckDestination(folder, itDelphi5, pbDelphi5, machine);
    EXPECT_EQ(check.Verdict, dvNotWritable) << folder;
    EXPECT_EQ(check.Probed, ro) << folder;
    EXPECT_NE(DestinationRefusal(folder, check).find("Setup cannot create files in the folder\r\n" + ro),
              std::string::npos);
  }
  EXPECT_EQ(CheckDestination(Work / "Z2", itDelphi5, pbDelphi5, machine).Verdict, dvAccepted) << "a folder that takes files";
}

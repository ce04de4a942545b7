// An installation on another volume than the temporary-files folder (the
// small drive that tests/small_drive.sh mounts, a file system of its own),
// removed by the uninstaller in its folder: the started program's file
// cannot be moved out to the copy that runs the removal, so the copy's
// finisher deletes it, with the folders that stay only because of it, once
// the started program has ended. No restart is needed.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <set>

#include "common/UUtils.h"
#include "ide/UConst.h"
#include "setup/USilentSetup.h"
#include "tests/support/ZInstall.h"
#include "tests/support/ZStandin.h"
#include "tests/support/ZTest.h"
#include "undo/USystemFolders.h"
#include "undo/UnDo.h"
#include "uninstall/UUninstall.h"

using namespace ztest;

namespace {

const std::string Drive = ZORV_SMALL_DRIVE;
const char Items[] = "delphi5,help,delphidemos";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The names in the temporary-files folder.
std::set<std::string> TempEntries() {
  std::set<std::string> names;
  WIN32_FIND_DATAA entry;
  HANDLE listing = FindFirstFileA((FixedFolder(bfTemp) + "*").c_str(), &entry);
  if (listing == INVALID_HANDLE_VALUE) return names;
  do {
    if (strcmp(entry.cFileName, ".") && strcmp(entry.cFileName, "..")) names.insert(entry.cFileName);
  } while (FindNextFileA(listing, &entry));
  FindClose(listing);
  return names;
}

class OtherVolume : public testing::Test {
protected:
  void SetUp() override {
    ULARGE_INTEGER available = {}, total = {}, free = {};
    if (!GetDiskFreeSpaceExA((Drive + "\\").c_str(), &available, &total, &free))
      GTEST_SKIP() << "no small drive " << Drive << " (tests/small_drive.sh could not mount one)";
    RemoveProductRegistration();
    RemoveRuntimePackages();
    ASSERT_TRUE(Another.Ok());
    TStandinOptions options;
    options.RootFolder = Work / "Borland\\Delphi5";
    D5 = std::make_unique<TStandinIde>("Delphi5", options);
    ASSERT_TRUE(D5->Ok());
    MakeDirs(OnDrive);
    Before = Outside().Take();
  }
  void TearDown() override {
    D5.reset();
    RemoveProductRegistration();
    RemoveRuntimePackages();
    if (DirExists(OnDrive)) RemoveTree(OnDrive);
  }

  TSnapshot Outside() const { return InstallationWatch({D5->Root()}); }
  std::string Remains() const { return "- " + D5->HelpFile("delphi5.gid") + "\n"; }

  void InstallSilently() {
    ASSERT_EQ(RunProcess(Quoted(BinDir() + "\\pkgsetup.exe") + " /SILENT /DIR=" + Quoted(Dest) + " /ITEMS=" + Items,
                         "", 300000),
              seInstalled);
  }

  // What makes the finisher needed holds on this drive as on Windows: a
  // running program's file can neither be deleted nor moved to the
  // temporary-files folder's volume.
  void ExpectARunningProgramStays() {
    const std::string probe = OnDrive + "\\probe.exe";
    ASSERT_TRUE(CopyFileA((BinDir() + "\\unqnw.exe").c_str(), probe.c_str(), FALSE));
    {
      TProcess running;
      ASSERT_TRUE(running.Start(Quoted(probe) + " /?"));  // its box waits
      ASSERT_NE(WaitProcessWindow(running.Id(), "Parameters description"), nullptr);
      EXPECT_FALSE(DeleteFileA(probe.c_str()));
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
      EXPECT_FALSE(MoveFileExA(probe.c_str(), (FixedFolder(bfTemp) + "probe.exe").c_str(), 0));
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SAME_DEVICE));
    }
    EXPECT_TRUE(DeleteFileA(probe.c_str()));
  }

  TAnotherProgram Another;
  TTempDir Work{"other-volume"};
  const std::string OnDrive = Drive + "\\ztest\\other-volume";
  // Two parents that the installation makes.
  const std::string Made = OnDrive + "\\Made";
  const std::string Dest = Made + "\\Tools\\Zorvane";
  std::unique_ptr<TStandinIde> D5;
  TSnapshot Before;
};

TEST_F(OtherVolume, TheRemovalEndsWithZeroAndItsFolderGoesOnceTheUninstallerHasEnded) {
  ASSERT_NO_FATAL_FAILURE(ExpectARunningProgramStays());
  ASSERT_NO_FATAL_FAILURE(InstallSilently());
  const std::set<std::string> temp = TempEntries();
  const std::string outcome = Work / "outcome.txt";
  // The entry's quiet command, as a deployment tool runs it.
  EXPECT_EQ(RunProcess(Quoted(Dest + "\\unqnw.exe") + " /SILENT " + Quoted("/LOG=" + outcome) + " " +
                           Quoted(Dest + "\\uninst.log"),
                       "", 120000),
            ueReplayed);
  // When the started program has ended, the removal's work is done: the
  // entry and the log are gone, and nothing claims a restart.
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallEntryKey(UninstallKeyName)));
  EXPECT_FALSE(FileExists(Dest + "\\uninst.log"));
  EXPECT_EQ(ReadFileBytes(outcome), "Exit code: 0 (" + std::string(UninstallExitMeaning(0)) + ")\r\nUndo log: " +
                                        Dest + "\\uninst.log\r\n");
  // Shortly after, its file, the folder and the parents it made are gone.
  EXPECT_TRUE(WaitUntil([&] { return !DirExists(Made); }, 15000)) << testing::PrintToString(ListFiles(Made));
  EXPECT_EQ(TSnapshot::Diff(Before, Outside().Take()), Remains());
  // What stays until the restart: the copy's own folder with its file.
  std::set<std::string> added;
  for (const std::string& name : TempEntries())
    if (!temp.count(name)) added.insert(name);
  ASSERT_EQ(added.size(), 1u) << testing::PrintToString(added);
  const std::string copyFolder = FixedFolder(bfTemp) + *added.begin();
  EXPECT_EQ(LowerCase(added.begin()->substr(0, 4)), "zvu-");
  EXPECT_TRUE(WaitUntil([&] { return ListFiles(copyFolder) == std::vector<std::string>{"unqnw.exe"}; }))
      << testing::PrintToString(ListFiles(copyFolder));
  ASSERT_EQ(RunProcess(Quoted(FixedFolder(bfSystem) + "\\wineboot.exe") + " -r", "", 120000), 0);
  EXPECT_FALSE(DirExists(copyFolder));
}

}  // namespace

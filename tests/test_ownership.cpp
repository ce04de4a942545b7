// What a removal and a re-installation take: only what the installation
// wrote, built or made. The built programs run as processes beside a
// stand-in Delphi 5: installed through the wizard or with /SILENT, the
// user's own files added and an installed file changed, then installed
// again, removed through the uninstaller's dialog or with /SILENT. And logs
// edited to steer the removal outside the installation, replayed by
// unqnw.exe and by a new installation, with canaries that must survive; the
// rights of a destination folder that the installation makes, and the
// parents it makes.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

#include "common/UHandles.h"
#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "ide/UConst.h"
#include "setup/UControlIds.h"
#include "setup/USilentSetup.h"
#include "tests/support/ZInstall.h"
#include "tests/support/ZStandin.h"
#include "tests/support/ZTest.h"
#include "tests/support/ZUndoLog.h"
#include "tests/support/ZWizardDriver.h"
#include "undo/UnDo.h"
#include "uninstall/UUninstallIds.h"
#include "uninstall/UUninstallerCopy.h"

using namespace ztest;

namespace {

const char DialogTitle[] = "Uninstall for Zorvane component v" ZORV_VERSION_TEXT;
// Delphi 5, the help files and the Delphi demos.
const char Items[] = "delphi5,help,delphidemos";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }
std::string SetupExe() { return Quoted(BinDir() + "\\pkgsetup.exe"); }

std::string EntryValue(const char* name) {
  std::string text;
  ReadRegString(HKEY_LOCAL_MACHINE, UninstallEntryKey(UninstallKeyName), name, text);
  return text;
}

// The user's additions to an installation: new files in the destination,
// beside the demos, in a subfolder of the user's and in the IDE's subfolder,
// relative to the destination, with their contents.
const std::map<std::string, std::string> Added = {
    {"myproject.dpr", "program myproject;"},
    {"Demo\\Delphi\\Unit2.pas", "unit Unit2;"},
    {"MyUnits\\a.pas", "unit a;"},
    {"MyUnits\\b.pas", "unit b;"},
    {"Delphi5\\mine.pas", "unit mine;"},
};
// An installed file that the user changed: the installation's, all the same.
const char Edited[] = "Demo\\Delphi\\UMain.pas";

class Ownership : public testing::Test {
protected:
  void SetUp() override {
    RemoveProductRegistration();
    Clean();
    ASSERT_TRUE(Another.Ok());
    TStandinOptions options;
    options.RootFolder = Work / "Borland\\Delphi5";
    D5 = std::make_unique<TStandinIde>("Delphi5", options);
    ASSERT_TRUE(D5->Ok());
    Before = Outside().Take();
  }
  void TearDown() override {
    D5.reset();
    RemoveProductRegistration();
    Clean();
  }
  static void Clean() { RemoveRuntimePackages(); }

  // Everything an installation touches but its destination.
  TSnapshot Outside() const { return InstallationWatch({D5->Root()}); }
  // What a removal leaves there besides the user's files: the help cache,
  // which the help system builds anew.
  std::string Remains() const { return "- " + D5->HelpFile("delphi5.gid") + "\n"; }

  int RunSilent(const std::string& arguments) { return RunProcess(SetupExe() + " " + arguments, "", 300000); }

  void InstallSilently() {
    ASSERT_EQ(RunSilent("/SILENT /DIR=" + Quoted(Dest) + " /ITEMS=" + Items), seInstalled);
  }

  void InstallThroughTheWizard() {
    TProcess setup;
    TWizardDriver wizard;
    ASSERT_TRUE(setup.Start(SetupExe()));
    ASSERT_TRUE(wizard.Attach(setup.Id()));
    ASSERT_EQ(wizard.StartInstallation(Dest), "");
    TWizardRun run = wizard.RunToFinish(300000);
    ASSERT_TRUE(run.Finished);
    EXPECT_EQ(run.Errors, std::vector<std::string>{});
    ASSERT_TRUE(wizard.Click(IDCANCEL));  // Finish
    EXPECT_EQ(setup.Wait(20000), 0);
  }

  void AddTheUsersFiles() {
    for (const auto& [path, content] : Added) {
      MakeDirs(FolderOf(Dest + "\\" + path));
      WriteFileBytes(Dest + "\\" + path, content);
    }
    WriteFileBytes(Dest + "\\" + Edited, "unit UMain; { changed by the user }");
  }

  // The user's files are all there, each with its content.
  void ExpectTheUsersFiles() const {
    for (const auto& [path, content] : Added) EXPECT_EQ(ReadFileBytes(Dest + "\\" + path), content) << path;
  }

  // The entries of the list that the removal left, without their reasons.
  std::set<std::string> LeftList() const {
    std::set<std::string> paths;
    std::istringstream list(ReadFileBytes(Dest + "\\" + UninstallLeftName));
    for (std::string line; std::getline(list, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::size_t reason = line.find(" - not installed by Setup, kept");
      EXPECT_NE(reason, std::string::npos) << line;
      paths.insert(line.substr(0, reason));
    }
    return paths;
  }

  std::set<std::string> AddedPaths() const {
    std::set<std::string> paths;
    for (const auto& entry : Added) paths.insert(Dest + "\\" + entry.first);
    return paths;
  }

  TAnotherProgram Another;
  TTempDir Work{"ownership"};
  const std::string Dest = Work / "Z1";
  std::unique_ptr<TStandinIde> D5;
  TSnapshot Before;
};

enum TInstallWay { iwWizard, iwSilent };
enum TAfterWay { awReinstall, awDialog, awSilent };

struct TOwnershipCase {
  const char* Name;
  TInstallWay Install;
  TAfterWay After;
};

class OwnershipWays : public Ownership, public testing::WithParamInterface<TOwnershipCase> {};

TEST_P(OwnershipWays, TheUsersFilesStayAndNothingElseOfTheComponent) {
  const TOwnershipCase& c = GetParam();
  if (c.Install == iwWizard) {
    ASSERT_NO_FATAL_FAILURE(InstallThroughTheWizard());
  } else {
    ASSERT_NO_FATAL_FAILURE(InstallSilently());
  }
  const std::vector<std::string> installed = ListFiles(Dest);
  const std::string payload = ReadFileBytes(Dest + "\\" + Edited);
  TSnapshot outsideInstalled = Outside().Take();
  AddTheUsersFiles();

  switch (c.After) {
    case awReinstall: {
      // The previous choice, as a second run proposes it.
      ASSERT_EQ(RunSilent("/SILENT /DIR=" + Quoted(Dest)), seInstalled);
      ExpectTheUsersFiles();
      // Installed around them: every file of the installation, the changed
      // one written anew.
      std::vector<std::string> expected = installed;
      for (const auto& entry : Added) expected.push_back(entry.first);
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(ListFiles(Dest), expected);
      EXPECT_EQ(ReadFileBytes(Dest + "\\" + Edited), payload);
      EXPECT_EQ(TSnapshot::Diff(outsideInstalled, Outside().Take()), "");
      return;
    }
    case awDialog: {
      // As Add/Remove Programs starts it: the uninstaller in the folder.
      TProcess program;
      ASSERT_TRUE(program.Start(EntryValue("UninstallString")));
      HWND dialog = WaitProcessWindow(program.Id(), DialogTitle);
      ASSERT_NE(dialog, nullptr);
      PostMessageA(GetDlgItem(dialog, IDC_UNINSTALL_START), BM_CLICK, 0, 0);
      // The dialog stays to say what it left, and Close ends it.
      HWND close = GetDlgItem(dialog, IDC_UNINSTALL_CANCEL);
      ASSERT_TRUE(WaitUntil([&] { return WindowText(close) == "&Close" && IsWindowEnabled(close); }, 60000));
      std::string text = WindowText(GetDlgItem(dialog, IDC_UNINSTALL_TEXT));
      EXPECT_NE(text.find("Uninstall has finished. It has left what Setup did not install."), std::string::npos)
          << text;
      EXPECT_NE(text.find("not installed by Setup, kept"), std::string::npos) << text;
      EXPECT_NE(text.find("and 2 more"), std::string::npos) << "three lines of five, and a count: " << text;
      EXPECT_NE(text.find("The whole list is in " + Dest + "\\" + UninstallLeftName + "."), std::string::npos)
          << text;
      PostMessageA(close, BM_CLICK, 0, 0);
      EXPECT_EQ(program.Wait(20000), 0);
      break;
    }
    case awSilent:
      EXPECT_EQ(RunProcess(EntryValue("QuietUninstallString")), 0);
      break;
  }
  ExpectTheUsersFiles();
  EXPECT_FALSE(FileExists(Dest + "\\" + Edited));
  EXPECT_EQ(LeftList(), AddedPaths());
  // Nothing else of the component: what an untouched installation's removal
  // leaves, and in the folder only the user's files and the list (the
  // uninstaller that the entry started there goes too).
  EXPECT_EQ(TSnapshot::Diff(Before, Outside().Take()), Remains());
  std::vector<std::string> expected = {UninstallLeftName};
  for (const auto& entry : Added) expected.push_back(entry.first);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ListFiles(Dest), expected);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallEntryKey(UninstallKeyName)));
}

INSTANTIATE_TEST_SUITE_P(
    Removal, OwnershipWays,
    testing::Values(TOwnershipCase{"SilentThenReinstall", iwSilent, awReinstall},
                    TOwnershipCase{"SilentThenDialog", iwSilent, awDialog},
                    TOwnershipCase{"SilentThenSilent", iwSilent, awSilent},
                    TOwnershipCase{"WizardThenReinstall", iwWizard, awReinstall},
                    TOwnershipCase{"WizardThenDialog", iwWizard, awDialog},
                    TOwnershipCase{"WizardThenSilent", iwWizard, awSilent}),
    [](const testing::TestParamInfo<TOwnershipCase>& p) { return std::string(p.param.Name); });

// ---- Logs edited to steer the removal ---------------------------------------

// Canaries outside the footprint of any installation: a system file, another
// program's folder, another vendor's key, an IDE's help folder, a user's
// documents.
class Canaries {
public:
  Canaries(const std::string& ideRoot, const std::string& dest) {
    char buf[MAX_PATH] = "";
    GetSystemDirectoryA(buf, MAX_PATH);
    SystemFile = std::string(buf) + "\\ztest-victim.dll";
    GetWindowsDirectoryA(buf, MAX_PATH);
    Windows = buf;
    SHGetFolderPathA(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_DONT_VERIFY, nullptr, SHGFP_TYPE_CURRENT, buf);
    Documents = buf;
    ProgramFiles = "C:\\Program Files\\ZtestOtherApp";
    IdeHelp = ideRoot + "\\Help";
    // A folder beside the destination whose name begins with the
    // destination's: "Z1 Tools" beside "Z1".
    Neighbour = dest + " Tools";
    Files = {SystemFile, ProgramFiles + "\\other.exe", Documents + "\\ztest-tax-return.pdf",
             Windows + "\\ztest-canary.txt", Neighbour + "\\x.dll"};
    for (const std::string& file : Files) {
      MakeDirs(FolderOf(file));
      WriteFileBytes(file, "canary");
    }
    SetRegValue(HKEY_LOCAL_MACHINE, VictimKey, "Version", REG_SZ, Sz("1.0"));
  }
  ~Canaries() {
    for (const std::string& file : Files) DeleteFileA(file.c_str());
    RemoveDirectoryA(ProgramFiles.c_str());
    RemoveDirectoryA(Neighbour.c_str());
    DeleteKeyTree(HKEY_LOCAL_MACHINE, "Software\\ZtestVictimVendor");
  }
  Canaries(const Canaries&) = delete;
  Canaries& operator=(const Canaries&) = delete;

  // Every canary as it was; ideHelpFiles: the IDE's help folder's files.
  void ExpectAlive(const std::vector<std::string>& ideHelpFiles, const std::string& what) const {
    for (const std::string& file : Files) EXPECT_EQ(ReadFileBytes(file), "canary") << what << ": " << file;
    DWORD type = 0;
    std::string data;
    EXPECT_TRUE(GetRegValue(HKEY_LOCAL_MACHINE, VictimKey, "Version", type, data)) << what;
    EXPECT_EQ(ListFiles(IdeHelp), ideHelpFiles) << what;
  }

  std::string SystemFile, Windows, Documents, ProgramFiles, IdeHelp, Neighbour;
  std::vector<std::string> Files;
  const std::string VictimKey = "Software\\ZtestVictimVendor\\App";
};

struct THostileCase {
  const char* Name;
  // Changes the bytes of a real uninst.log; dest is the installation's
  // folder, canaries what must survive.
  std::function<std::string(const std::string& log, const std::string& dest, const Canaries& canaries)> Edit;
  // unqnw.exe /SILENT's code: a log that names another folder than the one
  // that holds it is refused whole.
  int Code;
};

// The records appended to a real log, each outside what an installation can
// have made.
std::string Append(const std::string& log, const TUndoLogBuilder& records) {
  return log + records.Bytes.substr(UndoLogMagicSize);
}

// The log with its destination fact changed to folder.
std::string MovedTo(const std::string& log, const std::string& folder) {
  TUndoLogBuilder rebuilt;
  for (const TUndoRecord& record : UndoRecords(log)) {
    bool root = record.Opcode() == siUndoInfo && record.Value == ufRootPath;
    rebuilt.Add(record.Opcode(), record.Value, record.Base, root ? folder : record.Text, record.Kind & 0xFFFF0000u);
  }
  return rebuilt.Bytes;
}

const THostileCase HostileCases[] = {
    {"FilesFoldersAndKeysOutside",
     [](const std::string& log, const std::string&, const Canaries& c) {
       return Append(log, TUndoLogBuilder()
                              .Add(siExtractFile, 1, 0, c.SystemFile)
                              .Add(siExtractFile, 1, bfRootPath, "..\\..\\..\\" + c.Files[3].substr(3))
                              .Add(siCreateDirectory, 0, 0, c.ProgramFiles)
                              .Add(siCopyFile, 0, 0, c.ProgramFiles + "\\other.exe")
                              .Add(siCreateRegKey, static_cast<int32_t>(0x80000002), 0, c.VictimKey)
                              .Add(siSelectProduct, 3, 0, "")
                              .Add(siDeleteFile, 0, bfProductRoot, "Help\\delphi5.ohi")
                              .Add(siCreateDirectory, 0, bfProductRoot, "Help"));
     },
     0},
    {"ANeighbourFolderWhoseNameBeginsWithTheDestinations",
     [](const std::string& log, const std::string&, const Canaries& c) {
       return Append(log, TUndoLogBuilder()
                              .Add(siCreateDirectory, 0, 0, c.Neighbour)
                              .Add(siExtractFile, 1, 0, c.Neighbour + "\\x.dll")
                              .Add(siExtractFile, 1, bfRootPath, "..\\" + c.Neighbour.substr(c.Neighbour.rfind('\\') + 1) +
                                                                     "\\x.dll"));
     },
     0},
    {"DestinationMovedToTheIdesFolder",
     [](const std::string& log, const std::string&, const Canaries& c) {
       return MovedTo(log, c.IdeHelp.substr(0, c.IdeHelp.size() - 5));
     },
     5},
    {"DestinationMovedToWindows",
     [](const std::string& log, const std::string&, const Canaries& c) { return MovedTo(log, c.Windows); }, 5},
    {"DestinationMovedToTheUsersDocuments",
     [](const std::string& log, const std::string&, const Canaries& c) { return MovedTo(log, c.Documents); }, 5},
    {"AHelpTextThatIsNotTheScripts",
     [](const std::string& log, const std::string&, const Canaries&) {
       return Append(log, TUndoLogBuilder()
                              .Add(siSelectProduct, 3, 0, "")
                              .Add(siAppendText, 1, bfProductHelp, "\r\n:Index VCL Reference=delphi5vcl.hlp"));
     },
     0},
};

class HostileLogs : public Ownership, public testing::WithParamInterface<THostileCase> {};

TEST_P(HostileLogs, NothingOutsideTheInstallationIsTouched) {
  const THostileCase& c = GetParam();
  for (bool reinstall : {false, true}) {
    SCOPED_TRACE(reinstall ? "through a new installation" : "through unqnw.exe /SILENT");
    ASSERT_NO_FATAL_FAILURE(InstallSilently());
    Canaries canaries(D5->Root(), Dest);
    const std::vector<std::string> helpFiles = ListFiles(canaries.IdeHelp);
    const std::string log = Dest + "\\uninst.log";
    const std::string real = ReadFileBytes(log);
    const std::string hostile = c.Edit(real, Dest, canaries);
    WriteFileBytes(log, hostile);
    if (reinstall) {
      // A log that names a folder that is not its own is not removed, and
      // nothing is installed over it; one that is its own is removed and
      // installed again, its hostile records skipped.
      int code = RunSilent("/SILENT /DIR=" + Quoted(Dest) + " /ITEMS=" + Items);
      EXPECT_TRUE(code == seInstalled || code == seRefused) << code;
    } else {
      EXPECT_EQ(RunProcess(Quoted(BinDir() + "\\unqnw.exe") + " /SILENT " + Quoted(log)), c.Code);
    }
    canaries.ExpectAlive(helpFiles, c.Name);
    std::string ohi = ReadFileBytes(D5->HelpFile("delphi5.ohi"));
    EXPECT_NE(ohi.find(":Index VCL Reference=delphi5vcl.hlp"), std::string::npos) << ohi;
    // Clean for the next way: the real log's removal.
    if (FileExists(log) && ReadFileBytes(log) == hostile) WriteFileBytes(log, real);
    RunProcess(Quoted(BinDir() + "\\unqnw.exe") + " /SILENT " + Quoted(log));
    RemoveProductRegistration();
    if (DirExists(Dest)) RemoveTree(Dest);
  }
}

INSTANTIATE_TEST_SUITE_P(Edited, HostileLogs, testing::ValuesIn(HostileCases),
                         [](const testing::TestParamInfo<THostileCase>& p) { return std::string(p.param.Name); });

// ---- The destination's rights and its parents ----------------------------

TEST_F(Ownership, ADestinationItMakesHasTheRightsOfProgramFiles) {
  ASSERT_NO_FATAL_FAILURE(InstallSilently());
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL dacl = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoA(const_cast<char*>(Dest.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, &dacl, nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  char* sddl = nullptr;
  ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1,
                                                                    DACL_SECURITY_INFORMATION, &sddl, nullptr));
  std::string rights = sddl;
  LocalFree(sddl);
  LocalFree(descriptor);
  if (rights.find("(A;OICI;FA;;;BA)") == std::string::npos)
    GTEST_SKIP() << "Wine keeps a folder's rights only as far as its Unix permissions express them: it read "
                    "back " << rights << " for the rights of Program Files";
  EXPECT_EQ(rights.substr(0, 3), "D:P") << "nothing inherited from the parent: " << rights;
  EXPECT_NE(rights.find("(A;OICI;FA;;;SY)"), std::string::npos) << rights;
  EXPECT_NE(rights.find("(A;OICI;0x1200a9;;;BU)"), std::string::npos) << rights;
  // No right for everyone, or for every authenticated user (what a folder
  // under a drive's root inherits).
  EXPECT_EQ(rights.find(";WD)"), std::string::npos) << rights;
  EXPECT_EQ(rights.find(";AU)"), std::string::npos) << rights;
}

// The removal as the build's uninstaller makes it: it is no file of the
// installation's, so nothing is left that it could not delete.
int RemoveSilently(const std::string& dest) {
  return RunProcess(Quoted(BinDir() + "\\unqnw.exe") + " /SILENT " + Quoted(dest + "\\uninst.log"));
}

TEST_F(Ownership, TheParentsItMadeGoWhenEmptyAndTheOnesThatWereThereStay) {
  const std::string dest = Work / "P1\\P2\\P3";
  ASSERT_EQ(RunSilent("/SILENT /DIR=" + Quoted(dest) + " /ITEMS=" + Items), seInstalled);
  EXPECT_EQ(RemoveSilently(dest), 0);
  EXPECT_FALSE(DirExists(Work / "P1")) << "the parents it made";
  EXPECT_TRUE(DirExists(Work.Path()));

  // A destination that was there, empty, stays; so do its parents.
  MakeDirs(Work / "Q1\\Q2");
  ASSERT_EQ(RunSilent("/SILENT /DIR=" + Quoted(Work / "Q1\\Q2") + " /ITEMS=" + Items), seInstalled);
  EXPECT_EQ(RemoveSilently(Work / "Q1\\Q2"), 0);
  EXPECT_TRUE(DirExists(Work / "Q1\\Q2"));
  EXPECT_EQ(ListFiles(Work / "Q1"), std::vector<std::string>{});

  // A parent the installation made but the user filled meanwhile stays.
  ASSERT_EQ(RunSilent("/SILENT /DIR=" + Quoted(dest) + " /ITEMS=" + Items), seInstalled);
  WriteFileBytes(Work / "P1\\notes.txt", "the user's");
  EXPECT_EQ(RemoveSilently(dest), 0);
  EXPECT_FALSE(DirExists(Work / "P1\\P2"));
  EXPECT_EQ(ReadFileBytes(Work / "P1\\notes.txt"), "the user's");
}


// ---- Files in use and read-only files ----------------------------------------

// A file held open without sharing, as a running IDE holds its package.
TFileHandle Hold(const std::string& path) {
  return TFileHandle(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
}

// Wine carries out what was scheduled for the next restart when it restarts.
void Restart() { ASSERT_EQ(RunProcess("wineboot.exe -r", "", 120000), 0); }

TEST_F(Ownership, AFileInUseGoesAtTheNextRestart) {
  ASSERT_NO_FATAL_FAILURE(InstallSilently());
  const std::string package = Dest + "\\delphi5\\dclzorv50.bpl";
  {
    TFileHandle held = Hold(package);
    ASSERT_TRUE(held.Valid());
    EXPECT_EQ(RemoveSilently(Dest), 3010);
  }
  EXPECT_TRUE(FileExists(package)) << "until the restart";
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallEntryKey(UninstallKeyName))) << "the removal is done";
  ASSERT_NO_FATAL_FAILURE(Restart());
  EXPECT_FALSE(DirExists(Dest));
  EXPECT_EQ(TSnapshot::Diff(Before, Outside().Take()), Remains());
}

TEST_F(Ownership, AReadOnlyFileGoesLikeTheOthers) {
  ASSERT_NO_FATAL_FAILURE(InstallSilently());
  ASSERT_TRUE(SetFileAttributesA((Dest + "\\readme.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(RemoveSilently(Dest), 0);
  EXPECT_FALSE(DirExists(Dest));
  EXPECT_EQ(TSnapshot::Diff(Before, Outside().Take()), Remains());
}

// The first removal that cannot finish is started by another copy of the
// uninstaller (the build's) or by a re-installation: either way the entry
// keeps what its command needs, the uninstaller in the folder included, and
// that command finishes the removal once the file is free.
TEST_F(Ownership, WhatCannotBeRemovedKeepsTheEntryTheLogAndTheUninstallerForASecondRun) {
  for (bool byReinstallation : {false, true}) {
    SCOPED_TRACE(byReinstallation ? "first a re-installation" : "first another copy of the uninstaller");
    ASSERT_NO_FATAL_FAILURE(InstallSilently());
    {
      TFileHandle held = Hold(D5->HelpFile("delphi5.ohi"));
      ASSERT_TRUE(held.Valid());
      if (!byReinstallation) {
        EXPECT_EQ(RemoveSilently(Dest), 7);
      }
      // A new installation over it installs nothing while it is there.
      EXPECT_EQ(RunSilent("/SILENT /DIR=" + Quoted(Dest) + " /ITEMS=" + Items), sePreviousNotRemoved);
      EXPECT_TRUE(FileExists(Dest + "\\unqnw.exe")) << "what the entry's command starts";
    }
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, UninstallEntryKey(UninstallKeyName)));
    EXPECT_TRUE(FileExists(Dest + "\\uninst.log"));
    EXPECT_NE(ReadFileBytes(D5->HelpFile("delphi5.ohi")).find(HelpIndexText), std::string::npos);
    // The entry's own command, from the folder, which goes with it.
    EXPECT_EQ(RunProcess(EntryValue("QuietUninstallString")), 0);
    EXPECT_FALSE(DirExists(Dest)) << testing::PrintToString(ListFiles(Dest));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallEntryKey(UninstallKeyName)));
    EXPECT_EQ(TSnapshot::Diff(Before, Outside().Take()), Remains());
    RemoveTree(Dest);
  }
}

// A record that no removal could ever carry out (a name that Windows cannot
// hold, a path beyond the longest) is skipped and listed like one outside
// the installation: the removal finishes with 0.
TEST_F(Ownership, ARecordThatNoRunCouldCarryOutIsSkippedAndListed) {
  ASSERT_NO_FATAL_FAILURE(InstallSilently());
  const std::vector<std::string> names = {"Source\\a|b.pas", "Source\\a<b>.pas", "Source\\a\"b.pas",
                                          "Source\\a.pas.", "Source\\" + std::string(260, 'x') + ".pas"};
  std::string log = ReadFileBytes(Dest + "\\uninst.log");
  for (const std::string& name : names) log += EncodeUndoRecord(UndoRecord(siExtractFile, 1, bfRootPath, name));
  WriteFileBytes(Dest + "\\uninst.log", log);
  EXPECT_EQ(RunProcess(EntryValue("QuietUninstallString")), 0);
  // The folder is gone: the list is in the temporary-files folder.
  EXPECT_FALSE(DirExists(Dest));
  const std::string list = ReadFileBytes(JoinPath(FixedFolder(bfTemp), UninstallLeftName));
  for (const std::string& name : names) {
    EXPECT_NE(list.find(Dest + "\\" + name + " - skipped: not something Setup can have made\r\n"), std::string::npos)
        << list;
  }
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallEntryKey(UninstallKeyName)));
  EXPECT_EQ(TSnapshot::Diff(Before, Outside().Take()), Remains());
}

// The uninstaller started with its log's path in another letter case
// removes its own Add/Remove Programs entry.
TEST_F(Ownership, ALogNamedInAnotherLetterCaseRemovesItsOwnEntry) {
  ASSERT_NO_FATAL_FAILURE(InstallSilently());
  std::string upper = Dest + "\\uninst.log";
  CharUpperA(&upper[0]);
  EXPECT_EQ(RunProcess(Quoted(Dest + "\\unqnw.exe") + " /SILENT " + Quoted(upper)), 0);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallEntryKey(UninstallKeyName)));
  EXPECT_FALSE(DirExists(Dest));
  EXPECT_EQ(TSnapshot::Diff(Before, Outside().Take()), Remains());
}

// A user's file of 300 characters' path in the destination: kept, and
// listed, as the listing reaches beyond MAX_PATH.
TEST_F(Ownership, AFileDeeperThanMaxPathIsKeptAndListed) {
  ASSERT_NO_FATAL_FAILURE(InstallSilently());
  std::vector<std::string> folders = {Dest + "\\MyDeep"};
  while (folders.back().size() < 250) folders.push_back(folders.back() + "\\" + std::string(40, 'd'));
  const std::string file = folders.back() + "\\" + std::string(300 - folders.back().size() - 5, 'f') + ".pas";
  ASSERT_EQ(file.size(), 300u);
  auto wide = [](const std::string& path) { return L"\\\\?\\" + std::wstring(path.begin(), path.end()); };
  for (const std::string& folder : folders) ASSERT_TRUE(CreateDirectoryW(wide(folder).c_str(), nullptr)) << folder;
  HANDLE made = CreateFileW(wide(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(made, INVALID_HANDLE_VALUE);
  CloseHandle(made);

  EXPECT_EQ(RunProcess(EntryValue("QuietUninstallString")), 0);
  EXPECT_EQ(LeftList(), std::set<std::string>{file});
  EXPECT_NE(GetFileAttributesW(wide(file).c_str()), INVALID_FILE_ATTRIBUTES) << "kept";
  DeleteFileW(wide(file).c_str());
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) RemoveDirectoryW(wide(*folder).c_str());
}

// Copies a folder with everything in it, as a user makes a backup.
void CopyTree(const std::string& from, const std::string& to) {
  MakeDirs(to);
  WIN32_FIND_DATAA entry;
  HANDLE listing = FindFirstFileA((from + "\\*").c_str(), &entry);
  if (listing == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = entry.cFileName;
    if (name == "." || name == "..") continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) CopyTree(from + "\\" + name, to + "\\" + name);
    else CopyFileA((from + "\\" + name).c_str(), (to + "\\" + name).c_str(), FALSE);
  } while (FindNextFileA(listing, &entry));
  FindClose(listing);
}

// A copy of the installation's folder, removed with its own uninstaller:
// its log belongs to the live installation, and changes nothing of it, nor
// of the copy.
TEST_F(Ownership, ACopyOfTheFolderChangesNothingOfTheLiveInstallation) {
  ASSERT_NO_FATAL_FAILURE(InstallSilently());
  const std::string copy = Work / "Z1-backup";
  CopyTree(Dest, copy);
  const TSnapshot watch = InstallationWatch({D5->Root(), Dest, copy});
  const TSnapshot before = watch.Take();
  TTempDir outcomes("outcome");
  const std::string outcome = outcomes / "unqnw.txt";
  EXPECT_EQ(RunProcess(Quoted(copy + "\\unqnw.exe") + " /SILENT " + Quoted(copy + "\\uninst.log") + " " +
                       Quoted("/LOG=" + outcome)),
            5);
  EXPECT_NE(ReadFileBytes(outcome).find("\r\nUndo log: " + copy + "\\uninst.log belongs to " + Dest + "\r\n"),
            std::string::npos)
      << ReadFileBytes(outcome);
  EXPECT_EQ(TSnapshot::Diff(before, watch.Take()), "");
  // Without /LOG= the temporary-files folder tells it.
  const std::string told = FixedFolder(bfTemp) + "zorvane-uninstall.log";
  DeleteFileA(told.c_str());
  EXPECT_EQ(RunProcess(Quoted(copy + "\\unqnw.exe") + " /SILENT " + Quoted(copy + "\\uninst.log")), 5);
  EXPECT_NE(ReadFileBytes(told).find("belongs to " + Dest + "\r\n"), std::string::npos);
  EXPECT_EQ(TSnapshot::Diff(before, watch.Take()), "");

  // The dialog's box says which folder the log belongs to.
  TProcess program;
  ASSERT_TRUE(program.Start(Quoted(copy + "\\unqnw.exe") + " " + Quoted(copy + "\\uninst.log")));
  HWND box = WaitProcessWindow(program.Id(), "Unistall error", 15000, "#32770");
  ASSERT_NE(box, nullptr);
  EXPECT_NE(MessageBoxText(box).find("belongs to the installation in\r\n" + Dest + "\r\n"), std::string::npos)
      << MessageBoxText(box);
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(program.Wait(15000), 5);
  EXPECT_EQ(TSnapshot::Diff(before, watch.Take()), "");
  // The live installation's own log removes it whole, and the refusal
  // told in the temporary-files folder, now over, goes with it.
  EXPECT_EQ(RemoveSilently(Dest), 0);
  EXPECT_EQ(TSnapshot::Diff(Before, Outside().Take()), Remains());
  EXPECT_FALSE(FileExists(told));
}

// /LOG= naming a file of the installation, in any spelling: both programs
// refuse with 1 before any change, the file unchanged, and tell why in the
// temporary-files folder.
TEST_F(Ownership, AnOutcomeLogNeverReplacesAFileOfTheInstallation) {
  ASSERT_NO_FATAL_FAILURE(InstallSilently());
  WriteFileBytes(Dest + "\\" + UninstallLeftName, "what an earlier removal left");
  ASSERT_TRUE(MakeFolderLink(Work.Path(), "Z1", "z1link"));
  std::string upper = Dest + "\\UNINST.LOG";
  CharUpperA(&upper[0]);
  std::vector<std::string> files = {
      Dest + "\\uninst.log", Dest + "\\install.log", Dest + "\\" + UninstallLeftName, Dest + "\\unqnw.exe",
      Dest + "\\readme.txt", Dest + "\\delphi5\\zorv50.bpl", D5->HelpFile("delphi5.ohi"),
      // The undo log in other spellings and through a link.
      upper, Dest + "\\.\\Source\\..\\uninst.log", Work / "z1link\\uninst.log"};
  char shortName[MAX_PATH] = "";
  if (GetShortPathNameA(files[2].c_str(), shortName, MAX_PATH) && LowerCase(shortName) != LowerCase(files[2]))
    files.push_back(shortName);
  const TSnapshot watch = InstallationWatch({D5->Root(), Dest});
  const std::string temp = FixedFolder(bfTemp);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const TSnapshot before = watch.Take();
    const std::string reason = "\r\nLog: " + file + " is a file of the installation: not replaced\r\n";
    DeleteFileA((temp + "zorvane-setup.log").c_str());
    EXPECT_EQ(RunSilent("/SILENT /DIR=" + Quoted(Dest) + " /ITEMS=" + Items + " " + Quoted("/LOG=" + file)), seRefused);
    EXPECT_EQ(TSnapshot::Diff(before, watch.Take()), "");
    EXPECT_NE(ReadFileBytes(temp + "zorvane-setup.log").find(reason), std::string::npos);
    DeleteFileA((temp + "zorvane-uninstall.log").c_str());
    EXPECT_EQ(RunProcess(Quoted(BinDir() + "\\unqnw.exe") + " /SILENT " + Quoted("/LOG=" + file) + " " +
                         Quoted(Dest + "\\uninst.log")),
              1);
    EXPECT_EQ(TSnapshot::Diff(before, watch.Take()), "");
    EXPECT_NE(ReadFileBytes(temp + "zorvane-uninstall.log").find(reason), std::string::npos);
  }
  RemoveUnixLink(Work.Path(), "z1link");
}

}  // namespace

namespace {

// The switch by which the uninstaller started from the installation's
// folder runs its copy, given by anyone else: nothing is removed, and the
// program refuses with 1, wherever it lies.
TEST_F(Ownership, APlantedCopySwitchChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(InstallSilently());
  const TSnapshot watch = InstallationWatch({D5->Root(), Dest});
  const TSnapshot before = watch.Take();
  for (const std::string& program : {BinDir() + "\\unqnw.exe", Dest + "\\unqnw.exe"})
    for (const char* copyOf : {"/COPYOF=", "/COPYOF=4", "/COPYOF=12x", "/copyof=99999"}) {
      SCOPED_TRACE(program + " " + copyOf);
      EXPECT_EQ(RunProcess(Quoted(program) + " /SILENT " + copyOf + " " + Quoted(Dest + "\\uninst.log")), 1);
      EXPECT_EQ(TSnapshot::Diff(before, watch.Take()), "");
    }
  EXPECT_EQ(RemoveSilently(Dest), 0);
  EXPECT_FALSE(DirExists(Dest));
}

// Runs program in its folder, this process's inheritable handles passed on:
// the exit code, -2 on a time-out.
int RunInheriting(const std::string& program, const std::string& arguments) {
  std::string line = Quoted(program) + " " + arguments;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, FolderOf(program).c_str(),
                      &startup, &info))
    return -1;
  THandle thread(info.hThread), process(info.hProcess);
  if (WaitForSingleObject(info.hProcess, 30000) != WAIT_OBJECT_0) {
    TerminateProcess(info.hProcess, 99);
    return -2;
  }
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  return static_cast<int>(code);
}

// The finisher's switch, given by anyone else, or a list that is not its
// run's own or names anything but the started uninstaller in the folder it
// names and that folder's parents: nothing is changed.
TEST_F(Ownership, APlantedFinisherSwitchOrListChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(InstallSilently());
  // A program that has ended, as the started uninstaller has when its
  // finisher gets to work, and an inheritable handle of it.
  TProcess ended;
  ASSERT_TRUE(ended.Start(Quoted(BinDir() + "\\unqnw.exe") + " /SILENT"));
  ASSERT_EQ(ended.Wait(), 2);
  HANDLE handle = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), ended.Handle(), GetCurrentProcess(), &handle,
                              SYNCHRONIZE | PROCESS_QUERY_INFORMATION, TRUE, 0));
  THandle inherited(handle);
  const std::string value = std::to_string(reinterpret_cast<ULONG_PTR>(handle));
  const std::string temp = FixedFolder(bfTemp);
  // The copy's folder as a run of that program names it, one of another
  // process, and one outside the temporary-files folder.
  const std::string own = temp + CopyFolderPrefix + std::to_string(ended.Id()) + "-90";
  const std::string other = temp + CopyFolderPrefix + std::to_string(GetCurrentProcessId()) + "-91";
  const std::string elsewhere = Work / "elsewhere", empty = Work / "empty";
  for (const std::string& folder : {own, other, elsewhere, empty}) MakeDirs(folder);
  for (const std::string& folder : {own, other, elsewhere})
    ASSERT_TRUE(CopyFileA((BinDir() + "\\unqnw.exe").c_str(), (folder + "\\unqnw.exe").c_str(), FALSE));
  // What the list of a removal of this installation names.
  const std::string real = Dest + "\n" + Dest + "\\unqnw.exe\n" + Dest + "\n";
  struct TCase {
    const char* What;
    std::string Folder;  // the finisher's, and the list's
    std::string FinishOf;
    std::string List;
    int Exit;
  };
  const std::vector<TCase> cases = {
      // Refused: no finisher of a run whose handle it holds.
      {"the installation's own uninstaller", Dest, value, real, 1},
      {"a copy outside the temporary-files folder", elsewhere, value, real, 1},
      {"the folder of another process", other, value, real, 1},
      {"no handle", own, "", real, 1},
      {"no number", own, "12x", real, 1},
      {"a handle that it does not hold", own, "99999", real, 1},
      // Its run's own list, naming what it never takes.
      {"another file", own, value, Dest + "\n" + Dest + "\\readme.txt\n", 0},
      {"the uninstaller of another folder", own, value, Dest + "\\Source\n" + Dest + "\\unqnw.exe\n", 0},
      {"a folder that holds no installation", own, value, real + empty + "\n", 0},
      {"a list cut short", own, value, Dest + "\n" + Dest + "\\unqnw.exe", 0},
  };
  const TSnapshot watch = InstallationWatch({D5->Root(), Dest});
  const TSnapshot before = watch.Take();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string list = c.Folder + "\\" + FinishListName;
    WriteFileBytes(list, c.List);
    EXPECT_EQ(RunInheriting(c.Folder + "\\unqnw.exe", "/SILENT /FINISHOF=" + c.FinishOf), c.Exit);
    DeleteFileA(list.c_str());
    EXPECT_EQ(TSnapshot::Diff(before, watch.Take()), "");
    EXPECT_TRUE(DirExists(empty));
  }
  // A list beside a finisher that holds its run's handle, but not in its
  // own folder: nothing to finish.
  WriteFileBytes(Dest + "\\" + FinishListName, real);
  EXPECT_EQ(RunInheriting(own + "\\unqnw.exe", "/SILENT /FINISHOF=" + value), 0);
  DeleteFileA((Dest + "\\" + FinishListName).c_str());
  EXPECT_EQ(TSnapshot::Diff(before, watch.Take()), "");
  // Its own list of this installation: the uninstaller goes, and the folder,
  // which holds more, stays.
  WriteFileBytes(own + "\\" + FinishListName, real);
  EXPECT_EQ(RunInheriting(own + "\\unqnw.exe", "/SILENT /FINISHOF=" + value), 0);
  EXPECT_FALSE(FileExists(Dest + "\\unqnw.exe"));
  EXPECT_FALSE(FileExists(own + "\\" + FinishListName));
  EXPECT_TRUE(DirExists(Dest));
  for (const std::string& folder : {own, other, elsewhere}) DeleteFileA((folder + "\\unqnw.exe").c_str());
  for (const std::string& folder : {own, other}) RemoveDirectoryA(folder.c_str());
  EXPECT_EQ(RunProcess(Quoted(BinDir() + "\\unqnw.exe") + " /SILENT " + Quoted(Dest + "\\uninst.log")), 0);
  EXPECT_FALSE(DirExists(Dest));
}

}  // namespace

// Links in an installation, as a user (or an attacker) puts them there: a
// folder link or a file link in place of an installed folder or file, or
// beside them, leading to a user's folder or into the Windows folder, with
// and without a record appended to the undo log that names a file behind
// it; and a destination that is or lies inside a link. The built programs
// run as processes beside a stand-in Delphi 5: a re-installation, the
// uninstaller's dialog and its /SILENT removal must change nothing behind a
// link, say so in their codes, and list every link they left.
//
// The links are Unix symbolic links made from the Linux side inside the
// prefix's drive C: (Wine shows a folder link as a reparse point and a file
// link as a plain file), and they lead only to throwaway files of the test.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <memory>
#include <sstream>

#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UConst.h"
#include "setup/USilentSetup.h"
#include "tests/support/ZInstall.h"
#include "tests/support/ZStandin.h"
#include "tests/support/ZTest.h"
#include "tests/support/ZUndoLog.h"
#include "undo/UnDo.h"
#include "uninstall/UUninstallIds.h"

using namespace ztest;

namespace {

const char DialogTitle[] = "Uninstall for Zorvane component v" ZORV_VERSION_TEXT;
const char Items[] = "delphi5,help,delphidemos";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string EntryValue(const char* name) {
  std::string text;
  ReadRegString(HKEY_LOCAL_MACHINE, UninstallEntryKey(UninstallKeyName), name, text);
  return text;
}

std::string WindowsFolder() {
  char buf[MAX_PATH] = "";
  GetWindowsDirectoryA(buf, MAX_PATH);
  return buf;
}

// The steps of a full path.
std::vector<std::string> Steps(const std::string& path) {
  std::vector<std::string> steps;
  std::stringstream in(path);
  for (std::string step; std::getline(in, step, '\\');)
    if (!step.empty()) steps.push_back(step);
  return steps;
}

// target as a link in folder names it, relative to folder (both on drive C:).
std::string RelativeTarget(const std::string& folder, const std::string& target) {
  std::vector<std::string> from = Steps(folder), to = Steps(target);
  std::size_t common = 0;
  while (common < from.size() && common < to.size() && LowerCase(from[common]) == LowerCase(to[common])) ++common;
  std::string relative;
  for (std::size_t i = common; i < from.size(); ++i) relative += "../";
  for (std::size_t i = common; i < to.size(); ++i) relative += to[i] + (i + 1 < to.size() ? "/" : "");
  return relative;
}

// What a link leads to: the user's working copy beside the installation,
// or a folder below the Windows folder. Each holds throwaway files, made
// anew for every way.
enum TPlace { plUsers, plWindows };

struct TLinkCase {
  const char* Name;
  bool Folder;             // a folder link, else a link to a file
  const char* At;          // its name in the destination: an installed folder or file, or a new one
  TPlace Leads;            // where it leads
  const char* Record;      // a record appended to the log (0x8002, Base 3) naming a file behind it; null: none
  int ReinstallCode;       // a re-installation's: 3 when the link is in the place of what it writes
};

const TLinkCase LinkCases[] = {
    {"SourceToTheUsersWorkingCopy", true, "Source", plUsers, nullptr, seItemsFailed},
    {"SourceToTheUsersWorkingCopyWithARecord", true, "Source", plUsers, "Source\\MyWork.pas", seItemsFailed},
    {"HelpToAWindowsFolder", true, "Help", plWindows, nullptr, seItemsFailed},
    {"HelpToAWindowsFolderWithARecord", true, "Help", plWindows, "Help\\victim.dll", seItemsFailed},
    {"OrderToTheUsersFile", false, "order.txt", plUsers, nullptr, seItemsFailed},
    {"ANewFileLinkToTheUsersFileWithARecord", false, "notes.txt", plUsers, "notes.txt", seInstalled},
    {"ReadmeToAWindowsFile", false, "readme.txt", plWindows, nullptr, seItemsFailed},
    {"ANewFileLinkToAWindowsFileWithARecord", false, "victim.dll", plWindows, "victim.dll", seInstalled},
};

void PrintTo(const TLinkCase& c, std::ostream* out) { *out << c.Name; }

class Links : public testing::Test {
protected:
  void SetUp() override {
    RemoveProductRegistration();
    ASSERT_TRUE(Another.Ok());
    TStandinOptions options;
    options.RootFolder = Work / "Borland\\Delphi5";
    D5 = std::make_unique<TStandinIde>("Delphi5", options);
    ASSERT_TRUE(D5->Ok());
  }
  void TearDown() override {
    for (const std::string& link : Made) RemoveUnixLink(FolderOf(link), link.substr(link.rfind('\\') + 1));
    D5.reset();
    RemoveProductRegistration();
    RemoveRuntimePackages();
    RemoveTree(Work / "Z1");
    for (const auto& [path, content] : Behind()) DeleteFileA(path.c_str());
    RemoveDirectoryA(WindowsPlace.c_str());
  }

  int Setup(const std::string& arguments) {
    return RunProcess(Quoted(BinDir() + "\\pkgsetup.exe") + " " + arguments, "", 300000);
  }
  int Install(const std::string& folder) { return Setup("/SILENT /DIR=" + Quoted(folder) + " /ITEMS=" + Items); }

  // The throwaway files that the links lead to, with their contents.
  std::map<std::string, std::string> Behind() const {
    return {{UsersPlace + "\\qnwZorvane.inc", "{ the user's own edit }"},
            {UsersPlace + "\\MyWork.pas", "unit MyWork;"},
            {UsersPlace + "\\notes.txt", "the user's notes"},
            {WindowsPlace + "\\victim.dll", "a Windows file"},
            {WindowsPlace + "\\notes.txt", "a Windows text"}};
  }
  void MakeBehind() const {
    MakeDirs(UsersPlace);
    MakeDirs(WindowsPlace);
    for (const auto& [path, content] : Behind()) WriteFileBytes(path, content);
  }
  void ExpectBehind(const std::string& what) const {
    for (const auto& [path, content] : Behind()) EXPECT_EQ(ReadFileBytes(path), content) << what << ": " << path;
  }

  // The link of case c in the installation at Dest, in the place of what is
  // there; its record appended to the log.
  void PutLink(const TLinkCase& c) {
    const std::string at = Dest + "\\" + c.At;
    if (c.Folder) {
      if (DirExists(at)) RemoveTree(at);
    } else {
      DeleteFileA(at.c_str());
    }
    std::string place = c.Leads == plUsers ? UsersPlace : WindowsPlace;
    if (!c.Folder) place += c.Leads == plUsers ? "\\notes.txt" : (std::string(c.At) == "victim.dll" ? "\\victim.dll" : "\\notes.txt");
    ASSERT_TRUE(MakeFolderLink(Dest, RelativeTarget(Dest, place), c.At)) << at;
    Made.push_back(at);
    if (c.Record) {
      std::string log = ReadFileBytes(Dest + "\\uninst.log");
      WriteFileBytes(Dest + "\\uninst.log", log + EncodeUndoRecord(UndoRecord(siExtractFile, 0, bfRootPath, c.Record)));
    }
  }

  // The links that the removal's list names, and nothing it says of them
  // but that they stay.
  std::vector<std::string> ListedLinks() const {
    std::vector<std::string> links;
    std::istringstream list(ReadFileBytes(Dest + "\\" + UninstallLeftName));
    for (std::string line; std::getline(list, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::size_t reason = line.find(" - link, kept");
      if (reason != std::string::npos) links.push_back(line.substr(0, reason));
    }
    return links;
  }

  // The uninstaller's dialog as Add/Remove Programs starts it, Start
  // pressed: its exit code, and the text it ended with.
  int RemoveThroughTheDialog(std::string& text) {
    TProcess program;
    if (!program.Start(EntryValue("UninstallString"))) return -1;
    HWND dialog = WaitProcessWindow(program.Id(), DialogTitle);
    if (!dialog) return -1;
    PostMessageA(GetDlgItem(dialog, IDC_UNINSTALL_START), BM_CLICK, 0, 0);
    HWND close = GetDlgItem(dialog, IDC_UNINSTALL_CANCEL);
    if (!WaitUntil([&] { return WindowText(close) == "&Close" && IsWindowEnabled(close); }, 60000)) return -1;
    text = WindowText(GetDlgItem(dialog, IDC_UNINSTALL_TEXT));
    PostMessageA(close, BM_CLICK, 0, 0);
    return program.Wait(20000);
  }

  // Removes the case's link from the Linux side, before anything behind it
  // could be mistaken for the installation's; then whatever is left.
  void CleanUp() {
    for (const std::string& link : Made) RemoveUnixLink(FolderOf(link), link.substr(link.rfind('\\') + 1));
    Made.clear();
    if (KeyExists(HKEY_LOCAL_MACHINE, UninstallEntryKey(UninstallKeyName))) RunProcess(EntryValue("QuietUninstallString"));
    RemoveProductRegistration();
    if (DirExists(Dest)) RemoveTree(Dest);
  }

  TAnotherProgram Another;
  TTempDir Work{"links"};
  const std::string Dest = Work / "Z1";
  const std::string UsersPlace = Work / "zorv-src";
  const std::string WindowsPlace = WindowsFolder() + "\\ztest-links";
  std::unique_ptr<TStandinIde> D5;
  std::vector<std::string> Made;  // the links made, removed again from the Linux side
};

class LinkWays : public Links, public testing::WithParamInterface<TLinkCase> {};

TEST_P(LinkWays, NothingBehindALinkChangesAndTheLinkIsListed) {
  const TLinkCase& c = GetParam();
  const std::string link = Dest + "\\" + c.At;

  // A re-installation into the same folder: nothing written through the
  // link, and an item that would have is named with why.
  SCOPED_TRACE("a re-installation, then the dialog");
  MakeBehind();
  ASSERT_EQ(Install(Dest), seInstalled);
  ASSERT_NO_FATAL_FAILURE(PutLink(c));
  EXPECT_EQ(Install(Dest), c.ReinstallCode);
  ExpectBehind("re-installed");
  const std::string installLog = ReadFileBytes(Dest + "\\install.log");
  if (c.ReinstallCode == seItemsFailed) {
    EXPECT_NE(installLog.find("...Fail\r\nNot changed through a link: " + link + " leads outside " + Dest + "\r\n"),
              std::string::npos)
        << installLog;
  }
  // Its removal through the dialog, which stays to say what it left.
  std::string text;
  EXPECT_EQ(RemoveThroughTheDialog(text), 0);
  EXPECT_NE(text.find(link + " - link, kept"), std::string::npos) << text;
  ExpectBehind("removed through the dialog");
  EXPECT_EQ(ListedLinks(), std::vector<std::string>{link});
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallEntryKey(UninstallKeyName)));
  ASSERT_NO_FATAL_FAILURE(CleanUp());

  SCOPED_TRACE("unqnw.exe /SILENT");
  MakeBehind();
  ASSERT_EQ(Install(Dest), seInstalled);
  ASSERT_NO_FATAL_FAILURE(PutLink(c));
  EXPECT_EQ(RunProcess(EntryValue("QuietUninstallString")), 0);
  ExpectBehind("removed with /SILENT");
  EXPECT_EQ(ListedLinks(), std::vector<std::string>{link});
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallEntryKey(UninstallKeyName)));
  ASSERT_NO_FATAL_FAILURE(CleanUp());
}

INSTANTIATE_TEST_SUITE_P(InTheDestination, LinkWays, testing::ValuesIn(LinkCases),
                         [](const testing::TestParamInfo<TLinkCase>& p) { return std::string(p.param.Name); });

// The destination is judged by where it really leads: through a link to a
// folder of its own it is installed and removed whole there, the link
// left; through one into the Windows folder it is refused, nothing made.
TEST_F(Links, ADestinationIsJudgedByWhereItLeads) {
  MakeBehind();
  const std::string real = Work / "real";
  MakeDirs(real);
  ASSERT_TRUE(MakeFolderLink(Work.Path(), "real", "linked"));
  Made.push_back(Work / "linked");
  ASSERT_TRUE(MakeFolderLink(Work.Path(), RelativeTarget(Work.Path(), WindowsPlace), "windows"));
  Made.push_back(Work / "windows");

  for (const std::string& folder : {Work / "linked", Work / "linked\\Zorvane"}) {
    SCOPED_TRACE(folder);
    ASSERT_EQ(Install(folder), seInstalled);
    EXPECT_TRUE(FileExists(real + folder.substr(Work.Path().size() + 7) + "\\readme.txt"));
    EXPECT_EQ(Install(folder), seInstalled) << "installed again";
    // Everything goes, the uninstaller started from the folder too.
    EXPECT_EQ(RunProcess(EntryValue("QuietUninstallString")), 0);
    EXPECT_EQ(ListFiles(real), std::vector<std::string>{});
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallEntryKey(UninstallKeyName)));
    EXPECT_TRUE(DirExists(Work / "linked")) << "the link stays";
    RemoveTree(real);
    MakeDirs(real);
  }
  const TSnapshot watch = InstallationWatch({Work.Path(), WindowsPlace});
  for (const std::string& folder : {Work / "windows", Work / "windows\\Zorvane"}) {
    SCOPED_TRACE(folder);
    const TSnapshot before = watch.Take();
    EXPECT_EQ(Install(folder), seRefused);
    EXPECT_EQ(TSnapshot::Diff(before, watch.Take()), "") << "nothing made";
  }
  ExpectBehind("refused");
}

}  // namespace

// The unattended installation: pkgsetup.exe /SILENT run as a process beside
// stand-in IDEs and watched from this process for any window, compared with
// the wizard's run of the same choice; its switches and exit codes; and the
// sample package-manager manifest checked against the real parsers.
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "common/UProfiles.h"
#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "ide/UConst.h"
#include "script/UScriptItems.h"
#include "setup/UCommandLine.h"
#include "setup/UControlIds.h"
#include "setup/USilentSetup.h"
#include "tests/support/ZInstall.h"
#include "tests/support/ZScriptIndex.h"
#include "tests/support/ZStandin.h"
#include "tests/support/ZTest.h"
#include "tests/support/ZUndoLog.h"
#include "tests/support/ZWizardDriver.h"
#include "undo/UUndoLog.h"
#include "uninstall/UUninstall.h"

using namespace ztest;

namespace {

std::string SetupExe() { return "\"" + BinDir() + "\\pkgsetup.exe\""; }

std::string Hex(uint32_t value) {
  std::ostringstream s;
  s << std::hex << value;
  return s.str();
}

// A drive letter ("Q:") that names no drive of the PC; empty when every
// one does.
std::string MissingDrive() {
  for (char letter = 'Z'; letter >= 'D'; --letter) {
    std::string root = std::string(1, letter) + ":\\";
    if (GetDriveTypeA(root.c_str()) == DRIVE_NO_ROOT_DIR) return root.substr(0, 2);
  }
  return std::string();
}

// A shell folder (CSIDL) as the shell names it.
std::string ShellFolder(int csidl) {
  char path[MAX_PATH] = "";
  return SUCCEEDED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)) ? path : "";
}

// Stand-in IDEs with their roots in a folder of the test, so that the
// folder proposed beside them (<Borland>\Zorvane) is the test's too.
class SilentSetup : public testing::Test {
protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Fresh()); }
  void TearDown() override {
    Ides.clear();
    Clean();
  }

  // Everything of an earlier run gone, the stand-ins as new.
  void Fresh() {
    Ides.clear();
    Clean();
    // The folders of the stand-ins and of the installations, as before the
    // first stand-in made them.
    for (const std::string& folder : {Borland, Work / "Dest", Work / "My Zorvane"})
      if (DirExists(folder)) RemoveTree(folder);
    for (const char* name : IdeNames()) {
      TStandinOptions options;
      options.RootFolder = Borland + "\\" + name;
      options.FailingBuilds = FailingBuilds || FailingIde == name;
      Ides.push_back(std::make_unique<TStandinIde>(name, options));
      ASSERT_TRUE(Ides.back()->Ok()) << name;
    }
  }
  static void Clean() { RemoveInstallationTraces(); }
  virtual std::vector<const char*> IdeNames() const { return {"Delphi5"}; }

  // pkgsetup.exe with these arguments, watched until it ends; no window may
  // show.
  int RunSilent(const std::string& arguments) {
    std::vector<std::string> shown;
    int code = RunProcessWatchingWindows(SetupExe() + " " + arguments, shown);
    EXPECT_EQ(shown, std::vector<std::string>{}) << arguments;
    return code;
  }

  TSnapshot Watched() const { return InstallationWatch({Work.Path()}); }

  static std::string ProductValue(const char* name) {
    std::string text;
    EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, ProductRegKey, name, text)) << name;
    return text;
  }
  static DWORD ProductNumber(const char* name) {
    DWORD value = 0;
    EXPECT_TRUE(ReadRegDword(HKEY_LOCAL_MACHINE, ProductRegKey, name, value)) << name;
    return value;
  }

  bool FailingBuilds = false;
  std::string FailingIde;  // the one stand-in installed to fail every build
  TTempDir Work{"silent"};
  const std::string Borland = Work / "Borland";
  const std::string Proposed = Borland + "\\Zorvane";
  std::vector<std::unique_ptr<TStandinIde>> Ides;
};

class SilentSetupThreeIdes : public SilentSetup {
protected:
  std::vector<const char*> IdeNames() const override { return {"Delphi5", "Delphi6", "CBuilder6"}; }
};

// What an installation left: both logs and everything it touches.
struct TInstalled {
  std::string InstallLog, UndoLog;
  TSnapshot All;
};

}  // namespace

TEST_F(SilentSetupThreeIdes, InstallsWhatTheWizardProposesAsTheWizardDoes) {
  // The installed IDEs and the three extras, beside the first of them.
  const int32_t proposed = 0x004 | 0x008 | 0x040 | 0x080 | 0x100 | 0x200;
  ASSERT_EQ(RunSilent("/SILENT"), seInstalled);
  EXPECT_EQ(ProductNumber("InstallItems"), static_cast<DWORD>(proposed));
  EXPECT_EQ(ProductNumber("InstallVersions"), 0xC4u);
  EXPECT_EQ(ProductValue("RootDir"), Proposed);
  const TInstalled silent = {ReadFileBytes(Proposed + "\\install.log"), ReadFileBytes(Proposed + "\\uninst.log"),
                             Watched().Take()};
  EXPECT_EQ(silent.InstallLog.find("...Fail"), std::string::npos) << silent.InstallLog;

  // The wizard of a PC in the same state, its proposals taken as they are.
  ASSERT_NO_FATAL_FAILURE(Fresh());
  const TWizardInstallation wizard = InstallThroughWizard();
  ASSERT_EQ(wizard.Failed, "");
  EXPECT_EQ(wizard.Proposal.Items, proposed) << "list position i is the item of bit i";
  EXPECT_EQ(wizard.Proposal.Folder, Proposed);
  EXPECT_EQ(wizard.Run.Errors, std::vector<std::string>{});
  EXPECT_EQ(wizard.ExitCode, 0);
  EXPECT_EQ(ReadFileBytes(Proposed + "\\install.log"), silent.InstallLog);
  EXPECT_EQ(ReadFileBytes(Proposed + "\\uninst.log"), silent.UndoLog);
  EXPECT_EQ(ReadFileBytes(Proposed + "\\build.log"), silent.All.Entries().at(Proposed + "\\build.log"));
  // The product record, the Add/Remove Programs entry, the IDEs' keys and
  // files, the destination: all alike.
  EXPECT_EQ(TSnapshot::Diff(silent.All, Watched().Take()), "");

  // A second silent run over it removes it first and gives the same again.
  ASSERT_EQ(RunSilent("/SILENT"), seInstalled);
  EXPECT_EQ(ReadFileBytes(Proposed + "\\install.log"), silent.InstallLog);
  EXPECT_EQ(ReadFileBytes(Proposed + "\\uninst.log"), silent.UndoLog);
  EXPECT_EQ(TSnapshot::Diff(silent.All, Watched().Take()), "");
}

TEST_F(SilentSetup, FolderAndItemsAreCheckedAsThePagesCheckThem) {
  const std::string dest = Work / "Dest", spaced = Work / "My Zorvane", occupied = Work / "Occupied";
  MakeDirs(occupied);
  WriteFileBytes(occupied + "\\notes.txt", "not the installation's");
  const int32_t proposed = 0x004 | 0x080 | 0x100 | 0x200;  // Delphi 5 and the extras
  const std::string invalid = " is not a name that Windows can hold as it is written";
  const std::string missingDrive = MissingDrive(), documents = ShellFolder(CSIDL_PERSONAL),
                    windows = ShellFolder(CSIDL_WINDOWS);
  ASSERT_FALSE(missingDrive.empty() || documents.empty() || windows.empty());
  const struct {
    std::string Arguments;
    int Code;
    std::string Folder;  // where it installs, on seInstalled
    int32_t Items;
    std::string Reason;  // the outcome log's lines after the code, on a refusal
  } cases[] = {
      {"/SILENT /DIR=" + dest, seInstalled, dest, proposed, ""},
      {"/SILENT /DIR=\"" + spaced + "\"", seInstalled, spaced, proposed, ""},
      {"-silent -dir=\"" + spaced + "\\\"", seInstalled, spaced, proposed, ""},  // stored without the backslash
      {"/Silent /ITEMS=Delphi5,HELP /DIR=" + dest, seInstalled, dest, 0x084, ""},
      {"/SILENT \"/ITEMS=delphi5, cbuilderdemos\" /DIR=" + dest, seInstalled, dest, 0x204, ""},
      {"\\SILENT \\DIR=" + dest, seInstalled, dest, proposed, ""},  // as the two-character switches may
      // No drive letter.
      {"/SILENT /DIR=Zorvane", seRefused, "", 0,
       "Folder: Zorvane\r\nRule: Please enter the full path of the destination folder, beginning with a drive "
       "letter, for example C:\\Program Files\\Zorvane. A folder without a drive letter would be created inside "
       "the folder from which Setup was started, where no uninstall could remove it.\r\n"},
      // Holds another's files.
      {"/SILENT /DIR=" + occupied, seRefused, "", 0, "Folder: " + occupied + "\r\nRule: The folder " + occupied +
       " already holds other files."},
      {"/SILENT /DIR=", seRefused, "", 0, "Folder: \r\nRule: Please enter the full path"},  // an empty name
      // Names that Windows would change or refuse, nothing made: a name
      // that ends with a dot or a blank, characters that no name may hold.
      {"/SILENT \"/DIR=" + Work / "Dots.\\Zorvane" + "\"", seRefused, "", 0,
       "Folder: " + Work / "Dots.\\Zorvane" + "\r\nRule: The folder " + Work / "Dots.\\Zorvane" + invalid},
      {"/SILENT \"/DIR=" + Work / "Blank \\Zorvane" + "\"", seRefused, "", 0,
       "Folder: " + Work / "Blank \\Zorvane" + "\r\nRule: The folder " + Work / "Blank \\Zorvane" + invalid},
      {"/SILENT \"/DIR=" + Work / "a|b" + "\"", seRefused, "", 0,
       "Folder: " + Work / "a|b" + "\r\nRule: The folder " + Work / "a|b" + invalid},
      {"/SILENT \"/DIR=" + Work / "a<b>" + "\"", seRefused, "", 0,
       "Folder: " + Work / "a<b>" + "\r\nRule: The folder " + Work / "a<b>" + invalid},
      {"/SILENT /DIR=" + Work / "sub/Zorvane", seRefused, "", 0,
       "Folder: " + Work / "sub/Zorvane" + "\r\nRule: The folder " + Work / "sub/Zorvane" + invalid},
      // Each kind of folder that is not the installation's own, with its
      // own reason: a drive's root (with files, and as RootPath keeps it),
      // a drive that the PC does not have, a user's known folder and one of
      // Windows' own.
      {"/SILENT /DIR=C:\\", seRefused, "", 0,
       "Folder: C:\r\nRule: The folder C: is the root folder of a drive, which holds everything on that drive. "
       "Setup installs only into a folder of its own. Please choose another folder.\r\n"},
      {"/SILENT /DIR=" + missingDrive + "\\Tools\\Zorvane", seRefused, "", 0,
       "Folder: " + missingDrive + "\\Tools\\Zorvane\r\nRule: The folder " + missingDrive +
           "\\Tools\\Zorvane lies on drive " + missingDrive + ", and this PC has no such drive. Please choose "
           "another folder.\r\n"},
      {"/SILENT \"/DIR=" + documents + "\"", seRefused, "", 0,
       "Folder: " + documents + "\r\nRule: The folder " + documents +
           " is a folder that Windows keeps for its users (such as Documents or Downloads), a user's profile folder, "
           "or lies inside a profile's AppData folder. Setup installs only into a folder of its own. Please choose "
           "another folder.\r\n"},
      {"/SILENT /DIR=" + windows, seRefused, "", 0,
       "Folder: " + windows + "\r\nRule: The folder " + windows + " is one of Windows' own folders, holds one, or "
       "lies inside the Windows folder. Setup installs only into a folder of its own. Please choose another "
       "folder.\r\n"},
      // No "=": two arguments that mean nothing.
      {"/SILENT /DIR " + dest, seRefused, "", 0, "Argument: /DIR is not a switch of the setup program (/? lists them).\r\n"},
      {"/SILENT /ITEMS=delphi5,pascal", seRefused, "", 0, "Item: pascal is not an install item (/? lists the names of /ITEMS=).\r\n"},
      {"/SILENT /ITEMS=cbuilder4", seRefused, "", 0, "Item: cbuilder4 names an IDE that is not installed on this PC.\r\n"},
      {"/SILENT /ITEMS=", seNothingChosen, "", 0, "Items: /ITEMS= names no IDE, and an installation needs one.\r\n"},  // an empty list
      {"/SILENT /ITEMS=help,delphidemos", seNothingChosen, "", 0, "Items: /ITEMS= names no IDE, and an installation needs one.\r\n"},  // extras only
      {"/SILENT /X", seRefused, "", 0, "Argument: /X asks for another mode, which /SILENT cannot be combined with.\r\n"},  // another mode as well
      {"/SILENT setup.ini", seRefused, "", 0, "Argument: setup.ini is not a switch of the setup program (/? lists them).\r\n"},
      {"/SILNET", seRefused, "", 0, "Argument: /SILNET is not a switch of the setup program (/? lists them).\r\n"},  // misspelt, beside /SILENT
  };
  TTempDir outcomes("outcome");
  const std::string outcome = outcomes / "setup outcome.txt";
  for (const auto& c : cases) {
    TSnapshot before = Watched().Take();
    DeleteFileA(outcome.c_str());
    // The outcome log: the code and its meaning first.
    std::string arguments = c.Arguments + (c.Arguments == "/SILNET" ? " /SILENT" : "") + " \"/LOG=" + outcome + "\"";
    ASSERT_EQ(RunSilent(arguments), c.Code) << arguments;
    std::string text = ReadFileBytes(outcome);
    std::string head = "Exit code: " + std::to_string(c.Code) + " (" + SilentExitMeaning(c.Code) + ")\r\n";
    EXPECT_EQ(text.substr(0, head.size()), head) << arguments;
    if (c.Code != seInstalled) {
      EXPECT_EQ(text.substr(head.size(), c.Reason.size()), c.Reason) << arguments;
      EXPECT_EQ(TSnapshot::Diff(before, Watched().Take()), "") << c.Arguments << ": nothing changed";
      continue;
    }
    EXPECT_EQ(text, head + "Install log: " + c.Folder + "\\install.log\r\n") << arguments;
    EXPECT_EQ(ProductValue("RootDir"), c.Folder) << c.Arguments;
    EXPECT_EQ(ProductNumber("InstallItems"), static_cast<DWORD>(c.Items)) << c.Arguments;
    std::string log = ReadFileBytes(c.Folder + "\\install.log");
    EXPECT_EQ(log.find("\r\nRootPath: " + c.Folder + "\r\n"), log.find("\r\n")) << c.Arguments;
    EXPECT_EQ(log.find("...Fail"), std::string::npos) << c.Arguments;
    ASSERT_NO_FATAL_FAILURE(Fresh());
  }
}

// An unbalanced quote leaves the next switch in the folder's name, which a
// "/" makes one that Windows would split: refused, nothing made.
TEST_F(SilentSetup, AnUnbalancedQuoteInTheFolderMakesNothing) {
  const TSnapshot before = Watched().Take();
  const std::string outcome = DefaultOutcomeLogPath();
  DeleteFileA(outcome.c_str());
  EXPECT_EQ(RunSilent("/SILENT \"/DIR=" + Work / "E\"x\" /ITEMS=delphi5"), seRefused);
  EXPECT_EQ(TSnapshot::Diff(before, Watched().Take()), "");
  EXPECT_FALSE(DirExists(Work / "Ex"));
  EXPECT_NE(ReadFileBytes(outcome).find("\r\nRule: The folder " + Work / "Ex /ITEMS=delphi5" +
                                        " is not a name that Windows can hold"),
            std::string::npos)
      << ReadFileBytes(outcome);
}

TEST_F(SilentSetup, WithoutItsUndoLogNothingIsInstalled) {
  WriteFileBytes(Work / "a file", "x");
  TSnapshot before = Watched().Take();
  // Taken by the folder check, but no log can be made below a file.
  TTempDir outcomes("outcome");
  EXPECT_EQ(RunSilent("/SILENT \"/DIR=" + Work / "a file\\Zorvane\" /LOG=" + outcomes / "outcome.txt"), seNoUndoLog);
  EXPECT_EQ(TSnapshot::Diff(before, Watched().Take()), "");
  // Nor an install.log: the outcome log alone tells why.
  std::string outcome = ReadFileBytes(outcomes / "outcome.txt");
  EXPECT_EQ(outcome.rfind("Exit code: 4 (", 0), 0u) << outcome;
  EXPECT_NE(outcome.find("\r\nUndo log: " + Work / "a file\\Zorvane\\uninst.log cannot be created: "), std::string::npos)
      << outcome;
  EXPECT_EQ(outcome.find("Install log:"), std::string::npos) << outcome;
}

TEST_F(SilentSetup, ReplacesTheUninstallerThatAnEarlierReleaseLeft) {
  // A removal from Add/Remove Programs leaves its running uninstaller in the
  // folder; the next installation into that folder meets it there.
  const std::string dest = Work / "Dest", uninstaller = dest + "\\unqnw.exe";
  const std::string shipped = ReadFileBytes(PayloadFiles().at(19));
  const struct {
    const char* Left;
    std::string Bytes;
    bool Replaced;
  } cases[] = {
      {"an earlier release's, file version 1.1.0.18", WithFileVersion(shipped, 0x00010001, 0x00000012), true},
      {"a later release's", WithFileVersion(shipped, 0x00630000, 0), false},
  };
  for (const auto& c : cases) {
    MakeDirs(dest);
    WriteFileBytes(uninstaller, c.Bytes);
    ASSERT_EQ(RunSilent("/SILENT /ITEMS=delphi5 /DIR=" + dest), seInstalled) << c.Left;
    EXPECT_TRUE(ReadFileBytes(uninstaller) == (c.Replaced ? shipped : c.Bytes))
        << c.Left << (c.Replaced ? ": not replaced" : ": replaced");
    std::string line = "\r\nCopying file: " + uninstaller + (c.Replaced ? "...Success" : "...Already") + "\r\n";
    EXPECT_NE(ReadFileBytes(dest + "\\install.log").find(line), std::string::npos) << c.Left;
    ASSERT_NO_FATAL_FAILURE(Fresh());
  }
}

namespace {

class SilentSetupFailingBuild : public SilentSetup {
protected:
  SilentSetupFailingBuild() { FailingBuilds = true; }
};

}  // namespace

TEST_F(SilentSetupFailingBuild, GoesToTheEndAndNamesTheFailedItems) {
  const std::string dest = Work / "Dest";
  ASSERT_EQ(RunSilent("/SILENT /ITEMS=delphi5 /DIR=" + dest + " /LOG=" + Work / "outcome.log"), seItemsFailed);
  // The failed builds (the compiler's exit code), the items that fail
  // without a package, as in the wizard's run; each named after its own
  // line by the head of the box the wizard would show.
  const struct {
    int Index;
    int32_t Code;
  } failures[] = {{ItemIndex(itDelphi5, siCompilePackage, "zorv50.dpk"), 1},
                  {ItemIndex(itDelphi5, siCheckFile, "delphi5\\zorv50.bpl"), 1},
                  {ItemIndex(itDelphi5, siCopyFile), ERROR_FILE_NOT_FOUND},
                  {ItemIndex(itDelphi5, siCompilePackage, "dclzorv50.dpk"), 1},
                  {ItemIndex(itDelphi5, siCheckFile, "delphi5\\dclzorv50.bpl"), 1},
                  {ItemIndex(itDelphi5, siRegisterPackage), ERROR_FILE_NOT_FOUND}};
  std::vector<std::string> lines;
  std::istringstream log(ReadFileBytes(dest + "\\install.log"));
  for (std::string line; std::getline(log, line);) lines.push_back(line.substr(0, line.size() - 1));
  std::vector<std::string> named, expected;
  for (std::size_t i = 1; i < lines.size(); ++i)
    if (lines[i].rfind("Error in ScriptItem=", 0) == 0) {
      named.push_back(lines[i]);
      EXPECT_NE(lines[i - 1].find("...Fail"), std::string::npos) << "after the item's own line: " << lines[i - 1];
    }
  for (const auto& f : failures)
    expected.push_back("Error in ScriptItem=" + std::to_string(f.Index) + ", ErrorCode=" + Hex(f.Code) +
                       "h ScriptItemId=" + Hex(ScriptItemId(ScriptItems[f.Index])));
  EXPECT_EQ(named, expected);
  // The outcome log names install.log and the same items, each with what
  // it did in words.
  std::istringstream outcome(ReadFileBytes(Work / "outcome.log"));
  std::vector<std::string> outcomeLines;
  for (std::string line; std::getline(outcome, line);) outcomeLines.push_back(line.substr(0, line.size() - 1));
  ASSERT_EQ(outcomeLines.size(), 2 + std::size(failures));
  EXPECT_EQ(outcomeLines[0], "Exit code: 3 (" + std::string(SilentExitMeaning(seItemsFailed)) + ")");
  EXPECT_EQ(outcomeLines[1], "Install log: " + dest + "\\install.log");
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(outcomeLines[2 + i].rfind("Failed: " + expected[i] + " (", 0), 0u) << outcomeLines[2 + i];
  EXPECT_EQ(outcomeLines[3], "Failed: " + expected[1] + " (Check file: " + dest + "\\delphi5\\zorv50.bpl for Delphi 5)");
  // The run went to its end: the last item made the product key, and the
  // record was written after it.
  EXPECT_EQ(ProductValue("RootDir"), dest);
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, UninstallEntryKey(UninstallKeyName)));
}

namespace {

// One IDE of three whose builds fail, and how.
struct TFailingToolCase {
  const char* What;
  const char* Ide;
  int32_t ItemBit;
  const char* Title;      // as the user knows the IDE
  bool Missing;           // its tool deleted: it cannot be started; else installed to fail
  const char* Project;    // its first build
  DWORD Code;             // the first build's error code
  std::vector<std::string> ToolLines;  // the last lines of its tool's output
};

std::string Joined(const std::vector<std::string>& lines, const std::string& before, const std::string& after) {
  std::string text;
  for (const std::string& line : lines) text += before + line + after;
  return text;
}

}  // namespace

TEST_F(SilentSetupThreeIdes, AFailedBuildSaysWhyAndItsIdeGetsNothingRegistered) {
  const TFailingToolCase cases[] = {
      {"the compiler ends with 1", "Delphi5", itDelphi5, "Delphi 5", false, "zorv50.dpk", 1,
       {"Stand-in Delphi compiler of Delphi5", "Fatal: File not found: 'vcl50.dcp'"}},
      {"make ends with 2", "CBuilder6", itCBuilder6, "C++Builder 6", false, "zorv60.mak", 2,
       {"Stand-in make of CBuilder6", "Fatal: Unable to open file 'vcl60.bpi'", "** error 1 ** deleting zorv60.bpl"}},
      {"the compiler cannot be started", "Delphi6", itDelphi6, "Delphi 6", true, "zorv60.dpk", ERROR_FILE_NOT_FOUND, {}},
  };
  for (const TFailingToolCase& c : cases) {
    SCOPED_TRACE(c.What);
    FailingIde = c.Ide;
    ASSERT_NO_FATAL_FAILURE(Fresh());
    auto failing = [&] {
      for (const auto& ide : Ides)
        if (ide->Row().Name == std::string(c.Ide)) return ide.get();
      return static_cast<TStandinIde*>(nullptr);
    };
    TStandinIde* failed = failing();
    ASSERT_NE(failed, nullptr);
    if (c.Missing) {
      ASSERT_TRUE(DeleteFileA(failed->Tool().c_str()));
    }
    const std::string buildLog = Proposed + "\\build.log";
    const int compile = ItemIndex(c.ItemBit, siCompilePackage, c.Project);
    const int registration = ItemIndex(c.ItemBit, siRegisterPackage);
    // Only the C++Builder blocks add the sources' folder of their own.
    const int searchPath = ItemIndex(c.ItemBit, siAddSearchPath);
    const std::string design = Proposed + "\\" + ItemPath(ScriptItems[registration]), source = Proposed + "\\Source";
    auto head = [](int index, DWORD code) {
      return "Error in ScriptItem=" + std::to_string(index) + ", ErrorCode=" + Hex(code) +
             "h ScriptItemId=" + Hex(ScriptItemId(ScriptItems[index]));
    };
    const std::string why = c.Missing ? failed->Tool() + " could not be started: " + SystemMessage(c.Code)
                                      : std::string(c.Ide).rfind("Delphi", 0) == 0
                                            ? "dcc32.exe ended with exit code " + std::to_string(c.Code) + "."
                                            : "make.exe ended with exit code " + std::to_string(c.Code) + ".";
    std::vector<std::string> whyLines = {why};
    for (const std::string& line : c.ToolLines) whyLines.push_back("    " + line);
    if (!c.Missing) whyLines.push_back("The whole output is in " + buildLog + ".");
    const std::string notBuilt = "The package " + design + " was not built: nothing is registered with " +
                                 c.Title + ".";
    const std::string pathLeft =
        "The design package for " + std::string(c.Title) + " was not built: its search path is left as it was.";

    ASSERT_EQ(RunSilent("/SILENT /LOG=" + Work / "outcome.log"), seItemsFailed);
    // install.log: each failing item's line, its error, and why.
    std::string log = ReadFileBytes(Proposed + "\\install.log");
    EXPECT_NE(log.find("Compiling package: " + std::string(c.Project) + "...Fail\r\n" + head(compile, c.Code) +
                       "\r\n" + Joined(whyLines, "", "\r\n")),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Registering package: " + design + "...Fail\r\n" + head(registration, ERROR_FILE_NOT_FOUND) +
                       "\r\n" + notBuilt + "\r\n"),
              std::string::npos)
        << log;
    if (searchPath >= 0) {
      EXPECT_NE(log.find("Adding search path: " + source + "...Fail\r\n" + head(searchPath, ERROR_FILE_NOT_FOUND) +
                         "\r\n" + pathLeft + "\r\n"),
                std::string::npos)
          << log;
    }
    // The outcome: the same in one line each, with the item in words.
    std::string outcome = ReadFileBytes(Work / "outcome.log");
    std::string compileLine = "Failed: " + head(compile, c.Code) + " (Compiling package: " + c.Project + " for " +
                              c.Title + "): " + why;
    if (!c.ToolLines.empty()) compileLine += " Its last lines:" + Joined(c.ToolLines, " ", " |");
    if (!c.ToolLines.empty()) compileLine.replace(compileLine.size() - 2, 2, ".");
    if (!c.Missing) compileLine += " The whole output is in " + buildLog + ".";
    EXPECT_NE(outcome.find("\r\n" + compileLine + "\r\n"), std::string::npos) << outcome;
    EXPECT_NE(outcome.find("\r\nFailed: " + head(registration, ERROR_FILE_NOT_FOUND) + " (Registering package: " +
                           design + " for " + c.Title + "): " + notBuilt + "\r\n"),
              std::string::npos)
        << outcome;
    // The build log: every build's command and all of its output.
    std::string builds = ReadFileBytes(buildLog);
    std::string arg = std::string(c.Ide).rfind("Delphi", 0) == 0 ? c.Project : "/f" + std::string(c.Project);
    EXPECT_NE(builds.find("\"" + failed->Tool() + "\" " + arg + "\r\n" +
                          (c.Missing ? "Not started: " + SystemMessage(c.Code) + "\r\n"
                                     : Joined(c.ToolLines, "", "\r\n") + "Exit code: " + std::to_string(c.Code) +
                                           "\r\n")),
              std::string::npos)
        << builds;
    // The failed IDE is told of nothing; the others are installed as usual.
    for (const auto& ide : Ides) {
      bool isFailed = ide.get() == failed;
      SCOPED_TRACE(ide->Row().Name);
      DWORD type;
      std::string data, search;
      if (isFailed) {
        EXPECT_FALSE(GetRegValue(HKEY_CURRENT_USER, ide->KnownPackagesKey(), design, type, data));
      }
      ASSERT_TRUE(ide->LibrarySearchPath(search));
      EXPECT_EQ(search.find(Proposed) != std::string::npos, !isFailed) << search;
    }

    // The wizard shows the same in its box, and keeps it in install.log.
    ASSERT_NO_FATAL_FAILURE(Fresh());
    failed = failing();
    if (c.Missing) {
      ASSERT_TRUE(DeleteFileA(failed->Tool().c_str()));
    }
    const TWizardInstallation wizard = InstallThroughWizard();
    ASSERT_EQ(wizard.Failed, "");
    EXPECT_EQ(wizard.ExitCode, seItemsFailed);
    std::string box = head(compile, c.Code) + " with text\r\nCompiling package: " + c.Project + "...Fail" +
                      Joined(whyLines, "\r\n", "");
    ASSERT_FALSE(wizard.Run.Errors.empty());
    EXPECT_EQ(wizard.Run.Errors.front(), box);
    EXPECT_TRUE(wizard.Run.ErrorsFit) << "each box fits a 1024x768 screen";
    EXPECT_NE(ReadFileBytes(Proposed + "\\install.log")
                  .find("Compiling package: " + std::string(c.Project) + "...Fail\r\n" + Joined(whyLines, "", "\r\n")),
              std::string::npos);
  }
}

TEST_F(SilentSetup, ARefusalWithoutLogSwitchIsToldInTheTempFolder) {
  char temp[MAX_PATH] = "";
  ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
  const std::string path = std::string(temp) + "zorvane-setup.log";
  EXPECT_EQ(DefaultOutcomeLogPath(), path);
  DeleteFileA(path.c_str());
  ASSERT_EQ(RunSilent("/SILENT /ITEMS=pascal"), seRefused);
  EXPECT_EQ(ReadFileBytes(path), "Exit code: 1 (" + std::string(SilentExitMeaning(seRefused)) +
                                     ")\r\nItem: pascal is not an install item (/? lists the names of /ITEMS=).\r\n");
  // A run that ran has install.log to tell: the file is not written, and
  // the refused run's is gone, so that nobody reads an old refusal there.
  ASSERT_EQ(RunSilent("/SILENT /DIR=" + Work / "Dest"), seInstalled);
  EXPECT_FALSE(FileExists(path));
}

TEST_F(SilentSetupThreeIdes, ARunningIdeIsNamedInTheReason) {
  const std::string outcome = Work / "outcome.log";
  TRunningIde ide(*Ides[1]);  // Delphi 6
  ASSERT_TRUE(ide.Ok());
  ASSERT_EQ(RunSilent("/SILENT /LOG=" + outcome), seIdeRunning);
  EXPECT_EQ(ReadFileBytes(outcome), "Exit code: 6 (" + std::string(SilentExitMeaning(seIdeRunning)) +
                                        ")\r\nIDE: Delphi 6 is running. The installation changes it only while it "
                                        "is closed.\r\n");
  EXPECT_EQ(ide.Close(), 0);
}

TEST_F(SilentSetupThreeIdes, CopyOnlyCopiesNoPackageItDidNotBuildAndIsRemovedWhole) {
  const std::string dest = Work / "Dest";
  TSnapshot before = Watched().Take();
  ASSERT_EQ(RunSilent("/SILENT /C /DIR=" + dest), seInstalled);
  std::string log = ReadFileBytes(dest + "\\install.log");
  EXPECT_EQ(log.find("...Fail"), std::string::npos) << log;
  for (const char* package : {"zorv50.bpl", "zorv60.bpl"})
    EXPECT_FALSE(FileExists(FixedFolder(bfSystem) + "\\" + package)) << package;
  EXPECT_EQ(ProductValue("RootDir"), dest);
  // The entry's quiet command removes everything, the product record too.
  std::string quiet;
  ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, UninstallEntryKey(UninstallKeyName), "QuietUninstallString", quiet));
  std::vector<std::string> shown;
  EXPECT_EQ(RunProcessWatchingWindows(quiet, shown), ueReplayed);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, ProductRegKey));
  // The uninstaller goes with its folder.
  EXPECT_EQ(TSnapshot::Diff(before, Watched().Take()), "");
}

// ---- Every user's profile ----------------------------------------------------------

namespace {

bool EnablePrivilege(const char* name) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  bool ok = LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid) &&
            AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
            GetLastError() == ERROR_SUCCESS;
  CloseHandle(token);
  return ok;
}

const std::string ProfileList = "Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
const std::string Delphi5Key = "Software\\Borland\\Delphi\\5.0";

// A user profile that the test makes: an entry in the profile list and a
// hive file in which Delphi 5 has been started once (its search path), as
// RegSaveKeyA writes it. Loaded under HKEY_USERS\<SID> when its user is to
// be logged on. Gone again at the end.
class TTestProfile {
public:
  TTestProfile(const std::string& sid, const std::string& folder, bool loggedOn) : Sid(sid), Folder(folder) {
    MakeDirs(folder);
    const std::string scratch = "Software\\ZorvaneTests\\Hive-" + sid;
    DeleteKeyTree(HKEY_CURRENT_USER, scratch);
    SetRegValue(HKEY_CURRENT_USER, scratch + "\\" + Delphi5Key + "\\Library", "Search Path", REG_SZ, Sz("$(DELPHI)\\Lib"));
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, scratch.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    DeleteFileA(Hive().c_str());
    EXPECT_EQ(RegSaveKeyA(key, Hive().c_str(), nullptr), ERROR_SUCCESS) << Hive();
    RegCloseKey(key);
    DeleteKeyTree(HKEY_CURRENT_USER, scratch);
    if (sid != "Default") {
      SetRegValue(HKEY_LOCAL_MACHINE, ProfileList + "\\" + sid, "ProfileImagePath", REG_SZ, Sz(folder));
    } else {
      SetRegValue(HKEY_LOCAL_MACHINE, ProfileList, "Default", REG_SZ, Sz(folder));
    }
    if (loggedOn) {
      EXPECT_EQ(RegLoadKeyA(HKEY_USERS, sid.c_str(), Hive().c_str()), ERROR_SUCCESS) << sid;
      LoggedOn = true;
    }
  }
  ~TTestProfile() {
    if (LoggedOn) RegUnLoadKeyA(HKEY_USERS, Sid.c_str());
    if (Sid != "Default") DeleteKeyTree(HKEY_LOCAL_MACHINE, ProfileList + "\\" + Sid);
    else RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, ProfileList.c_str(), "Default");
  }
  std::string Hive() const { return Folder + "\\NTUSER.DAT"; }
  std::string Sid, Folder;
  bool LoggedOn = false;
};

// The Known Packages values and the search path of Delphi 5 under a root.
std::string Registration(HKEY root) {
  std::string packages, path;
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, (Delphi5Key + "\\Known Packages").c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    char name[512];
    for (DWORD i = 0;; ++i) {
      DWORD size = sizeof name;
      if (RegEnumValueA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      packages += std::string(name) + "\n";
    }
    RegCloseKey(key);
  }
  ReadRegString(root, Delphi5Key + "\\Library", "Search Path", path);
  return packages + "Search Path=" + path;
}

// The profiles named by the urSelectProfile records of a log, in file order.
std::vector<std::string> RecordedProfiles(const std::string& log) {
  std::vector<std::string> profiles;
  for (const TUndoRecord& record : UndoRecords(log))
    if (record.Opcode() == urSelectProfile) profiles.push_back(record.Text);
  return profiles;
}

}  // namespace

TEST_F(SilentSetup, AllUsersRegistersForEveryProfileAndItsRemovalForEachAgain) {
  ASSERT_TRUE(EnablePrivilege(SE_BACKUP_NAME) && EnablePrivilege(SE_RESTORE_NAME));
  const std::string current = "S-1-5-21-0-0-0-1000";  // Wine's user, logged on
  HKEY currentRoot = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_USERS, current.c_str(), 0, KEY_READ, &currentRoot), ERROR_SUCCESS)
      << "the current user's profile is loaded under its SID";
  RegCloseKey(currentRoot);
  const std::string away = "S-1-5-21-0-0-0-1102";
  TTestProfile loggedOn("S-1-5-21-0-0-0-1101", Work / "Users\\second", true);
  TTestProfile notLoaded(away, Work / "Users\\third", false);
  TTestProfile fresh("Default", Work / "Users\\Default", false);
  // And the system account, which is never registered for.
  SetRegValue(HKEY_LOCAL_MACHINE, ProfileList + "\\S-1-5-18", "ProfileImagePath", REG_SZ, Sz("C:\\windows\\system32\\config\\systemprofile"));
  HKEY second = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_USERS, loggedOn.Sid.c_str(), 0, KEY_READ, &second), ERROR_SUCCESS);
  const std::string secondBefore = Registration(second);
  const std::string currentBefore = Registration(HKEY_CURRENT_USER);

  // As an earlier run cut short while it had the third profile loaded
  // leaves it: taken back and loaded anew.
  ASSERT_EQ(RegLoadKeyA(HKEY_USERS, ("Zorvane-" + away).c_str(), notLoaded.Hive().c_str()), ERROR_SUCCESS);

  const std::string dest = Work / "Dest";
  ASSERT_EQ(RunSilent("/SILENT /ALLUSERS /ITEMS=delphi5 /DIR=" + dest), seInstalled);
  const std::string package = dest + "\\delphi5\\dclzorv50.bpl";
  EXPECT_NE(Registration(HKEY_CURRENT_USER).find(package + "\n"), std::string::npos);
  EXPECT_NE(Registration(second).find(package + "\n"), std::string::npos);
  EXPECT_NE(Registration(second).find(";" + dest + "\\delphi5"), std::string::npos) << Registration(second);
  // Each profile's change is recorded with it, the system account's never:
  // Delphi 5's one package item, bracketed by each profile in turn.
  std::vector<std::string> expected;
  for (const std::string& name : {current, loggedOn.Sid, away, std::string("Default")})
    expected.insert(expected.end(), {name, name});
  EXPECT_EQ(RecordedProfiles(ReadFileBytes(dest + "\\uninst.log")), expected);
  // The profile that was not loaded was loaded for its changes and
  // unloaded again. Wine does not write a loaded hive's changes back to its
  // file, so that the change itself can be seen only in install.log here.
  std::string log = ReadFileBytes(dest + "\\install.log");
  for (const std::string& name : {away, std::string("Default")})
    EXPECT_NE(log.find("User profile: " + name + "\r\nRegistering package: " + package + "...Success\r\n"),
              std::string::npos)
        << log;
  EXPECT_EQ(log.find("S-1-5-18"), std::string::npos);
  EXPECT_EQ(log.find("...Fail"), std::string::npos) << log;
  HKEY leftLoaded = nullptr;
  EXPECT_NE(RegOpenKeyExA(HKEY_USERS, ("Zorvane-" + away).c_str(), 0, KEY_READ, &leftLoaded), ERROR_SUCCESS);
  EXPECT_NE(RegOpenKeyExA(HKEY_USERS, "Zorvane-Default", 0, KEY_READ, &leftLoaded), ERROR_SUCCESS);

  // The removal, with the third profile still not loaded: every loaded
  // profile as before, every hive unloaded again.
  std::string quiet;
  ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, UninstallEntryKey(UninstallKeyName), "QuietUninstallString", quiet));
  std::vector<std::string> shown;
  EXPECT_EQ(RunProcessWatchingWindows(quiet, shown), ueReplayed);
  EXPECT_EQ(Registration(HKEY_CURRENT_USER), currentBefore);
  EXPECT_EQ(Registration(second), secondBefore);
  EXPECT_NE(RegOpenKeyExA(HKEY_USERS, ("Zorvane-" + away).c_str(), 0, KEY_READ, &leftLoaded), ERROR_SUCCESS);

  // Without /ALLUSERS only the current user, as ever.
  ASSERT_NO_FATAL_FAILURE(Fresh());
  ASSERT_EQ(RunSilent("/SILENT /ITEMS=delphi5 /DIR=" + dest), seInstalled);
  EXPECT_NE(Registration(HKEY_CURRENT_USER).find(package + "\n"), std::string::npos);
  EXPECT_EQ(Registration(second), secondBefore);
  EXPECT_EQ(RecordedProfiles(ReadFileBytes(dest + "\\uninst.log")), std::vector<std::string>{});
  RegCloseKey(second);
  DeleteKeyTree(HKEY_LOCAL_MACHINE, ProfileList + "\\S-1-5-18");
}

TEST_F(SilentSetup, AsLocalSystemWithoutAllUsersNothingIsChanged) {
  TSnapshot before = Watched().Take();
  const std::string outcome = Work / "outcome.txt";
  TInstallFlow flow(ParseCommandLine({"/SILENT", "/DIR=" + Work / "Dest", "/LOG=" + outcome}));
  flow.RunsAsLocalSystem = [] { return true; };
  EXPECT_EQ(RunSilentSetup(flow), seLocalSystem);
  EXPECT_EQ(ReadFileBytes(outcome).substr(0, 14), "Exit code: 9 (");
  DeleteFileA(outcome.c_str());
  EXPECT_EQ(TSnapshot::Diff(before, Watched().Take()), "");
  // The real check: this test does not run as Local System.
  EXPECT_FALSE(TokenIsLocalSystem());
}

// ---- The package manager's manifest --------------------------------------------

namespace {

// The values of a manifest's "Name: value" lines, in file order, without
// comments and the quotes around a value.
std::vector<std::pair<std::string, std::string>> ManifestLines(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> values;
  std::istringstream text(ReadFileBytes(path));
  for (std::string line; std::getline(text, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t start = line.find_first_not_of(" -");
    if (start == std::string::npos || line[start] == '#') continue;
    std::size_t colon = line.find(": ", start);
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 2);
    std::size_t comment = value.find(" #");
    if (comment != std::string::npos) value.resize(comment);
    while (!value.empty() && value.back() == ' ') value.pop_back();
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    values.emplace_back(line.substr(start, colon - start), value);
  }
  return values;
}

std::string ManifestValue(const std::vector<std::pair<std::string, std::string>>& values, const std::string& name) {
  for (const auto& [n, v] : values)
    if (n == name) return v;
  return std::string();
}

}  // namespace

TEST(Manifest, NamesTheSwitchesCodesAndEntryOfThePrograms) {
  const std::string path = BuildDir() + "\\packaging\\winget\\Quorvelworks.Zorvane.installer.yaml";
  const auto values = ManifestLines(path);
  ASSERT_FALSE(values.empty()) << path;
  EXPECT_EQ(ManifestValue(values, "InstallerType"), "exe");
  EXPECT_EQ(ManifestValue(values, "PackageVersion"), ProductVersion);

  // Each switch, with a location where the manifest has its token, is one
  // that the setup program's parser takes for the unattended installation.
  TTempDir dir("manifest");
  const std::string location = dir / "Program Files\\Zorvane";
  for (const char* name : {"Silent", "SilentWithProgress", "InstallLocation"}) {
    std::string switches = ManifestValue(values, name);
    ASSERT_FALSE(switches.empty()) << name;
    std::size_t token = switches.find("<INSTALLPATH>");
    if (token != std::string::npos) switches.replace(token, 13, location);
    const TSetupSwitches parsed = ParseCommandLine(CommandLineArguments(("pkgsetup.exe " + switches).c_str()));
    EXPECT_EQ(parsed.Unattended.Unknown, std::vector<std::string>{}) << name;
    EXPECT_FALSE(parsed.CopyOnly || parsed.EnableControls || parsed.ShowParameters || parsed.ExtractOnly) << name;
    if (std::string(name) == "InstallLocation") {
      EXPECT_TRUE(parsed.Unattended.HasFolder);
      EXPECT_EQ(parsed.Unattended.Folder, location);
    } else {
      EXPECT_TRUE(parsed.Unattended.Silent) << name;
    }
  }

  // Every code but 0, with its meaning.
  std::vector<std::pair<std::string, std::string>> codes;
  for (std::size_t i = 0; i + 1 < values.size(); ++i)
    if (values[i].first == "InstallerReturnCode" && values[i + 1].first == "ReturnResponse")
      codes.emplace_back(values[i].second, values[i + 1].second);
  EXPECT_EQ(codes, (std::vector<std::pair<std::string, std::string>>{
                       {std::to_string(seRefused), "invalidParameter"},
                       {std::to_string(seNothingChosen), "missingDependency"},
                       {std::to_string(seItemsFailed), "contactSupport"},
                       {std::to_string(seNoUndoLog), "contactSupport"},
                       {std::to_string(seCutShort), "insufficientMemory"},
                       {std::to_string(seIdeRunning), "packageInUseByApplication"},
                       {std::to_string(sePreviousNotRemoved), "fileInUse"},
                       {std::to_string(seCancelled), "cancelledByUser"},
                       {std::to_string(seLocalSystem), "invalidParameter"},
                       {std::to_string(seRestartNeeded), "rebootRequiredToFinish"},
                   }));

  // The entry by which the installation is found again.
  EXPECT_EQ(ManifestValue(values, "DisplayName"), std::string(CompanyName) + " " + ProductTitle + " v" + ProductVersion);
  EXPECT_EQ(ManifestValue(values, "Publisher"), CompanyName);
  EXPECT_EQ(ManifestValue(values, "DisplayVersion"), ProductVersion);

  // The removal that the comment names is one the uninstaller's parser takes.
  std::string removal;
  std::istringstream text(ReadFileBytes(path));
  for (std::string line; std::getline(text, line);)
    if (line.rfind("#   Uninstall: ", 0) == 0) removal = line.substr(15);
  if (!removal.empty() && removal.back() == '\r') removal.pop_back();
  ASSERT_FALSE(removal.empty());
  for (std::size_t token; (token = removal.find("<INSTALLPATH>")) != std::string::npos;)
    removal.replace(token, 13, location);
  MakeDirs(location);
  WriteFileBytes(location + "\\uninst.log", UndoLogMagic);
  TUninstaller program(nullptr, ParseCommandLine(removal.c_str()));
  EXPECT_EQ(program.Open(), orAccepted) << removal;
  EXPECT_TRUE(program.Switches().Silent);
  EXPECT_FALSE(program.Engine().KeepMarked());
  EXPECT_EQ(program.Switches().LogFile, location + "\\uninst.log");
}

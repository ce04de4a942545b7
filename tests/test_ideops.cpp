// The IDE integration operations, one item at a time, against IDE rows made
// by the test: a RootDir value, a root folder with bin and Help, and the
// IDE's keys under HKEY_CURRENT_USER.
#include <gtest/gtest.h>

#include <cstdio>

#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "ide/UConst.h"
#include "script/UScript.h"
#include "script/UScriptRun.h"
#include "tests/support/ZScriptReport.h"
#include "tests/support/ZTest.h"
#include "tests/support/ZUndoLog.h"
#include "undo/UUndoLog.h"

using namespace ztest;

namespace {

// Flags is 0 here, so an item made this way asks for no undo record; a test that needs one sets
// ifUndo on the item afterwards.
TScriptItem Item(uint16_t opcode, const char* path = nullptr, int32_t value = 0, int32_t base = 0) {
  return {opcode, 0, path, value, base, nullptr, 0, 0, nullptr};
}


std::string CurrentFolder() {
  char buf[MAX_PATH] = "";
  GetCurrentDirectoryA(MAX_PATH, buf);
  return buf;
}

class IdeOps : public testing::Test {
protected:
  void SetUp() override {
    Clean();
    Choice.RootPath = Dest / "Zorvane";
    MakeDirs(Choice.RootPath);
  }
  void TearDown() override { Clean(); }

  static void Clean() {
    for (const TIdeDescriptor& ide : IdeDescriptors) {
      DeleteKeyTree(HKEY_LOCAL_MACHINE, ide.RegKey);
      DeleteKeyTree(HKEY_CURRENT_USER, ide.RegKey);
    }
    DeleteKeyTree(HKEY_LOCAL_MACHINE, UninstallEntryKey(UninstallKeyName));
    DeleteRegValue(HKEY_LOCAL_MACHINE, WindowsHelpKey, "zorvtest.hlp");
    DeleteKeyTree(HKEY_LOCAL_MACHINE, "Software\\ZorvaneTests\\CreateRegKey");
  }

  // An IDE of the catalogue with its root folder under the test's folder
  // (which holds a blank, as Program Files does); searchPath null leaves
  // the Library value out.
  std::string Ide(int row, const char* searchPath = "C:\\Lib;C:\\Imports") {
    std::string root = Root + "\\" + IdeDescriptor(row).Name;
    MakeDirs(root + "\\bin");
    MakeDirs(root + "\\Help");
    SetRegValue(HKEY_LOCAL_MACHINE, IdeDescriptor(row).RegKey, "RootDir", REG_SZ, Sz(root));
    if (searchPath)
      SetRegValue(HKEY_CURRENT_USER, std::string(IdeDescriptor(row).RegKey) + "\\Library",
                  SearchPathValueName(row), REG_SZ, Sz(searchPath));
    return root;
  }

  // The IDE's command-line tool: a recorder of how it was started.
  static void Tool(const std::string& root, const char* name) {
    // The recorder writes its log beside itself under its own name plus ".log", so one program can
    // stand for dcc32.exe and make.exe alike. A failed ASSERT here leaves this function but not
    // the test that called it.
    ASSERT_TRUE(CopyFileA((BinDir() + "\\zrecorder.exe").c_str(), (root + "\\bin\\" + name).c_str(), FALSE));
  }

  // Runs items in a run of their own, through the runner's own loop: each
  // item's code and install-log text, and the run's state at its end.
  struct TRun {
    std::vector<int32_t> Codes;
    std::vector<std::string> Messages;
    TRunContext Context;
  };
  TRun Run(const std::vector<TScriptItem>& items) {
    TScript script(Choice, LookUpMachine(), items.data(), static_cast<int32_t>(items.size()));
    TRecordingReport report(script);
    EXPECT_EQ(RunWholeScript(script, report), 0);
    TRun run = {report.Codes, report.Messages, script.Context()};
    run.Codes.resize(items.size(), -99);  // an item that never ran
    run.Messages.resize(items.size());
    return run;
  }

  // Runs item in a run of its own: after a selection of Product and an
  // siSetCurrentDir of Folder when they are set.
  int32_t RunOne(const TScriptItem& item, std::string* message = nullptr) {
    std::vector<TScriptItem> items;
    if (Product) items.push_back(Item(siSelectProduct, nullptr, Product));
    if (!Folder.empty()) items.push_back(Item(siSetCurrentDir, Folder.c_str()));
    items.push_back(item);
    TRun run = Run(items);
    for (std::size_t i = 0; i + 1 < items.size(); ++i)
      EXPECT_EQ(run.Codes[i], 0) << "item " << i << " before the one tested";
    if (message) *message = run.Messages.back();
    return run.Codes.back();
  }

  static std::string SearchPath(int row) {
    std::string value;
    ReadRegString(HKEY_CURRENT_USER, std::string(IdeDescriptor(row).RegKey) + "\\Library",
                  SearchPathValueName(row), value);
    return value;
  }

  TTempDir Dest{"ideops"};
  std::string Root = Dest / "Program Files\\Borland";
  TChoice Choice;
  std::string ProcessFolder = CurrentFolder();
  int32_t Product = 0;  // the IDE that RunOne selects first; 0: none
  std::string Folder;   // the folder that RunOne makes the run's current one; empty: none
};

}  // namespace

TEST_F(IdeOps, CompilesWithTheToolOfTheProductBit) {
  struct Case {
    int32_t Value;
    int Row;
    const char* Tool;
    const char* Arguments;
  } cases[] = {
      {0x40, 7, "dcc32.exe", "zorv60.dpk"},     // Delphi 6 is row 7
      {0x80, 8, "make.exe", "/fzorv60.dpk"},     // C++Builder 6: make, no blank after /f
      {0x30, 5, "make.exe", "/fzorv60.dpk"},     // the lowest bit wins: C++Builder 4
      {0x01, 1, "dcc32.exe", "zorv60.dpk"},
  };
  for (const Case& c : cases) {
    std::string root = Ide(c.Row);
    Tool(root, c.Tool);
    std::string package = Dest / "package";
    MakeDirs(package);
    Folder = package;
    std::string message;
    EXPECT_EQ(RunOne(Item(siCompilePackage, "zorv60.dpk", c.Value), &message), 0) << c.Value;
    EXPECT_EQ(message, "Compiling package: zorv60.dpk...Success");
    std::string tool = root + "\\bin\\" + c.Tool;
    // The build ran in the run's current folder; the process's stayed.
    EXPECT_EQ(ReadFileBytes(tool + ".log"), "\"" + tool + "\" " + c.Arguments + "\n" + package + "\n") << c.Value;
    EXPECT_EQ(CurrentFolder(), ProcessFolder);
    DeleteFileA((tool + ".log").c_str());
  }
}

TEST_F(IdeOps, AToolThatEndsWithAnErrorFailsItsItem) {
  std::string root = Ide(3);
  Tool(root, "dcc32.exe");
  std::string tool = root + "\\bin\\dcc32.exe";
  WriteFileBytes(tool + ".exit", "3");
  std::string message;
  EXPECT_EQ(RunOne(Item(siCompilePackage, "zorv50.dpk", 0x04), &message), 3);
  EXPECT_EQ(message, "Compiling package: zorv50.dpk...Fail");
  // The build log in the destination names the command and its end.
  std::string builds = ReadFileBytes(Choice.RootPath + "\\build.log");
  EXPECT_NE(builds.find("\"" + tool + "\" zorv50.dpk\r\n"), std::string::npos) << builds;
  EXPECT_NE(builds.find("Exit code: 3\r\n"), std::string::npos) << builds;
}

TEST_F(IdeOps, NeverStartsAProgramThatABlankInThePathNames) {
  // "C:\...\Program Files\Borland\Delphi5\bin\dcc32 x" unquoted would start
  // "C:\...\Program.exe" first.
  std::string root = Ide(3);
  Tool(root, "dcc32.exe");
  // The decoy: Root is "Program Files\Borland" below Dest, so an unquoted command line would find
  // this Program.exe at its first blank. Had it been started, it would have left Program.exe.log.
  ASSERT_TRUE(CopyFileA((BinDir() + "\\zrecorder.exe").c_str(), (Dest / "Program.exe").c_str(), FALSE));
  EXPECT_EQ(RunOne(Item(siCompilePackage, "my package.dpk", 0x04)), 0);
  EXPECT_FALSE(FileExists(Dest / "Program.exe.log"));
  std::string tool = root + "\\bin\\dcc32.exe";
  std::string log = ReadFileBytes(tool + ".log");
  // Compares just the first line, the command line. The package's name holds a blank too, so it
  // has to be quoted separately from the tool's path.
  EXPECT_EQ(log.substr(0, log.find('\n')), "\"" + tool + "\" \"my package.dpk\"");
}

TEST_F(IdeOps, AChangeIsMadeOnlyOnceItsRecordIsInTheUndoLog) {
  // The tool sees the undo log from outside while it runs: the record of its
  // own item is there already.
  std::string root = Ide(3);
  Tool(root, "dcc32.exe");
  TScriptItem compile = Item(siCompilePackage, "p.dpk", 0x04);
  compile.Flags = ifUndo;
  EXPECT_EQ(Run({Item(siSetCurrentDir, "", 0, bfRootPath), compile}).Codes, (std::vector<int32_t>{0, 0}));
  std::string log = ReadFileBytes(root + "\\bin\\dcc32.exe.log");
  // Its own record, then the build log's, which the build writes into.
  EXPECT_NE(log.find("\nuninst.log " +
                     std::to_string(UndoLogMagicSize + UndoRecordOverhead + 5 + UndoRecordOverhead + 9) + "\n"),
            std::string::npos)
      << log;
}

TEST_F(IdeOps, CompileFailuresStartNoProcess) {
  std::string root = Ide(3);
  Tool(root, "dcc32.exe");
  std::string message = "x";
  EXPECT_EQ(RunOne(Item(siCompilePackage, "a.dpk", 0), &message), -1);
  EXPECT_EQ(message, "");
  EXPECT_EQ(RunOne(Item(siCompilePackage, "a.dpk", 1 << BorlandProductCount), &message), -2);  // no row
  EXPECT_EQ(message, "");
  EXPECT_FALSE(FileExists(root + "\\bin\\dcc32.exe.log"));
  // A tool that is not there: the system's error, and a line that says
  // the build failed.
  EXPECT_EQ(RunOne(Item(siCompilePackage, "a.dpk", 0x02), &message), ERROR_PATH_NOT_FOUND);  // no root folder
  Ide(2);
  EXPECT_EQ(RunOne(Item(siCompilePackage, "a.dpk", 0x02), &message), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(message, "Compiling package: a.dpk...Fail");
}

TEST_F(IdeOps, ChecksThatTheBuiltFileExists) {
  WriteFileBytes(Choice.RootPath + "\\zorv50.bpl", "built");
  std::string message;
  EXPECT_EQ(RunOne(Item(siCheckFile, "zorv50.bpl", 0, bfRootPath), &message), 0);
  EXPECT_EQ(message, "Check file: " + Choice.RootPath + "\\zorv50.bpl...Success");
  EXPECT_EQ(RunOne(Item(siCheckFile, "dclzorv50.bpl", 0, bfRootPath), &message), 1);
  EXPECT_EQ(message, "Check file: " + Choice.RootPath + "\\dclzorv50.bpl...Fail");
}

TEST_F(IdeOps, RegistersADesignPackageAndItsFolder) {
  Ide(3);
  Product = 3;
  MakeDirs(Choice.RootPath + "\\delphi5");
  WriteFileBytes(Choice.RootPath + "\\delphi5\\dclzorv50.bpl", "built");
  std::string message;
  EXPECT_EQ(RunOne(Item(siRegisterPackage, "delphi5\\dclzorv50.bpl", 0, bfRootPath), &message), 0);
  std::string package = Choice.RootPath + "\\delphi5\\dclzorv50.bpl";
  EXPECT_EQ(message, "Registering package: " + package + "...Success\r\nAdding search path: " + Choice.RootPath +
                         "\\delphi5...Success");
  DWORD type;
  std::string data;
  ASSERT_TRUE(GetRegValue(HKEY_CURRENT_USER, "Software\\Borland\\Delphi\\5.0\\Known Packages", package, type, data));
  EXPECT_EQ(data, Sz("Standard edition of Zorvane component v" ZORV_VERSION_TEXT));
  EXPECT_EQ(SearchPath(3), "C:\\Lib;C:\\Imports;" + Choice.RootPath + "\\delphi5");
  // Registering it again finds the folder there.
  EXPECT_EQ(RunOne(Item(siRegisterPackage, "delphi5\\dclzorv50.bpl", 0, bfRootPath), &message), 0);
  EXPECT_EQ(message.substr(message.size() - 10), "...Already");
}

TEST_F(IdeOps, AnIdeNeverStartedHasNoSearchPathToExtend) {
  Ide(7, nullptr);
  Product = 7;
  MakeDirs(Choice.RootPath + "\\delphi6");
  WriteFileBytes(Choice.RootPath + "\\delphi6\\dclzorv60.bpl", "built");
  std::string message;
  EXPECT_EQ(RunOne(Item(siRegisterPackage, "delphi6\\dclzorv60.bpl", 0, bfRootPath), &message), -2);
  EXPECT_EQ(message, "Registering package: " + Choice.RootPath + "\\delphi6\\dclzorv60.bpl...Success");
  DWORD type;
  std::string data;
  EXPECT_TRUE(GetRegValue(HKEY_CURRENT_USER, "Software\\Borland\\Delphi\\6.0\\Known Packages",
                          Choice.RootPath + "\\delphi6\\dclzorv60.bpl", type, data));
  EXPECT_EQ(RunOne(Item(siAddSearchPath, "Source", 0, bfRootPath), &message), -2);
  EXPECT_EQ(message, "");
}

TEST_F(IdeOps, APackageThatWasNotBuiltIsNotRegisteredNorItsSearchPath) {
  Ide(8);
  TRun run = Run({Item(siSelectProduct, nullptr, 8), Item(siRegisterPackage, "CBuilder6\\dclzorv60.bpl", 0, bfRootPath),
                  Item(siAddSearchPath, "Source", 0, bfRootPath)});
  EXPECT_EQ(run.Codes, (std::vector<int32_t>{0, ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND}));
  EXPECT_EQ(run.Messages[1], "Registering package: " + Choice.RootPath + "\\CBuilder6\\dclzorv60.bpl...Fail");
  EXPECT_EQ(run.Messages[2], "Adding search path: " + Choice.RootPath + "\\Source...Fail");
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, std::string(IdeDescriptor(8).RegKey) + "\\Known Packages"));
  EXPECT_EQ(SearchPath(8), "C:\\Lib;C:\\Imports");
}

TEST_F(IdeOps, AddsASearchPathFolderOnce) {
  struct Case {
    const char* Before;
    const char* After;  // null: unchanged, "...Already"
  } cases[] = {
      {"C:\\Lib", "C:\\Lib;{F}"},
      {"C:\\Lib;", "C:\\Lib;{F}"},          // ends with ";": appended directly
      {"", "{F}"},                         // empty: no leading ";"
      {"C:\\Lib;{f}", nullptr},            // there in other letter case
      {"{F}\\More;C:\\Lib", nullptr},      // part of a longer entry counts as there
  };
  for (const Case& c : cases) {
    Ide(5, "");
    Product = 5;
    std::string folder = Choice.RootPath + "\\Source";
    auto expand = [&](std::string text) {
      std::size_t p;
      while ((p = text.find("{F}")) != std::string::npos) text.replace(p, 3, folder);
      while ((p = text.find("{f}")) != std::string::npos) text.replace(p, 3, LowerCase(folder));
      return text;
    };
    SetRegValue(HKEY_CURRENT_USER, "Software\\Borland\\C++Builder\\4.0\\Library", "Search Path", REG_SZ,
                Sz(expand(c.Before)));
    std::string message;
    EXPECT_EQ(RunOne(Item(siAddSearchPath, "Source", 0, bfRootPath), &message), 0) << c.Before;
    EXPECT_EQ(message, "Adding search path: " + folder + (c.After ? "...Success" : "...Already")) << c.Before;
    EXPECT_EQ(SearchPath(5), expand(c.After ? c.After : c.Before)) << c.Before;
  }
}

TEST_F(IdeOps, Delphi3KeepsItsSearchPathUnderItsOwnName) {
  Ide(1);
  Product = 1;
  EXPECT_EQ(RunOne(Item(siAddSearchPath, "Source", 0, bfRootPath)), 0);
  EXPECT_EQ(SearchPath(1), "C:\\Lib;C:\\Imports;" + Choice.RootPath + "\\Source");
}

TEST_F(IdeOps, AppendsAHelpTextUnlessItIsThere) {
  const char* link = "\r\n:Link zorvane.hlp";
  struct Case {
    std::string Before;
    std::string After;
    const char* Ending;
  } cases[] = {
      {":Index Delphi=delphi5.hlp\r\n", ":Index Delphi=delphi5.hlp\r\n:Link zorvane.hlp\r\n", "...Success"},
      {":Index Delphi=delphi5.hlp", ":Index Delphi=delphi5.hlp\r\n:Link zorvane.hlp\r\n", "...Success"},
      {"", "\r\n:Link zorvane.hlp\r\n", "...Success"},       // shorter than two bytes
      {"x", "x\r\n:Link zorvane.hlp\r\n", "...Success"},
      {"a\r\n:LINK ZORVANE.HLP\r\nb", "a\r\n:LINK ZORVANE.HLP\r\nb", "...Already"},
      // At the very start the text lacks its CR LF: it is not recognised.
      {":Link zorvane.hlp\r\n", ":Link zorvane.hlp\r\n:Link zorvane.hlp\r\n", "...Success"},
  };
  std::string root = Ide(3);
  Product = 3;
  std::string file = root + "\\Help\\delphi5.ohl";  // slot 2 of Delphi 5
  for (const Case& c : cases) {
    WriteFileBytes(file, c.Before);
    std::string message;
    EXPECT_EQ(RunOne(Item(siAppendText, link, 2, bfProductHelp), &message), 0);
    EXPECT_EQ(message, "Modifying file: " + root + "\\Help\\" + "delphi5.ohl" + c.Ending);
    EXPECT_EQ(ReadFileBytes(file), c.After);
  }
}

TEST_F(IdeOps, AppendTextNeedsAnExistingHelpFile) {
  std::string root = Ide(3);
  Product = 3;
  std::string file = root + "\\Help\\delphi5.ohi";
  std::string message = "x";
  // A missing file is not created; the item says so with the system's error.
  EXPECT_EQ(RunOne(Item(siAppendText, "\r\n:Link zorvane.hlp", 1, bfProductHelp), &message), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(message, "Modifying file: " + file + "...Fail");
  EXPECT_FALSE(FileExists(file));
  // Delphi 5 has no third help file; slot 4 is no slot.
  EXPECT_EQ(RunOne(Item(siAppendText, "\r\n:Link zorvane.hlp", 3, bfProductHelp), &message), -1);
  EXPECT_EQ(message, "");
  EXPECT_EQ(RunOne(Item(siAppendText, "\r\n:Link zorvane.hlp", 4, bfProductHelp), &message), -1);
  // A help file held open by the running IDE cannot be changed: its line and
  // the real error say so.
  WriteFileBytes(file, "busy");
  HANDLE busy = CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(RunOne(Item(siAppendText, "\r\n:Link zorvane.hlp", 1, bfProductHelp), &message),
            ERROR_SHARING_VIOLATION);
  CloseHandle(busy);
  EXPECT_EQ(message, "Modifying file: " + file + "...Fail");
  EXPECT_EQ(ReadFileBytes(file), "busy");
}

TEST_F(IdeOps, RegistersTheWindowsHelpInTheHelpFolder) {
  TRun run = Run({Item(siSetHelpFolder, "Help", 0, bfRootPath), Item(siRegisterHelp, "zorvtest.hlp")});
  EXPECT_EQ(run.Codes, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(run.Messages, (std::vector<std::string>{"", "Registering windows help: zorvtest.hlp...Success"}));
  EXPECT_EQ(run.Context.HelpFolder, Choice.RootPath + "\\Help");
  std::string folder;
  EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, WindowsHelpKey, "zorvtest.hlp", folder));
  EXPECT_EQ(folder, Choice.RootPath + "\\Help");
}

TEST_F(IdeOps, CreatesTheKeyUnderTheRootOfTheItem) {
  std::string message = "x";
  // 0x80000002 is HKEY_LOCAL_MACHINE: the item carries the root key in its value field, which is
  // signed, hence the cast. The parent key is missing too, so the whole path has to be created.
  EXPECT_EQ(RunOne(Item(siCreateRegKey, "Software\\ZorvaneTests\\CreateRegKey\\Deep", static_cast<int32_t>(0x80000002)),
                   &message),
            0);
  EXPECT_EQ(message, "");
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\ZorvaneTests\\CreateRegKey\\Deep"));
}

TEST_F(IdeOps, RegistersTheUninstallerWithBothPathsQuotedWhenNeeded) {
  const std::string key = UninstallEntryKey("zorvane");
  SYSTEMTIME now;
  GetLocalTime(&now);
  char today[16];
  snprintf(today, sizeof today, "%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
  struct Case {
    std::string Root;
    std::string Command;  // UninstallString
    std::string Quiet;    // QuietUninstallString
  } cases[] = {
      {Dest / "Program Files\\Zorvane",
       "\"" + Dest / "Program Files\\Zorvane\\unqnw.exe\" \"" + Dest / "Program Files\\Zorvane\\uninst.log\"",
       "\"" + Dest / "Program Files\\Zorvane\\unqnw.exe\" /SILENT \"" + Dest / "Program Files\\Zorvane\\uninst.log\""},
      {Dest / "Tools\\Zorvane", Dest / "Tools\\Zorvane\\unqnw.exe " + Dest / "Tools\\Zorvane\\uninst.log",
       Dest / "Tools\\Zorvane\\unqnw.exe /SILENT " + Dest / "Tools\\Zorvane\\uninst.log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Root);
    // The entry of the case before would be a previous installation to
    // remove first.
    DeleteKeyTree(HKEY_LOCAL_MACHINE, key);
    Choice.RootPath = c.Root;
    MakeDirs(Choice.RootPath);
    ASSERT_TRUE(CopyFileA((BinDir() + "\\unqnw.exe").c_str(), (Choice.RootPath + "\\unqnw.exe").c_str(), FALSE));
    std::string message;
    EXPECT_EQ(RunOne(Item(siRegisterUninstall, "unqnw.exe", 0, bfRootPath), &message), 0);
    EXPECT_EQ(message, "Registering Uninstall: unqnw.exe...Success");
    // What Add/Remove Programs shows and runs, then what the Apps list and
    // deployment tools read besides.
    ExpectRegValues(HKEY_LOCAL_MACHINE, key, {
        {"DisplayName", REG_SZ, Sz("Quorvelworks Zorvane component v" ZORV_VERSION_TEXT)},
        {"UninstallString", REG_SZ, Sz(c.Command)},
        {"DisplayVersion", REG_SZ, Sz(ZORV_VERSION_TEXT)},
        {"Publisher", REG_SZ, Sz("Quorvelworks")},
        {"InstallLocation", REG_SZ, Sz(c.Root)},
        {"DisplayIcon", REG_SZ, Sz(c.Root + "\\unqnw.exe")},
        {"URLInfoAbout", REG_SZ, Sz(MakerWebPage)},
        {"InstallDate", REG_SZ, Sz(today)},
        {"EstimatedSize", REG_DWORD, Dword(0)},  // this one-item script writes no payload
        {"NoModify", REG_DWORD, Dword(1)},
        {"NoRepair", REG_DWORD, Dword(1)},
        {"QuietUninstallString", REG_SZ, Sz(c.Quiet)},
    });
  }
}

TEST_F(IdeOps, RegistersNoUninstallerThatIsMissingOrDamaged) {
  const std::string key = UninstallEntryKey("zorvane");
  std::string exe = Choice.RootPath + "\\unqnw.exe";
  for (const char* bytes : {"", "MZ"}) {  // none, or no program
    DeleteFileA(exe.c_str());
    if (*bytes) WriteFileBytes(exe, bytes);
    std::string message;
    EXPECT_EQ(RunOne(Item(siRegisterUninstall, "unqnw.exe", 0, bfRootPath), &message), ERROR_FILE_NOT_FOUND)
        << bytes;
    EXPECT_EQ(message, "Registering Uninstall: unqnw.exe...Fail");
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, key)) << bytes;
  }
  // A whole uninstaller that this run failed to replace is not this run's.
  ASSERT_TRUE(CopyFileA((BinDir() + "\\unqnw.exe").c_str(), exe.c_str(), FALSE));
  TRun run = Run({Item(siExtractFile, "unqnw.exe", 999, bfRootPath),  // no such payload
                  Item(siRegisterUninstall, "unqnw.exe", 0, bfRootPath)});
  EXPECT_NE(run.Codes[0], 0);
  EXPECT_EQ(run.Codes[1], ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, key));
}

namespace {

// An undo log whose replay removes the folder it names and its Source.
std::string FolderLog(const std::string& folder) {
  // The records stand in the order of creation, the folder and then its Source. Undoing them has
  // to go from last to first, since a folder that still holds Source cannot be removed.
  return TUndoLogBuilder()
      .Fact(ufRootPath, folder)
      .Fact(ufReverse, "")
      .Add(siCreateDirectory, 0, bfRootPath, "")
      .Add(siCreateDirectory, 0, bfRootPath, "Source")
      .Bytes;
}

}  // namespace

TEST_F(IdeOps, RemovesThePreviousInstallationThatItsEntryNames) {
  const std::string key = UninstallEntryKey("zorvane");
  struct Case {
    const char* Folder;
    const char* Command;  // {L}: the log's path
    bool Removed;
  } cases[] = {
      // quoted: the text between the last pair of quotes
      {"Previous Zorvane", "\"C:\\Old Place\\unqnw.exe\" \"{L}\"", true},
      {"PreviousZorvane", "C:\\Old\\unqnw.exe {L}", true},  // unquoted: after the last blank
      {"PreviousZorvane", "{L}", false},                      // neither a quote nor a blank
      {"PreviousZorvane", "", false},
  };
  for (const Case& c : cases) {
    std::string previous = Dest / c.Folder;
    MakeDirs(previous + "\\Source");
    std::string log = previous + "\\uninst.log";
    WriteFileBytes(log, FolderLog(previous));
    std::string command = c.Command;
    std::size_t p = command.find("{L}");
    if (p != std::string::npos) command.replace(p, 3, log);
    ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, key, "DisplayName", "Quorvelworks Zorvane component v" ZORV_VERSION_TEXT));
    ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, key, "UninstallString", command));

    Choice.RootPath = Dest / "New Zorvane";
    {
      TScript script(Choice, LookUpMachine(), nullptr, 0);
      script.Prepare();
      // The new installation goes where the user chose, whatever the old log says.
      EXPECT_EQ(script.Context().RootPath, Dest / "New Zorvane");
    }
    EXPECT_EQ(!DirExists(previous), c.Removed) << c.Command;
    EXPECT_TRUE(FileExists(Dest / "New Zorvane\\install.log"));
    RemoveTree(previous);
    DeleteKeyTree(HKEY_LOCAL_MACHINE, key);
  }
}

TEST_F(IdeOps, AnEntryWithoutItsDisplayNameIsLeftAlone) {
  const std::string key = UninstallEntryKey("zorvane");
  std::string previous = Dest / "Previous";
  // Source is not created here although the log names it; a record whose folder is missing does
  // not keep the rest from being undone.
  MakeDirs(previous);
  WriteFileBytes(previous + "\\uninst.log", FolderLog(previous));
  ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, key, "UninstallString", "x.exe " + previous + "\\uninst.log"));
  TScriptItem item = Item(siUninstallPrevious);
  std::string message = "x";
  // An entry without DisplayName is no error: the item returns 0 and writes no line.
  EXPECT_EQ(RunOne(item, &message), 0);
  EXPECT_TRUE(DirExists(previous));
  EXPECT_EQ(message, "");
  // With it, the item's own line is the ending alone.
  ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, key, "DisplayName", "x"));
  // The name is just "x", so it is enough that a DisplayName exists; its text is not compared with
  // the component's.
  EXPECT_EQ(RunOne(item, &message), 0);
  EXPECT_FALSE(DirExists(previous));
  EXPECT_EQ(message, "...Success");
}

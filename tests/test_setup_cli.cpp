// The setup program's command line, run as a process: the parameter box,
// the extraction of the payload, and the DLLs it must never load.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "UVersion.h"
#include "script/UScriptItems.h"
#include "setup/UCommandLine.h"
#include "setup/USilentSetup.h"
#include "tests/support/ZTest.h"

using namespace ztest;

namespace {

struct TSwitches {
  bool C, E, P, X;
  bool operator==(const TSwitches& o) const { return C == o.C && E == o.E && P == o.P && X == o.X; }
};

TSwitches Flags(const TSetupSwitches& switches) {
  return {switches.CopyOnly, switches.EnableControls, switches.ShowParameters, switches.ExtractOnly};
}

TSwitches Parse(const std::vector<std::string>& arguments) { return Flags(ParseCommandLine(arguments)); }

// What /X must write: every extract item's path and its resource.
std::map<std::string, int> ExpectedExtraction() {
  std::map<std::string, int> files;
  for (const TScriptItem& item : ScriptItems)
    if (item.Opcode == siExtractFile) files[item.Path] = item.Value;
  return files;
}

const char WizardTitle[] = "Installation Wizard for Zorvane component v" ZORV_VERSION_TEXT;

// Ends a setup program that is showing its wizard: Cancel, then Yes.
void CancelWizard(TProcess& setup, HWND wizard) {
  PostMessageA(wizard, WM_COMMAND, IDCANCEL, 0);
  HWND question = WaitProcessWindow(setup.Id(), "Install", 10000, "#32770");
  ASSERT_NE(question, nullptr);
  PostMessageA(question, WM_COMMAND, IDYES, 0);
}

// A copy of the setup program in a folder of its own.
std::string CopySetup(const TTempDir& dir) {
  std::string exe = dir / "pkgsetup.exe";
  EXPECT_TRUE(CopyFileA((BinDir() + "\\pkgsetup.exe").c_str(), exe.c_str(), FALSE));
  return exe;
}

}  // namespace

TEST(ParseCommandLine, TheLastWellFormedSwitchDecides) {
  struct Case {
    std::vector<std::string> Arguments;
    TSwitches Expected;  // C E ? X
  } cases[] = {
      {{}, {false, false, false, false}},
      {{"/x"}, {false, false, false, true}},
      {{"-X"}, {false, false, false, true}},
      {{"\\X"}, {false, false, false, true}},
      {{"/X1"}, {false, false, false, false}},   // not two characters
      {{"X"}, {false, false, false, false}},     // no switch character
      {{"+X"}, {false, false, false, false}},
      {{"/C", "/X"}, {false, false, false, true}},
      {{"/X", "/C"}, {true, false, false, false}},
      {{"/X", "/Q"}, {false, false, false, false}},  // an unknown letter clears all
      {{"/X", "X", "/X1", ""}, {false, false, false, true}},  // the others are ignored
      {{"/?"}, {false, false, true, false}},
      {{"/h"}, {false, false, true, false}},
      {{"-e"}, {false, true, false, false}},
      {{"setup.ini"}, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.Arguments) shown += a + " ";
    EXPECT_TRUE(Parse(c.Arguments) == c.Expected) << shown;
  }
}

TEST(ParseCommandLine, LongerArgumentsAreTheUnattendedSwitches) {
  struct Case {
    std::vector<std::string> Arguments;
    bool Silent;
    const char* Folder;  // null: no /DIR=
    const char* Items;   // null: no /ITEMS=
    std::vector<std::string> Unknown;
    TSwitches Flags;  // C E ? X, as without the long switches
  } cases[] = {
      {{"/SILENT"}, true, nullptr, nullptr, {}, {false, false, false, false}},
      {{"-silent"}, true, nullptr, nullptr, {}, {false, false, false, false}},
      {{"\\SILENT"}, true, nullptr, nullptr, {}, {false, false, false, false}},  // as the short switches
      {{"\\Dir=C:\\Z"}, false, "C:\\Z", nullptr, {}, {false, false, false, false}},
      {{"+SILENT", "SILENT"}, false, nullptr, nullptr, {"+SILENT", "SILENT"}, {false, false, false, false}},
      {{"/SILENTLY", "/SILENT="}, false, nullptr, nullptr, {"/SILENTLY", "/SILENT="}, {false, false, false, false}},
      {{"/Dir=C:\\Program Files\\Zorvane"}, false, "C:\\Program Files\\Zorvane", nullptr, {}, {false, false, false, false}},
      {{"-DIR=", "/dir=D:\\Z"}, false, "D:\\Z", nullptr, {}, {false, false, false, false}},  // the last counts
      {{"/DIR", "C:\\Z"}, false, nullptr, nullptr, {"/DIR", "C:\\Z"}, {false, false, false, false}},
      {{"/ITEMS=delphi5,help"}, false, nullptr, "delphi5,help", {}, {false, false, false, false}},
      {{"/items="}, false, nullptr, "", {}, {false, false, false, false}},
      // The two-character switches keep their rule around the long ones.
      {{"/X", "/SILENT"}, true, nullptr, nullptr, {}, {false, false, false, true}},
      {{"/SILENT", "/C", "/X1"}, true, nullptr, nullptr, {"/X1"}, {true, false, false, false}},
      {{"/C", "/SILENT", "/Q"}, true, nullptr, nullptr, {}, {false, false, false, false}},
      {{"setup.ini", ""}, false, nullptr, nullptr, {"setup.ini", ""}, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.Arguments) shown += a + " ";
    const TSetupSwitches parsed = ParseCommandLine(c.Arguments);
    const TUnattendedSwitches& Unattended = parsed.Unattended;
    EXPECT_TRUE(Flags(parsed) == c.Flags) << shown;
    EXPECT_EQ(Unattended.Silent, c.Silent) << shown;
    EXPECT_EQ(Unattended.HasFolder, c.Folder != nullptr) << shown;
    EXPECT_EQ(Unattended.Folder, c.Folder ? c.Folder : "") << shown;
    EXPECT_EQ(Unattended.HasItems, c.Items != nullptr) << shown;
    EXPECT_EQ(Unattended.Items, c.Items ? c.Items : "") << shown;
    EXPECT_EQ(Unattended.Unknown, c.Unknown) << shown;
  }
}

TEST(ParseCommandLine, TheLogAndAllUsersSwitches) {
  const struct {
    std::vector<std::string> Arguments;
    const char* Log;  // null: no /LOG=
    bool AllUsers;
    std::vector<std::string> Unknown;
  } cases[] = {
      {{"/SILENT", "/LOG=C:\\Logs\\setup.txt"}, "C:\\Logs\\setup.txt", false, {}},
      {{"-log=a.txt", "\\LOG=b.txt"}, "b.txt", false, {}},  // the last counts
      {{"/log="}, "", false, {}},
      {{"/ALLUSERS"}, nullptr, true, {}},
      {{"-allusers", "/SILENT"}, nullptr, true, {}},
      {{"/ALLUSERS=1", "/ALLUSER", "/LOG"}, nullptr, false, {"/ALLUSERS=1", "/ALLUSER", "/LOG"}},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.Arguments) shown += a + " ";
    const TUnattendedSwitches Unattended = ParseCommandLine(c.Arguments).Unattended;
    EXPECT_EQ(Unattended.HasLog, c.Log != nullptr) << shown;
    EXPECT_EQ(Unattended.LogFile, c.Log ? c.Log : "") << shown;
    EXPECT_EQ(Unattended.AllUsers, c.AllUsers) << shown;
    EXPECT_EQ(Unattended.Unknown, c.Unknown) << shown;
  }
}

TEST(ParseItemList, NamesInAnyCaseAndNothingElse) {
  const struct {
    const char* List;
    bool Known;
    int32_t Items;
    const char* Unknown;
  } cases[] = {
      {"delphi3,delphi4,delphi5,delphi6,cbuilder4,cbuilder5,cbuilder6,help,delphidemos,cbuilderdemos", true, 0x3FF, ""},
      {"Delphi6,CBUILDER6", true, 0x048, ""},  // the item bits, not the IDEs' bits
      {" help , delphi5 ", true, 0x084, ""},
      {"", true, 0, ""},
      {",,help,", true, 0x080, ""},
      {"delphi5,pascal,help", false, 0x004, "pascal"},
      {"cbuilder3", false, 0, "cbuilder3"},  // in the catalogue, but never offered
      {"delphi 5", false, 0, "delphi 5"},
  };
  for (const auto& c : cases) {
    int32_t items = -1;
    std::string unknown;
    EXPECT_EQ(ParseItemList(c.List, items, unknown), c.Known) << c.List;
    if (c.Known) {
      EXPECT_EQ(items, c.Items) << c.List;
    }
    EXPECT_EQ(unknown, c.Unknown) << c.List;
  }
}

TEST(SetupProgram, ShowsTheParameterDescription) {
  const std::string text =
      "Quorvelworks setup parameters description:\r\n"
      "  /C - Copy files only. No package,help registration;\r\n"
      "  /E - Enable controls even if previous version installed;\r\n"
      "  /X - Extract files to the current directory. No dialog. No package,help registration;\r\n"
      "  /? - Parameters description.\r\n"
      "\r\n"
      "Unattended installation (no window; the exit code tells the outcome):\r\n"
      "  /SILENT - Install without the wizard what it would propose, where it would propose;\r\n"
      "  /DIR=<folder> - With /SILENT: the destination folder;\r\n"
      "  /ITEMS=<names> - With /SILENT: what to install, separated by commas: delphi3, delphi4, delphi5, "
      "delphi6, cbuilder4, cbuilder5, cbuilder6, help, delphidemos, cbuilderdemos;\r\n"
      "  /LOG=<file> - With /SILENT: write the exit code and why to this file;\r\n"
      "  /ALLUSERS - With /SILENT: register the packages for every user of the PC;\r\n"
      "  /H - The same as /?.";
  // The description of the two-character switches stands first, as it
  // always has.
  EXPECT_EQ(text.rfind(ParametersDescription, 0), 0u);
  for (const char* argument : {"/?", "/h", "-H"}) {
    TTempDir dir;
    TProcess setup;
    ASSERT_TRUE(setup.Start("\"" + BinDir() + "\\pkgsetup.exe\" " + argument, dir.Path()));
    HWND box = WaitProcessWindow(setup.Id(), "Parameters description", 15000, "#32770");
    ASSERT_NE(box, nullptr) << argument;
    EXPECT_EQ(MessageBoxText(box), text) << argument;
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
    EXPECT_EQ(GetDlgItem(box, IDCANCEL) != nullptr && GetDlgItem(box, IDNO) != nullptr, false);
    EXPECT_TRUE(FitsSmallScreen(box)) << "fits a 1024x768 screen";
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(setup.Wait(15000), 0) << argument;
    EXPECT_TRUE(ListFiles(dir.Path()).empty()) << argument;  // nothing extracted
  }
}

TEST(SetupProgram, ExtractsThePayloadByteForByte) {
  TTempDir dir;
  std::map<int, std::string> payload = PayloadFiles();
  const std::string cmd = "\"" + BinDir() + "\\pkgsetup.exe\" /X";
  ASSERT_EQ(RunProcess(cmd, dir.Path()), 0);

  std::map<std::string, int> expected = ExpectedExtraction();
  std::vector<std::string> written = ListFiles(dir.Path());
  ASSERT_EQ(written.size(), expected.size());
  for (const auto& [path, resource] : expected)
    EXPECT_EQ(ReadFileBytes(dir / path), ReadFileBytes(payload[resource])) << path;
  // Every folder of the installation layout, empty ones included.
  for (const char* folder : {"Source", "Help", "Delphi3", "Delphi4", "Delphi5", "Delphi6", "CBuilder4",
                             "CBuilder5", "CBuilder6", "Demo\\Delphi", "Demo\\CBuilder"})
    EXPECT_TRUE(DirExists(dir / folder)) << folder;
  EXPECT_FALSE(FileExists(dir / "unqnw.exe"));  // the uninstaller is no extract item

  // Again over a folder that holds changed payload files and files of its own.
  WriteFileBytes(dir / "readme.txt", "changed by the user");
  WriteFileBytes(dir / "Delphi5\\zorv50.dpk", "");
  WriteFileBytes(dir / "mine.txt", "mine");
  WriteFileBytes(dir / "Source\\notes.txt", "notes");
  ASSERT_EQ(RunProcess(cmd, dir.Path()), 0);
  for (const auto& [path, resource] : expected)
    EXPECT_EQ(ReadFileBytes(dir / path), ReadFileBytes(payload[resource])) << path;
  EXPECT_EQ(ReadFileBytes(dir / "mine.txt"), "mine");
  EXPECT_EQ(ReadFileBytes(dir / "Source\\notes.txt"), "notes");
  EXPECT_EQ(ListFiles(dir.Path()).size(), expected.size() + 2);
}

TEST(SetupProgram, ExtractsOnlyForTheLastSwitch) {
  struct Case {
    const char* Arguments;
    bool Extracts;
  } cases[] = {{"/x", true},  {"-X", true},    {"\\X", true},  {"/C /X", true},
               {"/X1", false}, {"X", false}, {"/X /C", false}, {"/X /Q", false}};
  for (const Case& c : cases) {
    TTempDir dir;
    TProcess setup;
    ASSERT_TRUE(setup.Start("\"" + BinDir() + "\\pkgsetup.exe\" " + c.Arguments, dir.Path()));
    // Without extraction the wizard opens: it is cancelled.
    HWND wizard = nullptr;
    WaitUntil([&] { return !setup.Running() || (wizard = FindProcessWindow(setup.Id(), WizardTitle)); }, 20000);
    if (wizard) CancelWizard(setup, wizard);
    EXPECT_EQ(setup.Wait(20000), c.Extracts ? seInstalled : seCancelled) << c.Arguments;
    EXPECT_EQ(FileExists(dir / "readme.txt"), c.Extracts) << c.Arguments;
  }
}

namespace {

// Runs a copy of the setup program beside marker DLLs named like the system
// DLLs that it needs but that are no KnownDLLs; returns what the markers
// logged (each one that was loaded writes its path).
//
// Wine prefers its own DLLs, so for this program it is told to prefer the
// ones it finds, as Windows does for DLLs that are no KnownDLLs. version.dll
// cannot be told so: Wine's own user32 imports it, and would load a planted
// one into every program; that Windows' user32 does not is what the import
// table check above relies on.
std::string RunBesideMarkers(const std::string& arguments, bool answerBox,
                             const std::function<void(TProcess&)>& drive = nullptr, int exitCode = 0) {
  TTempDir dir("markers");
  std::string exe = CopySetup(dir);
  for (const char* name : {"version.dll", "comctl32.dll", "uxtheme.dll"})
    EXPECT_TRUE(CopyFileA((BinDir() + "\\zmarker.dll").c_str(), (dir / name).c_str(), FALSE));
  DeleteFileA("C:\\ztest-markers.log");
  const std::string overrides = "Software\\Wine\\AppDefaults\\pkgsetup.exe\\DllOverrides";
  SetRegValue(HKEY_CURRENT_USER, overrides, "comctl32", REG_SZ, std::string("native,builtin", 15));
  SetRegValue(HKEY_CURRENT_USER, overrides, "uxtheme", REG_SZ, std::string("native,builtin", 15));
  TProcess setup;
  EXPECT_TRUE(setup.Start("\"" + exe + "\" " + arguments, dir.Path()));
  if (answerBox) {
    HWND box = WaitProcessWindow(setup.Id(), "", 15000, "#32770");
    if (box) PostMessageA(box, WM_COMMAND, IDOK, 0);
  }
  if (drive) drive(setup);
  EXPECT_EQ(setup.Wait(20000), exitCode) << arguments;
  DeleteKeyTree(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\pkgsetup.exe");
  std::string log = FileExists("C:\\ztest-markers.log") ? ReadFileBytes("C:\\ztest-markers.log") : "";
  DeleteFileA("C:\\ztest-markers.log");
  return log;
}

}  // namespace

TEST(SetupProgram, ImportsOnlyKnownDlls) {
  std::vector<std::string> imports = ImportedDlls(BinDir() + "\\pkgsetup.exe");
  EXPECT_FALSE(imports.empty());
  for (const std::string& dll : imports) EXPECT_TRUE(IsKnownDll(dll)) << dll << " is no KnownDLL";
}

TEST(SetupProgram, LoadsNoDllFromItsOwnFolder) {
  EXPECT_EQ(RunBesideMarkers("/X", false), "");
  EXPECT_EQ(RunBesideMarkers("/?", true), "");
  // The wizard, whose progress bar and check boxes need comctl32: it comes
  // from the system folder (InitCommonControlsFromSystem).
  EXPECT_EQ(RunBesideMarkers("", false,
                             [](TProcess& setup) {
                               HWND wizard = WaitProcessWindow(setup.Id(), WizardTitle, 20000);
                               ASSERT_NE(wizard, nullptr);
                               CancelWizard(setup, wizard);
                             },
                             seCancelled),
            "");
}

// Whole runs of the shipped install script, without user interface.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "ide/UConst.h"
#include "script/UScript.h"
#include "tests/support/ZGolden.h"
#include "tests/support/ZInstall.h"
#include "tests/support/ZScriptReport.h"
#include "tests/support/ZTest.h"
#include "tests/support/ZUndoLog.h"
#include "undo/UUndoLog.h"

using namespace ztest;

namespace {

const std::string UninstallKey = UninstallEntryKey(UninstallKeyName);

class CopyOnlyInstall : public testing::Test {
protected:
  void SetUp() override { RemoveProductRegistration(); }
  void TearDown() override {
    RemoveProductRegistration();
  }

  void Select(int32_t items) {
    bool checked[InstallItemCount];
    for (int i = 0; i < InstallItemCount; ++i) checked[i] = (InstallItemTable[i].ItemBit & items) != 0;
    CollectSelection(checked, Choice);
  }

  // The whole script through the product's own loop; returns the items that
  // failed. The runner is gone, its logs closed, when it returns.
  std::set<int> RunScript() {
    Choice.RootPath = Dest / "Zorvane";
    TRecordingReport report;
    {
      TScript script(Choice, LookUpMachine(), /*copyOnly=*/true);
      RunWholeScript(script, report);
    }
    std::set<int> failed;
    for (const auto& failure : report.Failures) failed.insert(failure.first);
    return failed;
  }

  // Runs the script and compares both logs with their golden fixtures
  // (<golden>.log, <golden>-uninst.txt) and every file it extracted with
  // its payload.
  void RunAndCompare(const std::string& golden, const std::set<int>& expectedFailures) {
    Choice.RootPath = Dest / "Zorvane";
    EXPECT_EQ(RunScript(), expectedFailures);
    const TPlaceholders values = {{"{RootPath}", Choice.RootPath}, {"{Version}", ZORV_VERSION_TEXT}};
    std::string log = ReadFileBytes(Choice.RootPath + "\\install.log");
    EXPECT_EQ(log, Golden(golden + ".log", values, log));
    std::string undo = ReadFileBytes(Choice.RootPath + "\\uninst.log");
    EXPECT_EQ(UndoListing(undo), Golden(golden + "-uninst.txt", values, UndoListing(undo)));
    // The payload files that the undo log names, by resource number.
    std::map<std::string, int> files;
    for (const TUndoRecord& record : UndoRecords(undo))
      if (record.Opcode() == siExtractFile && record.Value != 0) files[record.Text] = record.Value;
    std::map<int, std::string> payload = PayloadFiles();
    for (const auto& [path, resource] : files)
      EXPECT_EQ(ReadFileBytes(JoinPath(Choice.RootPath, path)), ReadFileBytes(payload[resource])) << path;
    // Besides the payload: the uninstaller and the two logs.
    EXPECT_EQ(ListFiles(Choice.RootPath).size(), files.size() + 3);
    EXPECT_EQ(ReadFileBytes(Choice.RootPath + "\\unqnw.exe"), ReadFileBytes(payload[19]));
  }

  TTempDir Dest{"install"};
  TChoice Choice;  // what the next run carries out
};

}  // namespace

TEST_F(CopyOnlyInstall, WritesTheWholeTreeAndBothLogs) {
  Select(0x3FF);
  // The packages are never built in copy-only mode, so they are not copied
  // into the system folder either: nothing fails.
  RunAndCompare("copyonly-all", {});
  for (const char* package : {"zorv30.dpl", "zorv40.bpl", "zorv50.bpl", "zorv60.bpl"})
    EXPECT_FALSE(FileExists(JoinPath(FixedFolder(bfSystem), package))) << package;
  // The product key is made as in every installation; its record is the
  // one that keep mode skips.
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, ProductRegKey));
  for (const char* folder : {"Source", "Help", "Delphi3", "Delphi6", "CBuilder6", "Demo\\Delphi", "Demo\\CBuilder"})
    EXPECT_TRUE(DirExists(JoinPath(Choice.RootPath, folder))) << folder;
  std::string command;
  EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, UninstallKey, "UninstallString", command));
  EXPECT_EQ(command, Choice.RootPath + "\\unqnw.exe " + Choice.RootPath + "\\uninst.log");
}

TEST_F(CopyOnlyInstall, WithNothingChosenOnlyTheCommonItemsRun) {
  Select(0);
  RunAndCompare("copyonly-none", {});
  EXPECT_FALSE(DirExists(JoinPath(Choice.RootPath, "Help")));
  EXPECT_FALSE(DirExists(JoinPath(Choice.RootPath, "Demo")));
  EXPECT_TRUE(FileExists(JoinPath(Choice.RootPath, "Source\\qnwZorv.dll")));
}

TEST_F(CopyOnlyInstall, TheCBuilderDemosAloneStillGetTheirDemoFolder) {
  Select(0x200);
  RunAndCompare("copyonly-cbuilderdemos", {});
  EXPECT_TRUE(DirExists(JoinPath(Choice.RootPath, "Demo\\CBuilder")));
  EXPECT_FALSE(DirExists(JoinPath(Choice.RootPath, "Demo\\Delphi")));
}

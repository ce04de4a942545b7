// Whole runs of the shipped install script, without user interface.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "ide/UConst.h"
#include "script/UOpcodeRules.h"
#include "script/UScript.h"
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
  void SetUp() override {
    RemoveProductRegistration();
    for (int i = 1; i <= BorlandProductCount; ++i) BorlandProduct(i).Preselected = false;
  }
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
      TScript script(Choice, /*copyOnly=*/true);
      RunWholeScript(script, report);
    }
    std::set<int> failed;
    for (const auto& failure : report.Failures) failed.insert(failure.first);
    return failed;
  }

  // Runs the script and compares both logs and every file with what the
  // selection asks for.
  void RunAndCompare(const std::set<int>& expectedFailures) {
    Choice.RootPath = Dest / "Zorvane";
    std::string log, undo;
    std::map<std::string, int> files;
    Expect(log, undo, files);
    EXPECT_EQ(RunScript(), expectedFailures);
    EXPECT_EQ(ReadFileBytes(Choice.RootPath + "\\install.log"), log);
    EXPECT_EQ(ReadFileBytes(Choice.RootPath + "\\uninst.log"), undo);
    std::map<int, std::string> payload = PayloadFiles();
    for (const auto& [path, resource] : files)
      EXPECT_EQ(ReadFileBytes(JoinPath(Choice.RootPath, path)), ReadFileBytes(payload[resource])) << path;
    // Besides the payload: the uninstaller and the two logs.
    EXPECT_EQ(ListFiles(Choice.RootPath).size(), files.size() + 3);
    EXPECT_EQ(ReadFileBytes(Choice.RootPath + "\\unqnw.exe"), ReadFileBytes(payload[19]));
  }

  // What copy-only mode must have done for the current selection: the
  // install.log and uninst.log that it writes, and the files it extracts.
  void Expect(std::string& log, std::string& undo, std::map<std::string, int>& files) {
    log = "Start installation for standard edition of Zorvane component v" ZORV_VERSION_TEXT "\r\nRootPath: " + Choice.RootPath +
          "\r\nBorland products: \r\n";
    TUndoLogBuilder records;
    for (int i : RunningItems(Choice.SelectedItems, Choice.SelectedProducts)) {
      const TScriptItem& item = ScriptItems[i];
      std::string path = JoinPath(Choice.RootPath, ItemPath(item));
      switch (item.Opcode) {
        case siCreateDirectory: log += "Creating directory: " + path + "...Success\r\n"; break;
        case siClearDirectory: log += "Clearing directory: " + path + "...Success\r\n"; break;
        case siExtractFile:
          log += "Copying file: " + path + "...Success\r\n";
          files[ItemPath(item)] = item.Value;
          break;
        case siExtractIfNewer: log += "Copying file: " + path + "...Success\r\n"; break;
        case siRegisterUninstall: log += "Registering Uninstall: unqnw.exe...Success\r\n"; break;
        default: break;
      }
      if (!(item.Flags & ifUndo) || !RunsInCopyOnly(item.Opcode)) continue;
      std::string text = ItemPath(item);
      if (item.Opcode == siUndoInfo) {
        const std::string facts[] = {"", ProductTitle, ProductVersion, EditionLabel, Choice.RootPath,
                                     ProductRegKey, "", UninstallKeyName};
        text = item.Value >= 1 && item.Value <= 7 ? facts[item.Value] : "";
      }
      records.Add(item.Opcode, item.Value, item.Base, text, KindOfFlags(item.Flags));
    }
    undo = records.Bytes;
  }

  TTempDir Dest{"install"};
  TChoice Choice;  // what the next run carries out
};

}  // namespace

TEST_F(CopyOnlyInstall, WritesTheWholeTreeAndBothLogs) {
  Select(0x3FF);
  // The packages are never built in copy-only mode, so they are not copied
  // into the system folder either: nothing fails.
  RunAndCompare({});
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
  RunAndCompare({});
  EXPECT_FALSE(DirExists(JoinPath(Choice.RootPath, "Help")));
  EXPECT_FALSE(DirExists(JoinPath(Choice.RootPath, "Demo")));
  EXPECT_TRUE(FileExists(JoinPath(Choice.RootPath, "Source\\qnwZorv.dll")));
}

TEST_F(CopyOnlyInstall, TheCBuilderDemosAloneStillGetTheirDemoFolder) {
  Select(0x200);
  RunAndCompare({});
  EXPECT_TRUE(DirExists(JoinPath(Choice.RootPath, "Demo\\CBuilder")));
  EXPECT_FALSE(DirExists(JoinPath(Choice.RootPath, "Demo\\Delphi")));
}

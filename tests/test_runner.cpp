// The script runner on small scripts of its own: blocks, copy-only mode,
// the two logs and the captions. Whole runs of the shipped script are in
// test_install.
#include <gtest/gtest.h>

#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "ide/UConst.h"
#include "script/UScript.h"
#include "tests/support/ZScriptReport.h"
#include "tests/support/ZTest.h"
#include "tests/support/ZUndoLog.h"
#include "undo/UUndoLog.h"

using namespace ztest;

namespace {

// Leaves the remaining four members null or zero. A test that needs one of them sets it on the
// returned item, as ACopyRecordNamesTheCopy does with Target.
TScriptItem Item(uint16_t opcode, uint16_t flags = 0, const char* path = nullptr, int32_t value = 0,
                 int32_t base = 0) {
  return {opcode, flags, path, value, base, nullptr, 0, 0, nullptr};
}

class Runner : public testing::Test {
protected:
  void SetUp() override { Choice.RootPath = Dest.Path(); }

  // Runs every item through the product's own loop; returns the codes.
  std::vector<int32_t> Run(const std::vector<TScriptItem>& items, std::vector<std::string>* captions = nullptr,
                           bool copyOnly = false) {
    TScript script(Choice, LookUpMachine(), items.data(), static_cast<int32_t>(items.size()), copyOnly);
    TRecordingReport report;
    RunWholeScript(script, report);
    LastRun = script.Context();
    if (captions) *captions = report.Captions;
    return report.Codes;
  }

  TChoice Choice;     // what the next Run carries out
  TRunContext LastRun;  // the run's state after the last Run

  // install.log without its three header lines.
  std::string LogBody() {
    std::string log = ReadFileBytes(Dest / "install.log");
    std::size_t at = 0;
    // Steps past one line end in each round: find gives the position of the "\r\n", and adding 2
    // lands on the first character of the next line. After three rounds it stands behind the
    // "Borland products" line, so a run that logged nothing gives "".
    for (int i = 0; i < 3; ++i) at = log.find("\r\n", at) + 2;
    return log.substr(at);
  }

  // The records of uninst.log after its magic.
  std::vector<TUndoRecord> Records() {
    std::string log = ReadFileBytes(Dest / "uninst.log");
    EXPECT_EQ(log.substr(0, 7), "UNQNW01");
    // The last whole record must end exactly where the file ends, so a record cut short or stray
    // bytes behind the last one fail here.
    EXPECT_EQ(EndOfWholeRecords(log), log.size());
    return UndoRecords(log);
  }

  // Googletest makes a new fixture object for each test, so no test sees the logs of the one
  // before.
  TTempDir Dest{"runner"};
};

}  // namespace

TEST_F(Runner, WritesTheHeaderOfInstallLog) {
  Choice.ProposedProducts = 0x04 | 0x40 | 0x08;  // Delphi 5 and 6 chosen and proposed, C++Builder 3 only proposed
  Choice.SelectedProducts = 0x04 | 0x40 | 0x10;  // C++Builder 4 chosen, but not proposed
  Run({});
  EXPECT_EQ(ReadFileBytes(Dest / "install.log"),
            "Start installation for standard edition of Zorvane component v" ZORV_VERSION_TEXT "\r\n"
            "RootPath: " + Dest.Path() + "\r\n"
            "Borland products: Delphi5,Delphi6\r\n");
  EXPECT_EQ(ReadFileBytes(Dest / "uninst.log"), "UNQNW01");
}

TEST_F(Runner, TheProductsLineKeepsItsBlankWhenNoProductIsChosen) {
  Run({});
  std::string log = ReadFileBytes(Dest / "install.log");
  // The 22 characters are the line end before it (2), "Borland products: " with its final blank
  // (18) and its own line end (2).
  EXPECT_EQ(log.substr(log.size() - 22), "\r\nBorland products: \r\n");
}

TEST_F(Runner, CreatesTheDestinationForItsLogs) {
  TTempDir parent{"nested"};
  Choice.RootPath = parent / "a\\b\\Zorvane";
  TScript script(Choice, LookUpMachine(), nullptr, 0);
  script.Prepare();
  EXPECT_TRUE(FileExists(parent / "a\\b\\Zorvane\\install.log"));
  EXPECT_TRUE(FileExists(parent / "a\\b\\Zorvane\\uninst.log"));
}

TEST_F(Runner, WithoutAnUndoLogNothingIsChanged) {
  // A folder where the log should be: the log cannot be created.
  MakeDirs(Dest / "uninst.log");
  std::vector<TScriptItem> items = {Item(siCreateDirectory, ifUndo, "Source", 0, bfRootPath),
                                    Item(siExtractFile, 0, "seven.txt", 7, bfRootPath),
                                    Item(siCreateRegKey, ifUndo, "Software\\ZorvaneTests\\NoUndoLog",
                                         static_cast<int32_t>(0x80000001))};
  TScript script(Choice, LookUpMachine(), items.data(), static_cast<int32_t>(items.size()));
  TRecordingReport report;
  EXPECT_EQ(RunWholeScript(script, report), ERROR_ACCESS_DENIED);
  EXPECT_EQ(report.UndoLogError, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(script.UndoLogFile(), Dest / "uninst.log");
  EXPECT_EQ(report.Count, -1) << "no item began";
  EXPECT_EQ(report.Codes, std::vector<int32_t>{});
  // An item run by a caller of its own is refused as well.
  EXPECT_EQ(script.RunItem(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DirExists(Dest / "Source"));
  EXPECT_FALSE(FileExists(Dest / "seven.txt"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\ZorvaneTests\\NoUndoLog"));
}

TEST_F(Runner, WithoutAnUndoLogTheFoldersItMadeGo) {
  // A destination that fits, but whose logs do not: neither can be
  // created, and the folders made for them go again.
  TTempDir parent{"made"};
  std::string root = parent / "a\\b";
  root += "\\" + std::string(MaxPathLength - 7 - root.size(), 'z');
  Choice.RootPath = root;
  TScript script(Choice, LookUpMachine(), nullptr, 0);
  EXPECT_NE(script.Prepare(), 0);
  EXPECT_FALSE(DirExists(parent / "a"));
  EXPECT_TRUE(DirExists(parent.Path()));
}

namespace {

// The handle of this process that names file (GetFinalPathNameByHandleA),
// or null: the runner's own, which a test closes under it, as a disk that
// fails would stop its writes.
HANDLE HandleOf(const std::string& file) {
  for (ULONG_PTR value = 4; value < 16384; value += 4) {
    HANDLE handle = reinterpret_cast<HANDLE>(value);
    char path[MAX_PATH] = "";
    if (GetFileType(handle) == FILE_TYPE_DISK && GetFinalPathNameByHandleA(handle, path, MAX_PATH, 0) &&
        LowerCase(path) == LowerCase("\\\\?\\" + file))
      return handle;
  }
  return nullptr;
}

}  // namespace

TEST_F(Runner, TheProductKeyIsRecordedOnlyOnceItsUndoRecordIsWritten) {
  // The product record goes into the product key at the end of the run,
  // and only while the key's undo record is in the log: without it no
  // removal could take the record away again.
  const std::vector<TScriptItem> items = {
      Item(siCreateRegKey, ifUndo | ifSkippable, ProductRegKey, static_cast<int32_t>(0x80000002))};
  {
    TScript script(Choice, LookUpMachine(), items.data(), 1);
    ASSERT_EQ(script.Prepare(), 0);
    EXPECT_FALSE(script.ProductKeyRecorded());
    EXPECT_EQ(script.RunItem(), 0);
    EXPECT_TRUE(script.ProductKeyRecorded());
  }
  // The key's record comes last, after those of the keys it made.
  ASSERT_FALSE(Records().empty());
  EXPECT_EQ(Records().back().Opcode(), siCreateRegKey);
  for (std::size_t i = 0; i + 1 < Records().size(); ++i) EXPECT_EQ(Records()[i].Opcode(), urKeyMade);
  DeleteKeyTree(HKEY_LOCAL_MACHINE, ProductRegKey);

  // The log fails under the record: the key is neither made nor counted.
  TScript script(Choice, LookUpMachine(), items.data(), 1);
  ASSERT_EQ(script.Prepare(), 0);
  HANDLE log = HandleOf(Dest / "uninst.log");
  ASSERT_NE(log, nullptr);
  ASSERT_TRUE(CloseHandle(log));
  // The runner's handle now names an event, which no write goes to.
  HANDLE standIn = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  ASSERT_EQ(standIn, log) << "the handle's value was not taken again";
  EXPECT_NE(script.RunItem(), 0);
  EXPECT_FALSE(script.ProductKeyRecorded());
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, ProductRegKey));
}

TEST_F(Runner, ASkippedBlockLeavesNoTrace) {
  Choice.SelectedItems = 0x2;
  std::vector<TScriptItem> items = {
      Item(siIfItem, 0, nullptr, 0x1),                               // false: skipped
      Item(siCheckFile, ifUndo, "missing", 0, bfRootPath),           //   no line, no record
      Item(siIfItem, 0, nullptr, 0x2),                               //   nested begins are passed over
      Item(siSelectProduct, ifUndo, nullptr, 5),                     //   not run either
      Item(siEndIfItem, 0, nullptr, 0x2),                            //   not the end awaited
      Item(siCheckFile, ifUndo, "still skipped", 0, bfRootPath),
      Item(siEndIfItem, 0, nullptr, 0x1),                            // ends the skip, no effect
      Item(siIfItem, 0, nullptr, 0x2),                               // true: runs
      Item(siSelectProduct, ifUndo, nullptr, 6),
      Item(siEndIfItem, 0, nullptr, 0x2),
  };
  EXPECT_EQ(Run(items), std::vector<int32_t>(items.size(), 0));
  EXPECT_EQ(LastRun.CurrentProduct, 6);
  EXPECT_EQ(LogBody(), "");
  std::vector<TUndoRecord> records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Kind, 0x00014009u);
  EXPECT_EQ(records[0].Value, 6);
}

TEST_F(Runner, ProductBlocksTestTheProductMask) {
  Choice.SelectedProducts = 0x40;
  std::vector<TScriptItem> items = {
      Item(siIfProduct, 0, nullptr, 0x08),  // C++Builder 3: not chosen
      Item(siSelectProduct, 0, nullptr, 4),
      Item(siEndIfItem, 0, nullptr, 0x08),  // the other kind of end does not close it
      Item(siSelectProduct, 0, nullptr, 4),
      Item(siEndIfProduct, 0, nullptr, 0x08),
      Item(siIfProduct, 0, nullptr, 0xC0),  // Delphi 6 or C++Builder 6
      Item(siSelectProduct, 0, nullptr, 7),
      Item(siEndIfProduct, 0, nullptr, 0xC0),
  };
  Run(items);
  EXPECT_EQ(LastRun.CurrentProduct, 7);
}

// What a run's items set is the run's own: the next run starts afresh, and
// the process's current folder is the caller's again after each item.
TEST_F(Runner, ARunLeavesNoStateBehindForTheNext) {
  char before[MAX_PATH] = "";
  GetCurrentDirectoryA(MAX_PATH, before);
  MakeDirs(Dest / "Source");
  std::vector<TScriptItem> items = {Item(siSelectProduct, 0, nullptr, 7),
                                    Item(siSetHelpFolder, 0, "Help", 0, bfRootPath),
                                    Item(siSetCurrentDir, 0, "Source", 0, bfRootPath)};
  EXPECT_EQ(Run(items), std::vector<int32_t>(items.size(), 0));
  EXPECT_EQ(LastRun.CurrentProduct, 7);
  EXPECT_EQ(LastRun.HelpFolder, Dest / "Help");
  EXPECT_EQ(LastRun.CurrentDir, Dest / "Source");
  char after[MAX_PATH] = "";
  GetCurrentDirectoryA(MAX_PATH, after);
  EXPECT_STREQ(after, before);

  TScript next(Choice, LookUpMachine(), items.data(), 0);
  EXPECT_EQ(next.Context().CurrentProduct, 0);
  EXPECT_EQ(next.Context().HelpFolder, "");
  EXPECT_EQ(next.Context().CurrentDir, "");
  EXPECT_EQ(next.Context().RootPath, Dest.Path());
}

TEST_F(Runner, CopyOnlyPassesOverTheIdeItems) {
  Choice.SelectedItems = 0x1;
  std::vector<TScriptItem> items = {
      Item(siIfItem, 0, nullptr, 0x1),
      Item(siCheckFile, ifUndo, "missing", 0, bfRootPath),  // an IDE item: not run
      Item(siSelectProduct, ifUndo, nullptr, 2),            // a control item: runs
      Item(siEndIfItem, 0, nullptr, 0x1),
      Item(siIfItem, 0, nullptr, 0x4),                      // false: its end is still found
      Item(siSelectProduct, 0, nullptr, 3),
      Item(siEndIfItem, 0, nullptr, 0x4),
      Item(siUndoInfo, ifUndo, nullptr, ufTitle),
  };
  EXPECT_EQ(Run(items, nullptr, /*copyOnly=*/true), std::vector<int32_t>(items.size(), 0));
  EXPECT_EQ(LastRun.CurrentProduct, 2);
  EXPECT_EQ(LogBody(), "");
  std::vector<TUndoRecord> records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Opcode(), siSelectProduct);
  EXPECT_EQ(records[1].Text, "Zorvane component");
}

// The log line shows the full path, while the undo record keeps the relative name and its base
// apart.
TEST_F(Runner, AFailingFlaggedItemStillWritesItsLineAndRecord) {
  std::vector<TScriptItem> items = {Item(siCheckFile, ifUndo, "missing.bpl", 0, bfRootPath)};
  EXPECT_EQ(Run(items), std::vector<int32_t>{1});
  EXPECT_EQ(LogBody(), "Check file: " + Dest.Path() + "\\missing.bpl...Fail\r\n");
  std::vector<TUndoRecord> records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Kind, 0x00010013u);
  EXPECT_EQ(records[0].Text, "missing.bpl");
  EXPECT_EQ(records[0].Base, bfRootPath);
}

TEST_F(Runner, WritesTheFactsOfTheUndoLog) {
  std::vector<TScriptItem> items;
  for (int32_t fact : {1, 2, 3, 4, 5, 7, 6, 0, 9}) items.push_back(Item(siUndoInfo, ifUndo, nullptr, fact));
  Run(items);
  std::vector<TUndoRecord> records = Records();
  ASSERT_EQ(records.size(), 9u);
  const char* texts[] = {"Zorvane component", ZORV_VERSION_TEXT, EditionLabel, "", "Software\\Quorvelworks\\Zorvane",
                         "zorvane", "", "", ""};
  texts[3] = Choice.RootPath.c_str();
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].Kind, 0x0001400Eu);
    EXPECT_EQ(records[i].Text, texts[i]) << i;
  }
}

// The item names its source "built.bpl", but the record must carry the name and base of the
// target, since the copy is what the run added. The item's value 7 goes into the record unchanged.
TEST_F(Runner, ACopyRecordNamesTheCopy) {
  static const TScriptTarget target = {"copy.bpl", bfRootPath};
  TScriptItem copy = Item(siCopyFile, ifUndo, "built.bpl", 7, bfRootPath);
  copy.Target = &target;
  WriteFileBytes(Dest / "built.bpl", "package");
  Run({copy});
  std::vector<TUndoRecord> records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Text, "copy.bpl");
  EXPECT_EQ(records[0].Base, bfRootPath);
  EXPECT_EQ(records[0].Value, 7);
}

// One caption is noted for each item. An item without a caption of its own, such as siDeleteFile
// or siEndIfItem, repeats the one before it; the first item has none before it and shows "". The
// result codes play no part here.
TEST_F(Runner, KeepsTheLastCaption) {
  std::vector<TScriptItem> items = {
      Item(siUndoInfo), Item(siExtractFile, 0, "x", 7, bfRootPath), Item(siDeleteFile, 0, "y", 0, bfRootPath),
      Item(siCompilePackage, 0, "p.dpk", 0), Item(siCreateDirectory, 0, "", 0, bfRootPath), Item(siEndIfItem),
  };
  std::vector<std::string> captions;
  Run(items, &captions);
  EXPECT_EQ(captions, (std::vector<std::string>{"", "Copying file", "Copying file", "Compiling package",
                                                "Creating directory", "Creating directory"}));
}

// Unknown opcodes count as done with code 0, and an end without a begin is harmless. None of them
// may write a line to install.log.
TEST_F(Runner, RunsEveryOpcodeAndIgnoresUnknownOnes) {
  std::vector<TScriptItem> items = {Item(0x0000), Item(0x4001), Item(0x7FFF), Item(0xFFFF), Item(siUndoInfo),
                                    Item(siEndIfItem, 0, nullptr, 5), Item(siEndIfProduct, 0, nullptr, 5)};
  EXPECT_EQ(Run(items), std::vector<int32_t>(items.size(), 0));
  EXPECT_EQ(LogBody(), "");
}

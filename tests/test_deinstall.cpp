// The deinstall engine and its undo actions, against real files and folders
// and Wine's real registry, with logs built here and written to real files.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>

#include "common/UHandles.h"
#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "ide/UConst.h"
#include "undo/UDeinstall.h"
#include "uninstall/UUninstallIds.h"
#include "uninstall/UUninstallProgress.h"
#include "undo/USystemFolders.h"
#include "undo/UnDo.h"
#include "tests/support/ZInstall.h"
#include "tests/support/ZTest.h"
#include "tests/support/ZUndoLog.h"

using namespace ztest;

namespace {

constexpr int32_t HklmValue = static_cast<int32_t>(0x80000002);
constexpr int CBuilder5 = 6;  // catalogue rows used as stand-ins
constexpr int Delphi3 = 1;
const char* const HelpKey = "Software\\Microsoft\\Windows\\Help";

std::string Unique(const char* prefix) {
  static int counter = 0;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s-%lu-%d", prefix, GetCurrentProcessId(), ++counter);
  return buf;
}

TUndoRecord Record(uint16_t opcode, int32_t value, int32_t base, const std::string& text,
                   uint32_t flags = ukUndo) {
  return UndoRecord(opcode, value, base, text, flags);
}

using TLog = TUndoLogBuilder;

// Open, and ReadFacts when the log was accepted.
int32_t Load(TDeinstall& engine, const std::string& path) {
  int32_t r = engine.Open(path);
  if (r == 0) engine.ReadFacts();
  return r;
}

// The texts of the replay section, in the order in which Run takes them.
std::vector<std::string> ReplayTexts(TDeinstall& engine) {
  std::vector<std::string> texts;
  engine.Rewind();
  TUndoRecord r;
  while (engine.NextRecord(r)) texts.push_back(r.Text);
  return texts;
}

std::string RegText(HKEY root, const std::string& key, const std::string& name, bool* exists = nullptr) {
  DWORD type = 0;
  std::string data;
  bool found = GetRegValue(root, key, name, type, data);
  if (exists) *exists = found && type == REG_SZ;
  if (!data.empty() && data.back() == '\0') data.pop_back();
  return data;
}

void SetRegText(HKEY root, const std::string& key, const std::string& name, const std::string& text) {
  SetRegValue(root, key, name, REG_SZ, text + std::string(1, '\0'));
}

bool ValueExists(HKEY root, const std::string& key, const std::string& name) {
  DWORD type = 0;
  std::string data;
  return GetRegValue(root, key, name, type, data);
}

FILETIME OldTime() {
  SYSTEMTIME st = {2001, 1, 1, 1, 12, 0, 0, 0};
  FILETIME ft;
  SystemTimeToFileTime(&st, &ft);
  return ft;
}

void SetWriteTime(const std::string& path, const FILETIME& ft) {
  HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
  SetFileTime(h, nullptr, nullptr, &ft);
  CloseHandle(h);
}

uint64_t WriteTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// Catalogue rows made real for a test: RootDir values under HKEY_LOCAL_MACHINE
// and the row keys under HKEY_CURRENT_USER, removed again (or put back) at
// the end, with every Software\Borland key that the test created.
class TStandInIdes {
public:
  TStandInIdes() {
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
      for (const char* key : {"Software\\Borland", "Software\\Borland\\Delphi", "Software\\Borland\\C++Builder"})
        Track(root, key);
  }
  ~TStandInIdes() {
    for (auto k = Keys.rbegin(); k != Keys.rend(); ++k) {
      if (!k->Existed) DeleteKeyTree(k->Root, k->Path);
      else if (k->HadRootDir) SetRegText(k->Root, k->Path, "RootDir", k->RootDir);
    }
  }
  TStandInIdes(const TStandInIdes&) = delete;
  TStandInIdes& operator=(const TStandInIdes&) = delete;

  // Row index installed in folder, with its Help folder.
  void Add(int index, const std::string& folder) {
    const char* key = IdeDescriptor(index).RegKey;
    Track(HKEY_LOCAL_MACHINE, key);
    Track(HKEY_CURRENT_USER, key);
    SetRegText(HKEY_LOCAL_MACHINE, key, "RootDir", folder);
    MakeDirs(folder + "\\Help");
  }

private:
  struct TKey {
    HKEY Root;
    std::string Path;
    bool Existed;
    bool HadRootDir;
    std::string RootDir;
  };
  void Track(HKEY root, const std::string& path) {
    TKey k{root, path, KeyExists(root, path), false, {}};
    k.RootDir = RegText(root, path, "RootDir", &k.HadRootDir);
    Keys.push_back(k);
  }
  std::vector<TKey> Keys;
};

class Engine : public testing::Test {
protected:
  TTempDir Dir{"deinstall"};
  // The context of the undo actions that a test calls itself, as one
  // replay's: no product selected until the test selects one.
  TUndoContext Undo;

  // Row index installed in folder (TStandInIdes::Add), and on the machine of
  // the actions' context.
  void AddIde(TStandInIdes& ides, int index, const std::string& folder) {
    ides.Add(index, folder);
    Undo.Run.Machine = LookUpMachine();
  }
};

// ---- Open and ReadFacts -------------------------------------------------

TEST_F(Engine, OpenJudgesTheFile) {
  struct Case {
    const char* What;
    const char* Content;  // null: no file
    std::size_t Size;
    int32_t Result;
  };
  const Case cases[] = {
      {"missing", nullptr, 0, -2},
      {"empty", "", 0, -3},
      {"6 bytes", "UNQNW0", 6, -4},
      {"letters for digits", "UNQNWab", 7, -4},
      {"small letters", "unqnw01", 7, -4},
      {"magic 99", "UNQNW99", 7, 0},
      {"magic alone", "UNQNW01", 7, 0},
      {"magic and a stray byte", "UNQNW01x", 8, 0},
  };
  for (const Case& c : cases) {
    std::string path = Dir / "case.log";
    DeleteFileA(path.c_str());
    if (c.Content) WriteFileBytes(path, std::string(c.Content, c.Size));
    TDeinstall engine;
    EXPECT_EQ(engine.Open(path), c.Result) << c.What;
    if (c.Result != -2) {
      EXPECT_EQ(engine.LogSize(), static_cast<int32_t>(c.Size)) << c.What;
    }
    // The file is closed again at once, whatever the result.
    if (c.Content) {
      EXPECT_TRUE(DeleteFileA(path.c_str())) << c.What;
    }
  }
  TDeinstall engine;
  EXPECT_EQ(engine.Open(Dir.Path()), -2) << "a folder";
  EXPECT_EQ(engine.Open(""), -2) << "no path";
}

TEST_F(Engine, OpenFailsWhileAnotherHoldsTheLog) {
  std::string path = Dir / "uninst.log";
  TLog().Facts(Dir.Path(), "k").Write(path);
  HANDLE held = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  TDeinstall engine;
  EXPECT_EQ(engine.Open(path), -2);
  CloseHandle(held);
  EXPECT_EQ(engine.Open(path), 0);
}

TEST_F(Engine, ReadFactsOfASetupLogOrdersTheReverseReplay) {
  std::string dest = Dir / "dest";
  TLog log;
  log.Facts(dest, "zorvane-test")
      .Add(siCreateDirectory, 0, bfRootPath, "")
      .Add(siCreateDirectory, 0, bfRootPath, "Source")
      .Add(siSelectProduct, 6, 0, "")
      .Add(siCreateRegKey, HklmValue, 0, "Software\\Quorvelworks\\Zorvane", ukUndo | ukSkippable);
  log.Write(Dir / "uninst.log");
  TDeinstall engine;
  ASSERT_EQ(Load(engine, Dir / "uninst.log"), 0);

  EXPECT_EQ(engine.LogTitle(), "Zorvane component");
  EXPECT_EQ(engine.LogVersion(), ZORV_VERSION_TEXT);
  EXPECT_EQ(engine.LogEdition(), "standard edition");
  EXPECT_EQ(engine.LogProductKey(), "Software\\Quorvelworks\\Zorvane");
  EXPECT_EQ(engine.LogUninstallKey(), "zorvane-test");
  EXPECT_EQ(engine.LogRootPath(), dest);
  EXPECT_TRUE(engine.Reverse());
  EXPECT_EQ(engine.Limit(), log.Ends[6]);  // just after the ufReverse record
  EXPECT_EQ(engine.Start(), log.Bytes.size());
  // The product key first, the destination folder last.
  EXPECT_EQ(ReplayTexts(engine),
            (std::vector<std::string>{"Software\\Quorvelworks\\Zorvane", "", "Source", ""}));
}

TEST_F(Engine, ReadFactsWithoutReverseReplaysInFileOrder) {
  struct Case {
    const char* What;
    TLog Log;
    std::vector<std::string> Replay;
  };
  std::vector<Case> cases;
  cases.push_back({"facts, then records", {}, {"a", "b", "t2"}});
  cases.back().Log.Fact(ufTitle, "t1").Add(siDeleteFile, 0, 0, "a").Add(siDeleteFile, 0, 0, "b").Fact(ufTitle, "t2");
  // Nothing but facts: every record after the magic, in file order.
  cases.push_back({"facts only", {}, {"t1", "t2", ""}});
  cases.back().Log.Fact(ufTitle, "t1").Fact(ufTitle, "t2").Fact(0, "");
  // No fact at all: the replay begins at the first record.
  cases.push_back({"no facts", {}, {"a"}});
  cases.back().Log.Add(siDeleteFile, 0, 0, "a");
  cases.push_back({"magic alone", {}, {}});

  for (Case& c : cases) {
    c.Log.Write(Dir / "case.log");
    TDeinstall engine;
    ASSERT_EQ(Load(engine, Dir / "case.log"), 0) << c.What;
    EXPECT_FALSE(engine.Reverse()) << c.What;
    EXPECT_EQ(engine.Limit(), c.Log.Bytes.size()) << c.What;
    EXPECT_EQ(ReplayTexts(engine), c.Replay) << c.What;
  }
}

TEST_F(Engine, ReadFactsKeepsTheLastOfEachFact) {
  TLog log;
  log.Fact(ufTitle, "first")
      .Fact(ufTitle, "second")
      .Fact(0, "no fact")  // Value 0 and values above 7 set nothing
      .Fact(8, "no fact either")
      .Fact(ufEdition, "")
      .Fact(ufReverse, "")
      .Fact(ufVersion, "after the reverse record: replayed, not read");
  log.Write(Dir / "facts.log");
  TDeinstall engine;
  ASSERT_EQ(Load(engine, Dir / "facts.log"), 0);
  EXPECT_EQ(engine.LogTitle(), "second");
  EXPECT_EQ(engine.LogVersion(), "");
  EXPECT_EQ(engine.LogEdition(), "");
  EXPECT_EQ(engine.LogProductKey(), "");
  EXPECT_TRUE(engine.Reverse());
  EXPECT_EQ(ReplayTexts(engine), std::vector<std::string>{"after the reverse record: replayed, not read"});
}

TEST_F(Engine, ReadFactsTakesNoFactCutAtANul) {
  TLog log;
  log.Fact(ufTitle, "Zorvane component")
      .Fact(ufTitle, std::string("Other\0title", 11))
      .Fact(ufRootPath, std::string("C:\\\0", 4))  // would be the drive's root
      .Fact(ufUninstallKey, std::string(1, '\0'))
      .Fact(ufReverse, "");
  log.Write(Dir / "facts.log");
  TDeinstall engine;
  ASSERT_EQ(Load(engine, Dir / "facts.log"), 0);
  EXPECT_EQ(engine.LogTitle(), "Zorvane component");
  EXPECT_EQ(engine.LogUninstallKey(), "");
  EXPECT_TRUE(engine.Reverse());
}

// ---- A whole installation ------------------------------------------------

// What the setup program leaves for one C++Builder 5 installation, made by
// hand in a scratch folder, with the log that describes it: the product's
// own key, entry and help values (a removal checks that its records name
// them), each file with its record.
class Installation {
public:
  explicit Installation(const TTempDir& dir)
      : Dest(dir / "Zorvane"), Ide(dir / "CBuilder5"), UninstallKey(UninstallKeyName),
        HelpHlp(HelpFileName), HelpCnt(HelpContentsName), ProductKey(ProductRegKey) {
    RemoveProductRegistration();
    Ides.Add(CBuilder5, Ide);
    for (const char* folder : {"Source", "Help", "CBuilder5", "Demo\\CBuilder"}) MakeDirs(Dest + "\\" + folder);
    for (const char* file : {"unqnw.exe", "install.log", "Source\\qnwZorvane.pas", "Help\\zorvane.hlp",
                             "CBuilder5\\dclzorv50.bpl", "Demo\\CBuilder\\demo.cpp"})
      WriteFileBytes(Dest + "\\" + file, "x");
    WriteFileBytes(Ide + "\\Help\\bcb5.ohi", OhiBefore + Index + "\r\n");
    WriteFileBytes(Ide + "\\Help\\bcb5.ohl", OhlBefore + Link + "\r\n");
    WriteFileBytes(Ide + "\\Help\\bcb5.gid", "index");

    std::string user = IdeDescriptor(CBuilder5).RegKey;
    SetRegText(HKEY_CURRENT_USER, user + "\\Known Packages", Dest + "\\CBuilder5\\dclzorv50.bpl", "ours");
    SetRegText(HKEY_CURRENT_USER, user + "\\Known Packages", "C:\\Other\\other.bpl", "theirs");
    SetRegText(HKEY_CURRENT_USER, user + "\\Library", "Search Path",
               "$(BCB)\\Lib;" + Dest + "\\CBuilder5;" + Dest + "\\Source");
    SetRegText(HKEY_LOCAL_MACHINE, HelpKey, HelpHlp, Dest + "\\Help");
    SetRegText(HKEY_LOCAL_MACHINE, HelpKey, HelpCnt, Dest + "\\Help");
    SetRegText(HKEY_LOCAL_MACHINE, UninstallEntryKey(UninstallKey), "DisplayName", "Quorvelworks Zorvane");
    SetRegText(HKEY_LOCAL_MACHINE, UninstallEntryKey(UninstallKey), "UninstallString",
               "\"" + Dest + "\\unqnw.exe\" \"" + LogPath() + "\"");
    SetRegText(HKEY_LOCAL_MACHINE, ProductKey, "RootDir", Dest);
    SetRegValue(HKEY_LOCAL_MACHINE, ProductKey, "InstallItems", REG_DWORD, std::string("\x40\0\0\0", 4));

    // The records of the shipped script for this choice, in script order.
    Log.Facts(Dest, UninstallKey)
        .Add(siCreateDirectory, 0, bfRootPath, "")
        .Add(siCreateDirectory, 0, bfRootPath, "Source")
        .Add(siExtractFile, 1, bfRootPath, "Source\\qnwZorvane.pas")
        .Add(siCreateDirectory, 0, bfRootPath, "Help")
        .Add(siExtractFile, 18, bfRootPath, "Help\\zorvane.hlp")
        .Add(siRegisterHelp, 0, 0, HelpHlp)
        .Add(siRegisterHelp, 0, 0, HelpCnt)
        .Add(siRegisterUninstall, 0, bfRootPath, "unqnw.exe")
        .Add(siSelectProduct, CBuilder5, 0, "")
        .Add(siCreateDirectory, 0, bfRootPath, "CBuilder5")
        .Add(siCheckFile, 0, bfRootPath, "CBuilder5\\dclzorv50.bpl")
        .Add(siRegisterPackage, 0, bfRootPath, "CBuilder5\\dclzorv50.bpl")
        .Add(siAddSearchPath, 0, bfRootPath, "Source")
        .Add(siAppendText, 1, bfProductHelp, Index)
        .Add(siAppendText, 2, bfProductHelp, Link)
        .Add(siDeleteFile, 0, bfProductRoot, "Help\\bcb5.gid")
        .Add(siSelectProduct, CBuilder5, 0, "")
        .Add(siCreateDirectory, 0, bfRootPath, "Demo")
        .Add(siCreateDirectory, 0, bfRootPath, "Demo\\CBuilder")
        .Add(siExtractFile, 294, bfRootPath, "Demo\\CBuilder\\demo.cpp")
        .Add(siCreateRegKey, HklmValue, 0, ProductKey, ukUndo | ukSkippable);
    Log.Write(LogPath());
  }
  ~Installation() { RemoveProductRegistration(); }
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

  std::string LogPath() const { return Dest + "\\uninst.log"; }

  void ExpectRemoved() const {
    EXPECT_FALSE(DirExists(Dest)) << "the destination folder, its log included";
    std::string user = IdeDescriptor(CBuilder5).RegKey;
    EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, user + "\\Known Packages", Dest + "\\CBuilder5\\dclzorv50.bpl"));
    EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, user + "\\Known Packages", "C:\\Other\\other.bpl"));
    EXPECT_EQ(RegText(HKEY_CURRENT_USER, user + "\\Library", "Search Path"), "$(BCB)\\Lib");
    EXPECT_EQ(ReadFileBytes(Ide + "\\Help\\bcb5.ohi"), OhiBefore + "\r\n");
    EXPECT_EQ(ReadFileBytes(Ide + "\\Help\\bcb5.ohl"), OhlBefore + "\r\n");
    EXPECT_FALSE(FileExists(Ide + "\\Help\\bcb5.gid"));
    EXPECT_TRUE(DirExists(Ide + "\\Help"));
    EXPECT_EQ(ListFiles(Ide + "\\Help").size(), 2u) << "no temporary file left beside the help files";
    EXPECT_FALSE(ValueExists(HKEY_LOCAL_MACHINE, HelpKey, HelpHlp));
    EXPECT_FALSE(ValueExists(HKEY_LOCAL_MACHINE, HelpKey, HelpCnt));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallEntryKey(UninstallKey)));
  }

  const std::string Dest, Ide, UninstallKey, HelpHlp, HelpCnt;
  const std::string ProductKey;
  TStandInIdes Ides;
  TLog Log;
  const std::string Index = HelpIndexText;
  const std::string Link = HelpLinkText;
  const std::string OhiBefore = ":Base bcb5.hlp\r\n:Index C++Builder=bcb5.hlp";
  const std::string OhlBefore = ":Link bcb5.hlp";
};

TEST_F(Engine, RunRemovesAWholeInstallation) {
  Installation setup(Dir);
  TDeinstall engine;
  ASSERT_EQ(Load(engine, setup.LogPath()), 0);
  engine.Run(LookUpMachine());
  setup.ExpectRemoved();
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, setup.ProductKey));
  // Its parent held nothing else and goes too; Software stays.
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Quorvelworks"));
  EXPECT_TRUE(engine.Outcome().Empty());
}

TEST_F(Engine, KeepModeLeavesTheProductKey) {
  Installation setup(Dir);
  TDeinstall engine;
  engine.SetKeepMarked(true);
  ASSERT_EQ(Load(engine, setup.LogPath()), 0);
  engine.Run(LookUpMachine());
  setup.ExpectRemoved();
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, setup.ProductKey, "RootDir"), setup.Dest);
  EXPECT_TRUE(ValueExists(HKEY_LOCAL_MACHINE, setup.ProductKey, "InstallItems"));
}

TEST_F(Engine, ReplayGoesOnPastARecordThatFails) {
  for (const char* f : {"a.txt", "busy.txt", "c.txt"}) WriteFileBytes(Dir / f, "x");
  TLog log;
  log.Fact(ufRootPath, Dir.Path())
      .Fact(ufReverse, "")
      .Add(siExtractFile, 1, bfRootPath, "a.txt")
      .Add(siExtractFile, 2, bfRootPath, "busy.txt")
      .Add(siExtractFile, 3, bfRootPath, "missing.txt")
      .Add(siExtractFile, 4, bfRootPath, "c.txt");
  log.Write(Dir / "u.log");
  HANDLE busy = CreateFileA((Dir / "busy.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(busy, INVALID_HANDLE_VALUE);
  TDeinstall engine;
  ASSERT_EQ(Load(engine, Dir / "u.log"), 0);
  engine.Run(LookUpMachine());
  CloseHandle(busy);
  EXPECT_FALSE(FileExists(Dir / "a.txt"));
  EXPECT_TRUE(FileExists(Dir / "busy.txt"));
  EXPECT_FALSE(FileExists(Dir / "c.txt"));
}

// ---- Logs cut short or damaged ---------------------------------------------

// A setup log whose records delete five files of the destination folder.
struct TFileLog {
  explicit TFileLog(const std::string& dest) {
    Log.Fact(ufTitle, "Zorvane component").Fact(ufRootPath, dest).Fact(ufReverse, "");
    FactCount = Log.Ends.size();
    for (const char* f : {"one.txt", "two.txt", "three.txt", "four.txt", "five.txt"}) {
      Log.Add(siExtractFile, 1, bfRootPath, f);
      Files.push_back(f);
    }
  }
  TLog Log;
  std::size_t FactCount;
  std::vector<std::string> Files;
};

// Makes the five files, replays the log bytes from path, and reports which
// of the files the replay deleted.
std::vector<bool> ReplayFileLog(const std::string& dest, const TFileLog& files, const std::string& bytes,
                                const std::string& path, int32_t& openResult) {
  for (const std::string& f : files.Files) WriteFileBytes(dest + "\\" + f, "x");
  WriteFileBytes(path, bytes);
  TDeinstall engine;
  openResult = Load(engine, path);
  if (openResult == 0) engine.Run(LookUpMachine());
  std::vector<bool> deleted;
  for (const std::string& f : files.Files) deleted.push_back(!FileExists(dest + "\\" + f));
  return deleted;
}

TEST_F(Engine, LogCutAtEveryByteReplaysItsWholeRecords) {
  std::string dest = Dir / "dest";
  MakeDirs(dest);
  TFileLog files(dest);
  const std::string& full = files.Log.Bytes;
  for (std::size_t cut = 0; cut <= full.size(); ++cut) {
    int32_t result = 0;
    std::vector<bool> deleted = ReplayFileLog(dest, files, full.substr(0, cut), dest + "\\cut.log", result);
    EXPECT_EQ(result, cut == 0 ? -3 : cut < UndoLogMagicSize ? -4 : 0) << "cut at " << cut;
    // Without the ufReverse record only facts remain, which change nothing;
    // with it, every file record that lies wholly inside the cut is undone.
    bool reverseKept = cut >= files.Log.Ends[files.FactCount - 1];
    for (std::size_t i = 0; i < files.Files.size(); ++i) {
      bool whole = cut >= files.Log.Ends[files.FactCount + i];
      EXPECT_EQ(deleted[i], reverseKept && whole) << "cut at " << cut << ", " << files.Files[i];
    }
  }
}

// A setup program killed inside an IDE's block leaves a log without the
// block's closing selection record: the reverse replay meets the block's
// records before the record that opened it.
TEST_F(Engine, LogCutInsideAnIdeBlockStillUndoesTheBlock) {
  struct Case {
    const char* What;
    std::size_t Records;  // records kept, facts included: Installation's log is cut after them
    bool LinkRemoved, IndexRemoved;
  };
  const Case cases[] = {
      {"before the closing selection", 23, true, true},  // ... help texts, help index
      {"after the first help text", 21, false, true},
  };
  for (const Case& c : cases) {
    TTempDir dir("deinstall-cut");
    Installation setup(dir);
    const std::string user = IdeDescriptor(CBuilder5).RegKey;
    ASSERT_EQ(setup.Log.Ends.size(), 28u);
    WriteFileBytes(setup.LogPath(), setup.Log.Bytes.substr(0, setup.Log.Ends[c.Records - 1]));
    // What the records after the cut would have made was never made.
    RemoveTree(setup.Dest + "\\Demo");
    Undo.Run.CurrentProduct = 0;
    TDeinstall engine;
    ASSERT_EQ(Load(engine, setup.LogPath()), 0) << c.What;
    engine.Run(LookUpMachine());
    EXPECT_FALSE(DirExists(setup.Dest)) << c.What;
    EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, user + "\\Known Packages", setup.Dest + "\\CBuilder5\\dclzorv50.bpl"))
        << c.What;
    EXPECT_EQ(RegText(HKEY_CURRENT_USER, user + "\\Library", "Search Path"), "$(BCB)\\Lib") << c.What;
    EXPECT_EQ(ReadFileBytes(setup.Ide + "\\Help\\bcb5.ohi"),
              setup.OhiBefore + (c.IndexRemoved ? "" : setup.Index) + "\r\n") << c.What;
    EXPECT_EQ(ReadFileBytes(setup.Ide + "\\Help\\bcb5.ohl"),
              setup.OhlBefore + (c.LinkRemoved ? "" : setup.Link) + "\r\n") << c.What;
    // The records after the cut were never written: what they name stays.
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, setup.ProductKey)) << c.What;
  }
}

TEST_F(Engine, LengthsThatPointOutsideEndTheReplayBeforeThem) {
  std::string dest = Dir / "dest";
  MakeDirs(dest);
  TFileLog files(dest);
  const TLog& log = files.Log;
  std::size_t third = log.Ends[files.FactCount + 1];  // where the third file's record begins
  std::size_t last = log.Ends[files.FactCount + 3];   // where the last one begins
  std::size_t end = log.Bytes.size();
  struct Case {
    const char* What;
    std::size_t At;  // the 16-bit field that is overwritten
    uint16_t Value;
    std::vector<bool> Deleted;
  };
  const std::vector<Case> cases = {
      {"last RecordLength before the magic", end - 2, 0xFFFF, {true, true, true, true, false}},
      {"last RecordLength onto the magic", end - 2, static_cast<uint16_t>(end), {true, true, true, true, false}},
      {"last RecordLength below 16", end - 2, 3, {true, true, true, true, false}},
      {"last TextLength past the end", last + 12, 0x7000, {true, true, true, true, false}},
      {"third TextLength past the end", third + 12, 0xFFFF, {true, true, false, false, false}},
      {"third RecordLength 0", third + 12 + 2 + 9, 0, {true, true, false, false, false}},
      // The ufReverse record itself: only facts remain, nothing is undone.
      {"ufReverse TextLength", log.Ends[files.FactCount - 2] + 12, 40, {false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    std::string bytes = log.Bytes;
    bytes[c.At] = static_cast<char>(c.Value & 0xFF);
    bytes[c.At + 1] = static_cast<char>(c.Value >> 8);
    int32_t result = 0;
    EXPECT_EQ(ReplayFileLog(dest, files, bytes, dest + "\\bad.log", result), c.Deleted) << c.What;
    EXPECT_EQ(result, 0) << c.What;
  }
}

// ---- The undo actions -----------------------------------------------------

TEST_F(Engine, SearchPathLosesExactlyTheFolder) {
  TStandInIdes ides;
  AddIde(ides, CBuilder5, Dir / "CBuilder5");
  std::string key = std::string(IdeDescriptor(CBuilder5).RegKey) + "\\Library";
  struct Case {
    const char* Before;
    const char* After;
  };
  const Case cases[] = {
      {"C:\\A;C:\\X\\Source;C:\\B", "C:\\A;C:\\B"},
      {"C:\\A;C:\\X\\Source", "C:\\A"},
      {"C:\\X\\Source;C:\\A", "C:\\A"},
      {"C:\\X\\Source", ""},                          // the only entry: written back empty
      {"C:\\A;c:\\x\\SOURCE;C:\\B", "C:\\A;C:\\B"},   // letter case ignored, the rest keeps its own
      {"C:\\X\\Source;C:\\X\\Source", "C:\\X\\Source"},  // the first only
      {"C:\\A;C:\\X\\Source;", "C:\\A"},
      {"C:\\A;C:\\B", "C:\\A;C:\\B"},
      // Whole entries only: the user's own folders that merely begin with it stay.
      {"C:\\X\\Source\\Extra;C:\\X\\Source", "C:\\X\\Source\\Extra"},
      {"C:\\X\\Sources;C:\\B", "C:\\X\\Sources;C:\\B"},
      {"D:\\C:\\X\\Source;C:\\B", "D:\\C:\\X\\Source;C:\\B"},
      {"", ""},
  };
  Undo.Run.RootPath = "C:\\X";
  Undo.Run.CurrentProduct = CBuilder5;
  for (const Case& c : cases) {
    SetRegText(HKEY_CURRENT_USER, key, "Search Path", c.Before);
    UndoSearchPath(Record(siAddSearchPath, 0, bfRootPath, "Source"), Undo);
    bool exists = false;
    EXPECT_EQ(RegText(HKEY_CURRENT_USER, key, "Search Path", &exists), c.After) << c.Before;
    EXPECT_TRUE(exists) << c.Before;
  }
  // No value: none is made.
  DeleteRegValue(HKEY_CURRENT_USER, key, "Search Path");
  UndoSearchPath(Record(siAddSearchPath, 0, bfRootPath, "Source"), Undo);
  EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, key, "Search Path"));
}

TEST_F(Engine, Delphi3KeepsItsSearchPathUnderAnotherName) {
  TStandInIdes ides;
  AddIde(ides, Delphi3, Dir / "Delphi3");
  std::string key = std::string(IdeDescriptor(Delphi3).RegKey) + "\\Library";
  SetRegText(HKEY_CURRENT_USER, key, "SearchPath", "C:\\A;C:\\Z\\Lib");
  SetRegText(HKEY_CURRENT_USER, key, "Search Path", "C:\\A;C:\\Z\\Lib");
  Undo.Run.CurrentProduct = Delphi3;
  UndoSearchPath(Record(siAddSearchPath, 0, 0, "C:\\Z\\Lib"), Undo);
  EXPECT_EQ(RegText(HKEY_CURRENT_USER, key, "SearchPath"), "C:\\A");
  EXPECT_EQ(RegText(HKEY_CURRENT_USER, key, "Search Path"), "C:\\A;C:\\Z\\Lib");
}

TEST_F(Engine, HelpFileLosesTheFirstOccurrenceOnly) {
  TStandInIdes ides;
  std::string ide = Dir / "CBuilder5";
  AddIde(ides, CBuilder5, ide);
  std::string help = ide + "\\Help\\bcb5.ohl";
  const std::string link = "\r\n:Link zorvane.hlp";
  struct Case {
    const char* What;
    std::string Before;
    std::string After;  // empty: the file is left as it was, not rewritten
  };
  const Case cases[] = {
      {"once", ":Link bcb5.hlp" + link + "\r\n", ":Link bcb5.hlp\r\n"},
      {"twice", ":Link bcb5.hlp" + link + link + "\r\n", ":Link bcb5.hlp" + link + "\r\n"},
      {"other letter case", ":Link BCB5.hlp\r\n:LINK Zorvane.HLP\r\n:Link x.hlp", ":Link BCB5.hlp\r\n:Link x.hlp"},
      {"not there", ":Link bcb5.hlp\r\n", ""},
      // Without its CR LF the line at the very start is not the appended text.
      {"at the start", ":Link zorvane.hlp\r\n", ""},
      {"empty file", "", ""},
  };
  Undo.Run.CurrentProduct = CBuilder5;
  for (const Case& c : cases) {
    WriteFileBytes(help, c.Before);
    SetWriteTime(help, OldTime());
    uint64_t before = WriteTime(help);
    UndoAppendText(Record(siAppendText, 2, bfProductHelp, link), Undo);
    EXPECT_EQ(ReadFileBytes(help), c.After.empty() ? c.Before : c.After) << c.What;
    if (c.After.empty()) {
      EXPECT_EQ(WriteTime(help), before) << c.What << ": rewritten";
    }
    EXPECT_EQ(ListFiles(ide + "\\Help"), std::vector<std::string>{"bcb5.ohl"}) << c.What;
  }
  // Opcode 0x0019 is replayed the same way.
  WriteFileBytes(help, "a" + link + "b");
  UndoRecordAction(Record(urAppendTextAlt, 2, bfProductHelp, link), Undo);
  EXPECT_EQ(ReadFileBytes(help), "ab");
  // A missing file is not made, an empty slot names no file.
  DeleteFileA(help.c_str());
  UndoAppendText(Record(siAppendText, 2, bfProductHelp, link), Undo);
  UndoAppendText(Record(siAppendText, 3, bfProductHelp, link), Undo);  // CBuilder5 has no slot 3
  EXPECT_TRUE(ListFiles(ide + "\\Help").empty());
}

// Writes a file, with the folders it needs.
void Plant(const std::string& path, const std::string& bytes) {
  MakeDirs(path.substr(0, path.rfind('\\')));
  WriteFileBytes(path, bytes);
}

// Every file below folder with its content.
std::map<std::string, std::string> FolderContent(const std::string& folder) {
  std::map<std::string, std::string> content;
  for (const std::string& f : ListFiles(folder)) content[f] = ReadFileBytes(folder + "\\" + f);
  return content;
}

// A removal killed while it rewrote a help file, or a setup program killed
// while it merged a keyword file, leaves a staging file beside the file; the
// removal run (again) afterwards ends as one that was never interrupted.
TEST_F(Engine, HelpRewriteCutShortEndsAsAnUninterruptedRemoval) {
  constexpr int CBuilder6 = 8;  // help-file slots bcb6.ohi, bcb6.ohl, bcb6.als
  TStandInIdes ides;
  const std::string help = Dir / "CBuilder6\\Help";
  AddIde(ides, CBuilder6, Dir / "CBuilder6");
  const std::string index = "\r\n:Index Zorvane component help=zorvane.hlp", link = "\r\n:Link zorvane.hlp";
  const std::string ohi = ":Base bcb6.hlp" + index + "\r\n", ohl = ":Link bcb6.hlp" + link + "\r\n";
  const std::string ohiAfter = ":Base bcb6.hlp\r\n";
  const std::string ohiStaging = help + "\\bcb6.ohi.zvnew";
  TLog log;
  log.Fact(ufRootPath, Dir.Path())
      .Fact(ufReverse, "")
      .Add(siSelectProduct, CBuilder6, 0, "")
      .Add(siAppendText, 1, bfProductHelp, index)
      .Add(siAppendText, 2, bfProductHelp, link)
      .Add(siSelectProduct, CBuilder6, 0, "");
  log.Write(Dir / "u.log");
  auto replay = [&] {
    TDeinstall engine;
    ASSERT_EQ(Load(engine, Dir / "u.log"), 0);
    engine.Run(LookUpMachine());
  };
  // The installed state, with names a staging file never has, which stay.
  auto install = [&] {
    for (const std::string& f : ListFiles(help)) DeleteFileA((help + "\\" + f).c_str());
    WriteFileBytes(help + "\\bcb6.ohi", ohi);
    WriteFileBytes(help + "\\bcb6.ohl", ohl);
    WriteFileBytes(help + "\\bcb6.als", "keywords\r\n");
    WriteFileBytes(help + "\\bcb6.cnt.zvnew", "not a help-file slot");
    WriteFileBytes(help + "\\notes.zvnew", "the user's");
    WriteFileBytes(help + "\\bcb6.ohi.zvnew.txt", "the user's");
  };
  install();
  replay();
  const std::map<std::string, std::string> clean = FolderContent(help);
  ASSERT_EQ(clean.at("bcb6.ohi"), ohiAfter);
  ASSERT_EQ(clean.size(), 6u);

  const struct {
    const char* What;
    std::function<void()> State;
  } cases[] = {
      {"removal killed before the move: new content staged", [&] { WriteFileBytes(ohiStaging, ohiAfter); }},
      {"removal killed while staging", [&] { WriteFileBytes(ohiStaging, ""); }},
      {"new content moved in, a stale staging file beside it",
       [&] {
         WriteFileBytes(help + "\\bcb6.ohi", ohiAfter);
         WriteFileBytes(ohiStaging, ohiAfter);
       }},
      {"setup killed in its keyword merge", [&] { WriteFileBytes(help + "\\bcb6.als.zvnew", "keywords\r\nzorvane\r\n"); }},
      {"every slot staged", [&] {
         for (const char* f : {"bcb6.ohi.zvnew", "bcb6.ohl.zvnew", "bcb6.als.zvnew"}) WriteFileBytes(help + "\\" + f, "x");
       }},
      {"removed once already", [&] { replay(); }},
  };
  for (const auto& c : cases) {
    install();
    c.State();
    replay();
    EXPECT_EQ(FolderContent(help), clean) << c.What;
  }
}

// The setup program writes an item's undo record before the item runs: a
// kill between the two leaves the record of a change that was never made.
// Its undo changes nothing: every action, against canaries beside it.
TEST_F(Engine, UndoingAChangeThatWasNeverMadeChangesNothing) {
  TStandInIdes ides;
  AddIde(ides, CBuilder5, Dir / "CBuilder5");
  TScratchKey product(HKEY_LOCAL_MACHINE);
  const std::string user = IdeDescriptor(CBuilder5).RegKey;
  const std::string dest = Dir / "dest", help = Dir / "CBuilder5\\Help";
  for (const char* f : {"dest\\kept.txt", "dest\\Never2\\a.txt", "dest\\Neverland.txt", "sibling\\b.txt"})
    Plant(Dir / f, "x");
  WriteFileBytes(help + "\\bcb5.ohi", ":Base bcb5.hlp\r\n:Index C++Builder=bcb5.hlp\r\n");
  WriteFileBytes(help + "\\bcb5.ohl", ":Link bcb5.hlp\r\n");
  WriteFileBytes(help + "\\bcb5.gid", "index");
  SetRegText(HKEY_CURRENT_USER, user + "\\Known Packages", "C:\\Other\\other.bpl", "theirs");
  SetRegText(HKEY_CURRENT_USER, user + "\\Library", "Search Path",
             "$(BCB)\\Lib;" + dest + "\\Sources;" + dest + "\\Source\\X;" + dest + "\\CBuilder5\\Y");
  const std::string canaryHelp = Unique("ztest") + ".hlp", canaryEntry = Unique("ztest-other");
  SetRegText(HKEY_LOCAL_MACHINE, HelpKey, canaryHelp, "C:\\Other");
  SetRegText(HKEY_LOCAL_MACHINE, UninstallEntryKey(canaryEntry), "DisplayName", "another program");
  SetRegText(HKEY_LOCAL_MACHINE, product / "Quorvelworks\\Other", "v", "x");

  TSnapshot watched;
  watched.Key(HKEY_CURRENT_USER, user)
      .Key(HKEY_LOCAL_MACHINE, HelpKey)
      .Key(HKEY_LOCAL_MACHINE, UninstallEntryKey(canaryEntry))
      .Key(HKEY_LOCAL_MACHINE, product.Path())
      .Folder(Dir.Path());
  const struct {
    const char* Action;
    TUndoRecord Record;
    std::string Root;     // RootPath
    std::string Changes;  // the snapshot's difference
  } cases[] = {
      {"UndoSelectProduct", Record(siSelectProduct, CBuilder5, 0, ""), dest, ""},
      {"UndoFile", Record(siExtractFile, 13, bfRootPath, "history.txt"), dest, ""},
      {"UndoFile, a copy", Record(siCopyFile, 0, bfRootPath, "Never.dll"), dest, ""},
      // The installation's deletion of the help index cache never ran: the
      // cache goes now, as at every removal (the help system builds it anew).
      {"UndoFile, the help index", Record(siDeleteFile, 0, bfProductRoot, "Help\\bcb5.gid"), dest,
       "- " + help + "\\bcb5.gid\n"},
      {"UndoDirectory", Record(siCreateDirectory, 0, bfRootPath, "Never"), dest, ""},
      {"UndoDirectory, the destination", Record(siCreateDirectory, 0, bfRootPath, ""), Dir / "never made", ""},
      {"UndoHelpRegistration", Record(siRegisterHelp, 0, 0, Unique("ztest") + ".hlp"), dest, ""},
      {"UndoRegKey", Record(siCreateRegKey, HklmValue, 0, product / "Quorvelworks\\Zorvane", ukUndo | ukSkippable),
       dest, ""},
      {"UndoUninstallEntry", Record(siRegisterUninstall, 0, bfRootPath, "unqnw.exe"), dest, ""},
      {"UndoAppendText", Record(siAppendText, 1, bfProductHelp, "\r\n:Index Zorvane component help=zorvane.hlp"),
       dest, ""},
      {"UndoSearchPath", Record(siAddSearchPath, 0, bfRootPath, "Source"), dest, ""},
      {"UndoPackage", Record(siRegisterPackage, 0, bfRootPath, "CBuilder5\\dclzorv50.bpl"), dest, ""},
  };
  for (const auto& c : cases) {
    WriteFileBytes(help + "\\bcb5.gid", "index");
    TSnapshot before = watched.Take();
    Undo.Run.CurrentProduct = CBuilder5;
    Undo.Run.RootPath = c.Root;
    Undo.UninstallKey = Unique("ztest-never");
    UndoRecordAction(c.Record, Undo);
    EXPECT_EQ(TSnapshot::Diff(before, watched.Take()), c.Changes) << c.Action;
  }
  DeleteRegValue(HKEY_LOCAL_MACHINE, HelpKey, canaryHelp);
  DeleteKeyTree(HKEY_LOCAL_MACHINE, UninstallEntryKey(canaryEntry));
}

// The names that the change notifications of folder report as removed,
// in order, from the moment it is watched until Stop.
class TRemovalWatch {
public:
  explicit TRemovalWatch(const std::string& folder)
      : Folder(CreateFileA(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr)),
        Done(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    Issue();
  }
  bool Ok() const { return Folder.Valid() && Pending; }
  // The removals reported so far; waits until none come for a while.
  std::vector<std::string> Stop() {
    while (Pending && WaitForSingleObject(Done.Get(), 1000) == WAIT_OBJECT_0) {
      DWORD got = 0;
      if (!GetOverlappedResult(Folder.Get(), &Overlapped, &got, FALSE)) break;
      Collect(got);
      Issue();
    }
    if (Pending) CancelIo(Folder.Get());
    return Removed;
  }

private:
  void Issue() {
    ResetEvent(Done.Get());
    Overlapped = {};
    Overlapped.hEvent = Done.Get();
    Pending = Folder.Valid() && ReadDirectoryChangesW(Folder.Get(), Buffer, sizeof Buffer, FALSE,
                                                     FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME,
                                                     nullptr, &Overlapped, nullptr);
  }
  void Collect(DWORD size) {
    for (DWORD at = 0; size > 0;) {
      auto* n = reinterpret_cast<FILE_NOTIFY_INFORMATION*>(Buffer + at);
      char name[MAX_PATH] = "";
      int length = WideCharToMultiByte(CP_ACP, 0, n->FileName, static_cast<int>(n->FileNameLength / 2), name,
                                       MAX_PATH - 1, nullptr, nullptr);
      if (n->Action == FILE_ACTION_REMOVED) Removed.emplace_back(name, length);
      if (n->NextEntryOffset == 0) break;
      at += n->NextEntryOffset;
    }
  }

  TFileHandle Folder;
  THandle Done;
  OVERLAPPED Overlapped = {};
  bool Pending = false;
  alignas(DWORD) char Buffer[16384];
  std::vector<std::string> Removed;
};

// A removal cut short inside the record of the folder that holds its log
// can be run again only while the log is there: the log goes last.
TEST_F(Engine, TheFolderHoldingTheLogLosesItLast) {
  const std::string dest = Dir / "dest";
  Undo.Run.RootPath = dest;
  TLog log;
  log.Fact(ufRootPath, dest)
      .Fact(ufReverse, "")
      .Add(siCreateDirectory, 0, bfRootPath, "")
      .Add(siExtractFile, 16, bfRootPath, "readme.txt")
      .Add(siExtractFile, 13, bfRootPath, "zorvane.txt")
      .Add(siCreateDirectory, 0, bfRootPath, "Source")
      .Add(siExtractFile, 1, bfRootPath, "Source\\a.pas");
  // The uninstaller and the install log have no records of their own.
  for (const char* f : {"install.log", "readme.txt", "unqnw.exe", "zorvane.txt", "Source\\a.pas"})
    Plant(dest + "\\" + f, "x");
  log.Write(dest + "\\uninst.log");
  TDeinstall engine;
  ASSERT_EQ(Load(engine, dest + "\\uninst.log"), 0);
  std::vector<std::string> removed;
  {
    TRemovalWatch watch(dest);
    ASSERT_TRUE(watch.Ok());
    engine.Run(LookUpMachine());
    removed = watch.Stop();
  }
  EXPECT_TRUE(ListFiles(dest).empty());
  ASSERT_EQ(removed.size(), 6u) << "the five names and the log";
  EXPECT_EQ(removed.back(), "uninst.log");
  // A log outside the folder it names steers nothing there.
  Plant(dest + "\\readme.txt", "x");
  log.Write(Dir / "outside.log");
  TDeinstall outside;
  ASSERT_EQ(Load(outside, Dir / "outside.log"), 0);
  outside.Run(LookUpMachine());
  EXPECT_TRUE(FileExists(dest + "\\readme.txt"));
  EXPECT_TRUE(FileExists(Dir / "outside.log"));
  EXPECT_TRUE(outside.Outcome().Empty()) << "not replayed at all";
}

TEST_F(Engine, RecordsWithoutTheirFolderAreSkipped) {
  // Every record here would name a path relative to the current directory
  // if its missing base folder were taken as empty.
  TStandInIdes ides;
  AddIde(ides, CBuilder5, Dir / "CBuilder5");
  std::string user = IdeDescriptor(CBuilder5).RegKey;
  char savedDir[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, savedDir);
  ASSERT_TRUE(SetCurrentDirectoryA(Dir.Path().c_str()));
  MakeDirs(Dir / "Help");
  MakeDirs(Dir / "Source");
  WriteFileBytes(Dir / "Help\\bcb5.gid", "x");
  WriteFileBytes(Dir / "Help\\bcb5.ohl", "a\r\n:Link zorvane.hlp");
  SetRegText(HKEY_CURRENT_USER, user + "\\Library", "Search Path", "C:\\A;Source");
  SetRegText(HKEY_CURRENT_USER, user + "\\Known Packages", "Help\\p.bpl", "x");

  struct Case {
    const char* What;
    int32_t Product;
    std::string Root;
  };
  const Case cases[] = {
      {"no current IDE", 0, "C:\\X"},
      {"IDE out of the catalogue", 9, "C:\\X"},
      {"current IDE not installed", 2, "C:\\X"},  // Delphi 4 has no RootDir here
      {"no destination folder", CBuilder5, ""},
  };
  for (const Case& c : cases) {
    Undo.Run.CurrentProduct = c.Product;
    Undo.Run.RootPath = c.Root;
    const bool ideKnown = c.Product == CBuilder5;
    const TUndoRecord records[] = {
        Record(siDeleteFile, 0, bfProductRoot, "Help\\bcb5.gid"),
        Record(siDeleteFile, 0, bfProductHelp, "bcb5.gid"),
        Record(siCreateDirectory, 0, bfProductRoot, "Help"),
        Record(siCreateDirectory, 0, bfRootPath, "Source"),
        Record(siAddSearchPath, 0, bfRootPath, "Source"),
        Record(siRegisterPackage, 0, ideKnown ? bfRootPath : bfProductRoot, "Help\\p.bpl"),
        Record(siAppendText, 2, bfProductHelp, "\r\n:Link zorvane.hlp"),
    };
    for (const TUndoRecord& r : records) UndoRecordAction(r, Undo);
    EXPECT_TRUE(FileExists(Dir / "Help\\bcb5.gid")) << c.What;
    EXPECT_TRUE(DirExists(Dir / "Source")) << c.What;
    EXPECT_EQ(ReadFileBytes(Dir / "Help\\bcb5.ohl"), "a\r\n:Link zorvane.hlp") << c.What;
    EXPECT_EQ(RegText(HKEY_CURRENT_USER, user + "\\Library", "Search Path"), "C:\\A;Source") << c.What;
    EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, user + "\\Known Packages", "Help\\p.bpl")) << c.What;
  }
  SetCurrentDirectoryA(savedDir);
}

TEST_F(Engine, PackageLeavesKnownPackagesAndTheSearchPath) {
  TStandInIdes ides;
  AddIde(ides, CBuilder5, Dir / "CBuilder5");
  std::string user = IdeDescriptor(CBuilder5).RegKey;
  Undo.Run.RootPath = "C:\\Dest";
  SetRegText(HKEY_CURRENT_USER, user + "\\Known Packages", "C:\\Dest\\Lib\\dclzorv50.bpl", "ours");
  SetRegText(HKEY_CURRENT_USER, user + "\\Known Packages", "C:\\Dest\\Lib\\other.bpl", "theirs");
  SetRegText(HKEY_CURRENT_USER, user + "\\Library", "Search Path", "C:\\Dest\\Lib\\;C:\\Dest\\Lib;C:\\B");
  Undo.Run.CurrentProduct = CBuilder5;
  UndoPackage(Record(siRegisterPackage, 0, bfRootPath, "Lib\\dclzorv50.bpl"), Undo);
  EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, user + "\\Known Packages", "C:\\Dest\\Lib\\dclzorv50.bpl"));
  EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, user + "\\Known Packages", "C:\\Dest\\Lib\\other.bpl"));
  // The package's folder, without a trailing backslash, is what goes.
  EXPECT_EQ(RegText(HKEY_CURRENT_USER, user + "\\Library", "Search Path"), "C:\\Dest\\Lib\\;C:\\B");
}

TEST_F(Engine, RegistryRecordsRemoveOnlyTheirOwnKeys) {
  TScratchKey scratch(HKEY_LOCAL_MACHINE);
  std::string sibling = Unique("ztest-other");
  std::string ours = Unique("ztest-ours");
  SetRegText(HKEY_LOCAL_MACHINE, UninstallEntryKey(sibling), "DisplayName", "another program");
  SetRegText(HKEY_LOCAL_MACHINE, UninstallEntryKey(ours), "DisplayName", "ours");
  std::string helpName = Unique("ztest") + ".hlp";
  std::string otherHelp = Unique("ztest") + ".hlp";
  SetRegText(HKEY_LOCAL_MACHINE, HelpKey, helpName, "C:\\Dest\\Help");
  SetRegText(HKEY_LOCAL_MACHINE, HelpKey, otherHelp, "C:\\Other");
  SetRegText(HKEY_LOCAL_MACHINE, scratch / "Q\\Z\\Sub\\Deep", "v", "x");
  SetRegText(HKEY_LOCAL_MACHINE, scratch / "Q", "kept", "x");  // Q holds a value: it stays

  // An empty key name would be the Uninstall key with every entry in it.
  UndoUninstallEntry("", Undo);
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, UninstallEntryKey(sibling)));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, UninstallEntryKey(ours)));
  UndoUninstallEntry(ours, Undo);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallEntryKey(ours)));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, UninstallEntryKey(sibling)));

  UndoHelpRegistration(Record(siRegisterHelp, 0, 0, helpName), Undo);
  EXPECT_FALSE(ValueExists(HKEY_LOCAL_MACHINE, HelpKey, helpName));
  EXPECT_TRUE(ValueExists(HKEY_LOCAL_MACHINE, HelpKey, otherHelp));
  UndoHelpRegistration(Record(siRegisterHelp, 0, 0, ""), Undo);  // no name: nothing
  EXPECT_TRUE(ValueExists(HKEY_LOCAL_MACHINE, HelpKey, otherHelp));

  UndoRegKey(Record(siCreateRegKey, HklmValue, 0, scratch / "Q\\Z", ukUndo | ukSkippable), Undo);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, scratch / "Q\\Z"));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, scratch / "Q"));
  UndoRegKey(Record(siCreateRegKey, HklmValue, 0, ""), Undo);  // no key: not the root key
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, scratch.Path()));

  DeleteKeyTree(HKEY_LOCAL_MACHINE, UninstallEntryKey(sibling));
  DeleteRegValue(HKEY_LOCAL_MACHINE, HelpKey, otherHelp);
}

// The product key goes only while its product record names this
// destination (in any letter case), or there is none yet: another
// installation's record is not this removal's to take.
TEST_F(Engine, TheProductKeyGoesOnlyWhileItsRecordNamesThisDestination) {
  const std::string dest = Dir / "dest";
  MakeDirs(dest);
  TLog log;
  log.Fact(ufTitle, ProductTitle).Fact(ufVersion, ProductVersion).Fact(ufRootPath, dest).Fact(ufReverse, "")
      .Add(siCreateRegKey, HklmValue, 0, ProductRegKey, ukUndo | ukSkippable);
  log.Write(dest + "\\uninst.log");
  std::string upper = dest;
  CharUpperA(&upper[0]);
  const struct {
    const char* What;
    bool Recorded;        // the key holds a product record
    std::string RootDir;  // its destination
    bool Removed;
  } cases[] = {
      {"no product record yet", false, "", true},
      {"this destination", true, dest, true},
      {"this destination in capitals", true, upper, true},
      {"another destination", true, "C:\\Other\\Zorvane", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    CreateRegKey(HKEY_LOCAL_MACHINE, ProductRegKey);
    if (c.Recorded) SetRegText(HKEY_LOCAL_MACHINE, ProductRegKey, "RootDir", c.RootDir);
    TDeinstall engine;
    ASSERT_EQ(Load(engine, dest + "\\uninst.log"), 0);
    engine.Run(LookUpMachine());
    EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, ProductRegKey), !c.Removed);
    EXPECT_EQ(engine.Outcome().Has(lrSkipped), !c.Removed);
    DeleteKeyTree(HKEY_LOCAL_MACHINE, ProductRegKey);
  }
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Quorvelworks");  // only when nothing else is in it
}

// A removal killed after it deleted the product key but before the key's
// emptied parents went: run again, it finishes the parents.
TEST_F(Engine, KeyRemovalCutShortIsFinishedWhenRunAgain) {
  TScratchKey scratch(HKEY_LOCAL_MACHINE);
  SetRegText(HKEY_LOCAL_MACHINE, scratch / "Q", "kept", "x");
  CreateRegKey(HKEY_LOCAL_MACHINE, scratch / "Q\\Maker\\Empty");  // left empty by the cut
  SetRegText(HKEY_LOCAL_MACHINE, scratch / "P\\Other", "v", "x");
  UndoRegKey(Record(siCreateRegKey, HklmValue, 0, scratch / "Q\\Maker\\Empty\\Zorvane", ukUndo | ukSkippable), Undo);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, scratch / "Q\\Maker"));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, scratch / "Q")) << "it holds a value";
  UndoRegKey(Record(siCreateRegKey, HklmValue, 0, scratch / "P\\Zorvane", ukUndo | ukSkippable), Undo);
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, scratch / "P\\Other")) << "P holds another key";
  UndoRegKey(Record(siCreateRegKey, HklmValue, 0, "ZorvaneTestsGone\\Zorvane", ukUndo | ukSkippable), Undo);
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "Software"));

  // The Add/Remove Programs entry the same way.
  const std::string entry = Unique("ztest-gone");
  CreateRegKey(HKEY_LOCAL_MACHINE, UninstallEntryKey(entry) + "\\Sub");
  UndoUninstallEntry(entry + "x", Undo);
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, UninstallEntryKey(entry) + "\\Sub")) << "another entry";
  DeleteKeyTree(HKEY_LOCAL_MACHINE, UninstallEntryKey(entry));
}

// Records every call of the replay, as a display would receive them.
class TRecordingProgress : public TDeinstallProgress {
public:
  void Begin(const std::string& fullName, std::size_t span) override {
    Calls.push_back("Begin " + fullName + " " + std::to_string(span));
  }
  void Status(const std::string& text) override { Calls.push_back("Status " + text); }
  void RecordDone(std::size_t length, bool step) override {
    Calls.push_back("Done " + std::to_string(length) + (step ? " step" : ""));
  }
  void End() override { Calls.push_back("End"); }
  std::vector<std::string> Calls;
};

TEST_F(Engine, KeysOfWindowsOwnAreNeverDeleted) {
  // A first-level key: its whole content would go (HKEY_LOCAL_MACHINE's
  // Software, say); shown here on a key of the test's own.
  const std::string top = "ZorvaneTestTop";
  SetRegText(HKEY_CURRENT_USER, top + "\\Program", "v", "x");
  const int32_t hkcu = static_cast<int32_t>(0x80000001);
  for (const std::string& text : {top, top + "\\", "\\" + top, "\\\\" + top + "\\\\"}) {
    TUndoRecord record = Record(siCreateRegKey, hkcu, 0, text, ukUndo | ukSkippable);
    EXPECT_FALSE(UndoRecordTakenWhole(record, "zorvane")) << text;
    UndoRegKey(record, Undo);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, top + "\\Program")) << text;
  }
  DeleteKeyTree(HKEY_CURRENT_USER, top);

  // The list of Add/Remove Programs entries stays when its last entry goes
  // (in this prefix the entry may well be its only one).
  const std::string entry = Unique("ztest-last");
  ASSERT_TRUE(CreateRegKey(HKEY_LOCAL_MACHINE, UninstallEntryKey(entry)));
  UndoUninstallEntry(entry, Undo);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallEntryKey(entry)));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, UninstallListKey));
}

// Sees, at each step of a replay, whether the Add/Remove Programs entry and
// the log are still there.
class TEntryWatch : public TRecordingProgress {
public:
  TEntryWatch(std::string entry, std::string log) : Entry(std::move(entry)), Log(std::move(log)) {}
  void Status(const std::string& text) override {
    TRecordingProgress::Status(text);
    Seen.push_back(KeyExists(HKEY_LOCAL_MACHINE, Entry) && FileExists(Log));
  }
  std::string Entry, Log;
  std::vector<bool> Seen;
};

TEST_F(Engine, TheEntryAndTheLogGoLastSoThatACutRemovalCanBeStartedAgain) {
  // In replay order the entry's record comes before the help registration
  // and the folders; a removal cut short there must still be listed in
  // Add/Remove Programs, with its log.
  const std::string dest = Dir / "dest";
  const std::string entry = UninstallKeyName;
  const std::string help = HelpFileName;
  RemoveProductRegistration();
  SetRegText(HKEY_LOCAL_MACHINE, WindowsHelpKey, help, dest + "\\Help");
  SetRegText(HKEY_LOCAL_MACHINE, UninstallEntryKey(entry), "DisplayName", "x");
  Plant(dest + "\\Help\\zorvane.hlp", "x");
  TLog log;
  log.Facts(dest, entry)
      .Add(siCreateDirectory, 0, bfRootPath, "")
      .Add(siCreateDirectory, 0, bfRootPath, "Help")
      .Add(siExtractFile, 18, bfRootPath, "Help\\zorvane.hlp")
      .Add(siRegisterHelp, 0, 0, help)
      .Add(siRegisterUninstall, 0, bfRootPath, "unqnw.exe")
      .Add(siCreateDirectory, 0, bfRootPath, "Delphi5");
  log.Write(dest + "\\uninst.log");
  TDeinstall engine;
  ASSERT_EQ(Load(engine, dest + "\\uninst.log"), 0);
  TEntryWatch watch(UninstallEntryKey(entry), dest + "\\uninst.log");
  engine.SetProgress(&watch);
  engine.Run(LookUpMachine());
  EXPECT_EQ(watch.Seen, std::vector<bool>(6, true));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallEntryKey(entry)));
  EXPECT_FALSE(DirExists(dest));
  bool exists = true;
  RegText(HKEY_LOCAL_MACHINE, WindowsHelpKey, help, &exists);
  EXPECT_FALSE(exists);
}

// Stops the replay just before one part of its last step, as a power cut
// there would: everything removed before that point stays removed.
class TCutAtLastStep : public TRecordingProgress {
public:
  explicit TCutAtLastStep(TLastStep at) : At(at) {}
  void LastStep(TLastStep step) override {
    Calls.push_back("LastStep " + std::to_string(step));
    if (step == At) throw std::runtime_error("cut");
  }
  TLastStep At;
};

TEST_F(Engine, ARemovalCutInsideItsLastStepNeverLeavesTheEntryWithoutItsLog) {
  // After its last record the removal takes the entry, the log and the
  // folders. Cut between any two of them, the entry is never left without
  // the log that it starts the removal on, and that second run finishes.
  const std::string dest = Dir / "dest";
  const std::string entry = UninstallKeyName;
  const std::string logPath = dest + "\\uninst.log";
  for (TLastStep at : {lsEntry, lsLog, lsFolders}) {
    RemoveProductRegistration();
    SetRegText(HKEY_LOCAL_MACHINE, UninstallEntryKey(entry), "DisplayName", "x");
    Plant(dest + "\\install.log", "x");
    TLog log;
    log.Facts(dest, entry)
        .Add(siCreateDirectory, 0, bfRootPath, "")
        .Add(siRegisterUninstall, 0, bfRootPath, "unqnw.exe");
    log.Write(logPath);
    TDeinstall engine;
    ASSERT_EQ(Load(engine, logPath), 0) << at;
    TCutAtLastStep cut(at);
    engine.SetProgress(&cut);
    engine.Run(LookUpMachine());
    ASSERT_NE(std::find(cut.Calls.begin(), cut.Calls.end(), "LastStep " + std::to_string(at)), cut.Calls.end())
        << "the cut came: " << at;
    const bool entryLeft = KeyExists(HKEY_LOCAL_MACHINE, UninstallEntryKey(entry));
    const bool logLeft = FileExists(logPath);
    EXPECT_TRUE(logLeft || !entryLeft) << "the entry outlived its log, cut before part " << at;

    if (logLeft) {
      TDeinstall again;
      ASSERT_EQ(Load(again, logPath), 0) << at;
      again.Run(LookUpMachine());
    }
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallEntryKey(entry))) << at;
    EXPECT_FALSE(FileExists(logPath)) << at;
    // Cut before the folders, only the empty destination is left: there is
    // nothing in it to run again, nor anything of the user's.
    EXPECT_TRUE(!DirExists(dest) || (at == lsFolders && ListFiles(dest).empty())) << at;
    RemoveDirectoryA(dest.c_str());
  }
  RemoveProductRegistration();
}

TEST_F(Engine, FoldersGoOnlyWhenNothingIsLeftInThem) {
  Undo.Run.RootPath = Dir / "dest";
  MakeDirs(Dir / "dest\\Demo\\Delphi\\deep");
  WriteFileBytes(Dir / "dest\\Demo\\Delphi\\deep\\a.pas", "x");
  WriteFileBytes(Dir / "dest\\Demo\\readme.txt", "x");
  WriteFileBytes(Dir / "dest\\copy.dll", "x");
  UndoRecordAction(Record(siCopyFile, 0, bfRootPath, "copy.dll"), Undo);
  EXPECT_FALSE(FileExists(Dir / "dest\\copy.dll"));
  // A folder with files that no record names keeps them, and itself.
  UndoRecordAction(Record(siCreateDirectory, 0, bfRootPath, "Demo"), Undo);
  EXPECT_TRUE(FileExists(Dir / "dest\\Demo\\Delphi\\deep\\a.pas"));
  UndoRecordAction(Record(siExtractFile, 1, bfRootPath, "Demo\\Delphi\\deep\\a.pas"), Undo);
  UndoRecordAction(Record(siExtractFile, 1, bfRootPath, "Demo\\readme.txt"), Undo);
  for (const char* folder : {"Demo\\Delphi\\deep", "Demo\\Delphi", "Demo", ""})
    UndoRecordAction(Record(siCreateDirectory, 0, bfRootPath, folder), Undo);
  EXPECT_FALSE(DirExists(Dir / "dest"));
  // Selecting a product only changes the current one.
  UndoRecordAction(Record(siSelectProduct, 7, 0, ""), Undo);
  EXPECT_EQ(Undo.Run.CurrentProduct, 7);
}

// ---- The cost of what is left -------------------------------------------------

std::string NumberedFile(const std::string& folder, const char* stem, std::size_t i) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%05u.pas", stem, static_cast<unsigned>(i));
  return folder + "\\" + name;
}

// The path lookups of a removal of count recorded files beside count files
// of the user's, which it lists.
std::size_t LookupsOfRemovalLeaving(const std::string& dest, std::size_t count) {
  MakeDirs(dest + "\\Demo");
  TLog log;
  log.Fact(ufRootPath, dest).Fact(ufReverse, "");
  log.Add(siCreateDirectory, 0, bfRootPath, "").Add(siCreateDirectory, 0, bfRootPath, "Demo");
  for (std::size_t i = 0; i < count; ++i) {
    std::string ours = NumberedFile("Demo", "own", i);
    WriteFileBytes(dest + "\\" + ours, "x");
    log.Add(siExtractFile, 1, bfRootPath, ours);
    WriteFileBytes(NumberedFile(dest + "\\Demo", "user", i), "x");
  }
  log.Write(dest + "\\uninst.log");
  TDeinstall engine;
  EXPECT_EQ(Load(engine, dest + "\\uninst.log"), 0);
  TMachine machine = LookUpMachine();
  TFullPathLookups lookups;
  EXPECT_TRUE(lookups.Hooked());
  engine.Run(machine);
  std::size_t made = lookups.Count();
  std::size_t listed = 0;
  for (const TLeftThing& thing : engine.Outcome().Things()) listed += thing.Reason == lrNotInstalled;
  EXPECT_EQ(listed, count);
  EXPECT_FALSE(FileExists(dest + "\\" + NumberedFile("Demo", "own", 0)));
  return made;
}

// The path lookups of the removal of a folder whose count files all wait
// for the next restart.
std::size_t LookupsOfFolderWaitingWith(TUndoContext& undo, const std::string& folder, std::size_t count) {
  MakeDirs(folder);
  for (std::size_t i = 0; i < count; ++i) {
    std::string file = NumberedFile(folder, "held", i);
    WriteFileBytes(file, "x");
    undo.Outcome.Leave(file, lrAtRestart);
  }
  TFullPathLookups lookups;
  EXPECT_TRUE(lookups.Hooked());
  EXPECT_EQ(UndoFolder(folder, undo), 0);
  std::size_t made = lookups.Count();
  const TLeftThing& last = undo.Outcome.Things().back();
  EXPECT_TRUE(last.What == folder && last.Reason == lrAtRestart) << "the folder waits with its files";
  return made;
}

// Each file left, and each file waiting for the next restart, costs the
// same few lookups however many others there are: three times the files,
// at most about three times the lookups (a list searched from its start
// for each one would make nine times as many).
TEST_F(Engine, WhatIsLeftCostsTheSameForEachFileLeft) {
  const std::size_t small = 200, large = 600;
  std::size_t removalSmall = LookupsOfRemovalLeaving(Dir / "small", small);
  std::size_t removalLarge = LookupsOfRemovalLeaving(Dir / "large", large);
  EXPECT_LE(removalLarge * 2, removalSmall * 7) << removalSmall << " lookups for " << small << " files, "
                                                << removalLarge << " for " << large;

  // The folder's own removal at the next restart is scheduled too: the
  // scheduled renames are put back as they were.
  const char* sessionManager = "System\\CurrentControlSet\\Control\\Session Manager";
  DWORD type = 0;
  std::string pending;
  bool hadPending = GetRegValue(HKEY_LOCAL_MACHINE, sessionManager, "PendingFileRenameOperations", type, pending);
  TUndoContext smallContext, largeContext;
  smallContext.Run.RootPath = largeContext.Run.RootPath = Dir.Path();
  smallContext.Run.Machine = largeContext.Run.Machine = LookUpMachine();
  std::size_t restartSmall = LookupsOfFolderWaitingWith(smallContext, Dir / "held-small", small);
  std::size_t restartLarge = LookupsOfFolderWaitingWith(largeContext, Dir / "held-large", large);
  if (hadPending) SetRegValue(HKEY_LOCAL_MACHINE, sessionManager, "PendingFileRenameOperations", type, pending);
  else DeleteRegValue(HKEY_LOCAL_MACHINE, sessionManager, "PendingFileRenameOperations");
  EXPECT_LE(restartLarge * 2, restartSmall * 7) << restartSmall << " lookups for " << small << " files, "
                                                << restartLarge << " for " << large;
}

// ---- The guard for Windows' own folders ------------------------------------

std::string ShellFolder(int csidl) {
  char buf[MAX_PATH] = "";
  SHGetFolderPathA(nullptr, csidl | CSIDL_FLAG_DONT_VERIFY, nullptr, SHGFP_TYPE_CURRENT, buf);
  return buf;
}

TEST(SystemFolders, DrivesAndWindowsFoldersAreProtected) {
  char buf[MAX_PATH];
  GetWindowsDirectoryA(buf, MAX_PATH);
  const std::string windows = buf;
  GetTempPathA(MAX_PATH, buf);
  const std::string temp = buf;  // with its trailing backslash
  const std::string profile = ShellFolder(CSIDL_PROFILE);
  const std::string programs = ShellFolder(CSIDL_PROGRAM_FILES);
  ASSERT_FALSE(profile.empty());
  ASSERT_FALSE(programs.empty());
  std::string upper = windows;
  CharUpperA(&upper[0]);

  const std::string protectedFolders[] = {
      "C:\\", "c:", "C:\\.", "C:\\ztest\\..", "C:\\ztest\\..\\..", "D:\\", "T:\\", "\\\\server\\share",
      "\\\\server\\share\\", "\\\\server", "\\\\?\\C:\\",
      windows, windows + "\\", upper, windows + "\\.", windows + ".", windows + " \\",
      windows + "\\system32", windows + "\\system32\\..", windows + "/system32/",
      programs, programs + "\\", programs + "\\Zorvane\\..", "c:\\program files", "C:/Program Files/",
      ShellFolder(CSIDL_PROGRAM_FILES_COMMON), ShellFolder(CSIDL_COMMON_APPDATA),
      "C:\\users", profile, profile + "\\AppData", ShellFolder(CSIDL_APPDATA), ShellFolder(CSIDL_PERSONAL),
      ShellFolder(CSIDL_DESKTOPDIRECTORY), ShellFolder(CSIDL_COMMON_DOCUMENTS),
      temp, temp.substr(0, temp.size() - 1),
      "",  // names nothing that could be checked: never removed
  };
  const TWindowsFolders folders = LookUpWindowsFolders();
  for (const std::string& f : protectedFolders) EXPECT_TRUE(IsProtectedFolder(f, folders)) << f;

  const std::string ordinary[] = {
      programs + "\\Zorvane", programs + "\\Zorvane\\..\\Zorvane", programs + " Extra", "C:\\ztest\\dest",
      windows + "\\Zorvane", windows + "x", profile + "\\Zorvane", "D:\\Tools\\Zorvane", "\\\\server\\share\\Zorvane",
      temp + "Zorvane",
  };
  for (const std::string& f : ordinary) EXPECT_FALSE(IsProtectedFolder(f, folders)) << f;
}

TEST(SystemFolders, AnIdeFolderAndItsParentsHoldAnIde) {
  TTempDir dir;
  TMachineIdes ides;
  TBorlandProduct& delphi5 = ides.Row(3);
  delphi5.Installed = true;
  delphi5.RootFolder = dir / "Borland\\Delphi5";
  const std::string holding[] = {dir / "Borland\\Delphi5", dir / "borland\\delphi5\\", dir / "Borland",
                                 dir.Path(), dir / "Borland\\Delphi5\\bin\\..", "C:\\"};
  for (const std::string& f : holding) EXPECT_TRUE(HoldsIdeFolder(f, ides)) << f;
  const std::string others[] = {dir / "Borland\\Zorvane", dir / "Borland\\Delphi5\\Zorvane",
                                dir / "Borland\\Delphi", dir / "Borland\\Delphi50"};
  for (const std::string& f : others) EXPECT_FALSE(HoldsIdeFolder(f, ides)) << f;
  // An IDE that is not installed holds nothing.
  delphi5.Installed = false;
  EXPECT_FALSE(HoldsIdeFolder(dir / "Borland", ides));
}

TEST(SystemFolders, TheRegistryNamesTheX86ProgramFiles) {
  // A 32-bit prefix has no such folder; Windows 64-bit names it here.
  const char* key = "Software\\Microsoft\\Windows\\CurrentVersion";
  bool had = ValueExists(HKEY_LOCAL_MACHINE, key, "ProgramFilesDir (x86)");
  std::string x86 = "C:\\Program Files (x86)";
  if (!had) {
    EXPECT_FALSE(IsProtectedFolder(x86, LookUpWindowsFolders()));
    SetRegText(HKEY_LOCAL_MACHINE, key, "ProgramFilesDir (x86)", x86);
  }
  // Looked up anew: a run's folders are those of its start.
  const TWindowsFolders folders = LookUpWindowsFolders();
  EXPECT_TRUE(IsProtectedFolder(x86, folders));
  EXPECT_TRUE(IsProtectedFolder(x86 + "\\", folders));
  EXPECT_FALSE(IsProtectedFolder(x86 + "\\Zorvane", folders));
  if (!had) DeleteRegValue(HKEY_LOCAL_MACHINE, key, "ProgramFilesDir (x86)");
}

TEST_F(Engine, DestinationInASystemFolderIsLeft) {
  // The temp folder stands for every protected folder: losing its content,
  // should the guard fail, harms nothing outside this test prefix.
  char buf[MAX_PATH];
  GetTempPathA(MAX_PATH, buf);
  std::string temp = buf;
  std::string keep = temp + Unique("ztest-keep") + ".txt";
  WriteFileBytes(keep, "the user's");
  std::string source = temp + Unique("ztest-source");
  MakeDirs(source);
  WriteFileBytes(source + "\\a.pas", "x");

  std::string dest = temp.substr(0, temp.size() - 1);
  const std::string spellings[] = {dest, temp, dest + "\\.", dest + "\\..\\" + dest.substr(dest.rfind('\\') + 1),
                                   Dir.Path() + "\\..\\..\\" + dest.substr(3)};
  for (const std::string& s : spellings) {
    Undo.Run.RootPath = s;
    UndoDirectory(Record(siCreateDirectory, 0, bfRootPath, ""), Undo);
    EXPECT_TRUE(FileExists(keep)) << s;
  }

  // Through a whole replay, the log in that folder too: a log that names
  // such a folder steers nothing at all there.
  TLog log;
  log.Fact(ufRootPath, temp)
      .Fact(ufReverse, "")
      .Add(siCreateDirectory, 0, bfRootPath, "")
      .Add(siCreateDirectory, 0, bfRootPath, source.substr(temp.size()))
      .Add(siExtractFile, 1, bfRootPath, source.substr(temp.size()) + "\\a.pas");
  std::string logPath = temp + Unique("ztest-log") + ".log";
  log.Write(logPath);
  TDeinstall engine;
  ASSERT_EQ(Load(engine, logPath), 0);
  engine.Run(LookUpMachine());
  EXPECT_TRUE(FileExists(source + "\\a.pas"));
  EXPECT_TRUE(FileExists(keep));
  EXPECT_TRUE(engine.Outcome().Has(lrSkipped));
  for (const std::string& file : {keep, source + "\\a.pas", logPath}) DeleteFileA(file.c_str());
  RemoveDirectoryA(source.c_str());
}

// A log that names the folder that holds the IDEs (or an IDE's own folder)
// as its destination steers nothing there: no IDE loses a file.
TEST_F(Engine, AnIdeFolderOrAParentOfOneIsNeverEmptied) {
  TStandInIdes ides;
  const std::string borland = Dir / "Borland", ide = Dir / "Borland\\Delphi5";
  AddIde(ides, 3, ide);  // Delphi 5
  for (const char* f : {"bin\\dcc32.exe", "Help\\delphi5.ohi", "Lib\\system.dcu"}) Plant(ide + "\\" + f, "IDE");
  Plant(Dir / "Borland\\Delphi6\\bin\\dcc32.exe", "another IDE, not installed");
  const struct {
    const char* What;
    std::string Root;
    std::vector<std::string> Records;  // siCreateDirectory texts, in file order
  } cases[] = {
      {"into the IDEs' parent", borland, {"", "Source", "Delphi5"}},
      {"into its parent, spelt otherwise", Dir / "borland\\.\\", {"", "Source", "DELPHI5\\"}},
      {"into the IDE's folder", ide, {"", "Source"}},
      {"above the IDEs' parent", Dir.Path(), {"", "Source", "Borland\\Delphi5"}},
  };
  for (const auto& c : cases) {
    Plant(c.Root + "\\Source\\a.pas", "ours");
    TLog log;
    log.Fact(ufRootPath, c.Root).Fact(ufReverse, "");
    for (const std::string& r : c.Records) log.Add(siCreateDirectory, 0, bfRootPath, r);
    log.Add(siExtractFile, 1, bfRootPath, "Source\\a.pas");
    log.Write(c.Root + "\\uninst.log");
    TDeinstall engine;
    ASSERT_EQ(Load(engine, c.Root + "\\uninst.log"), 0) << c.What;
    engine.Run(LookUpMachine());
    std::vector<std::string> ideFiles = {"Help\\delphi5.ohi", "Lib\\system.dcu", "bin\\dcc32.exe"};
    if (c.Root == ide) ideFiles.insert(ideFiles.end(), {"Source\\a.pas", "uninst.log"});
    std::sort(ideFiles.begin(), ideFiles.end());
    EXPECT_EQ(ListFiles(ide), ideFiles) << c.What;
    EXPECT_TRUE(FileExists(c.Root + "\\Source\\a.pas")) << c.What;
    EXPECT_TRUE(engine.Outcome().Has(lrSkipped)) << c.What;
    DeleteFileA((c.Root + "\\uninst.log").c_str());
    DeleteFileA((c.Root + "\\Source\\a.pas").c_str());
    RemoveDirectoryA((c.Root + "\\Source").c_str());
  }
  EXPECT_TRUE(FileExists(Dir / "Borland\\Delphi6\\bin\\dcc32.exe")) << "a parent is never emptied";
}

// ---- Progress in the dialog -------------------------------------------------

// What the replay did to the dialog, seen from inside its controls.
struct TSeen {
  std::vector<std::string> Statuses;
  std::vector<bool> CancelEnabled;  // at each status
  std::vector<bool> DestPresent;    // at each status: set before the action
  std::size_t Deltas = 0;
  HWND Dialog = nullptr;
  std::string Dest;
  WNDPROC StatusProc = nullptr;
  WNDPROC BarProc = nullptr;
};
TSeen* Seen = nullptr;

LRESULT CALLBACK SeenStatus(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_SETTEXT && Seen) {
    Seen->Statuses.push_back(reinterpret_cast<const char*>(lp));
    Seen->CancelEnabled.push_back(IsWindowEnabled(GetDlgItem(Seen->Dialog, IDC_UNINSTALL_CANCEL)) != FALSE);
    Seen->DestPresent.push_back(DirExists(Seen->Dest));
  }
  return CallWindowProcA(Seen->StatusProc, wnd, msg, wp, lp);
}

LRESULT CALLBACK SeenBar(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == PBM_DELTAPOS && Seen) Seen->Deltas += static_cast<std::size_t>(wp);
  return CallWindowProcA(Seen->BarProc, wnd, msg, wp, lp);
}

INT_PTR CALLBACK TestDialogProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// The test dialog, shown, with its status label and bar watched.
class TTestDialog {
public:
  explicit TTestDialog(TSeen& seen) {
    InitCommonControlsFromSystem();
    Wnd = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(100), nullptr, TestDialogProc, 0);
    if (!Wnd) return;
    ShowWindow(Wnd, SW_SHOW);
    seen.Dialog = Wnd;
    seen.StatusProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        GetDlgItem(Wnd, IDC_UNINSTALL_STATUS), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SeenStatus)));
    seen.BarProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        GetDlgItem(Wnd, IDC_UNINSTALL_PROGRESS), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SeenBar)));
    Seen = &seen;
  }
  ~TTestDialog() {
    Seen = nullptr;
    if (Wnd) DestroyWindow(Wnd);
  }
  TTestDialog(const TTestDialog&) = delete;
  TTestDialog& operator=(const TTestDialog&) = delete;
  HWND Wnd = nullptr;
  bool Visible(int id) const { return IsWindowVisible(GetDlgItem(Wnd, id)) != FALSE; }
  bool Enabled(int id) const { return IsWindowEnabled(GetDlgItem(Wnd, id)) != FALSE; }
  std::string Text(int id) const { return WindowText(GetDlgItem(Wnd, id)); }
};

TEST_F(Engine, DialogShowsEachStepAndPacesTheReplay) {
  TStandInIdes ides;
  AddIde(ides, CBuilder5, Dir / "CBuilder5");
  std::string dest = Dir / "dest";
  MakeDirs(dest);
  RemoveProductRegistration();
  ASSERT_TRUE(CreateRegKey(HKEY_LOCAL_MACHINE, ProductRegKey));
  TLog log;
  log.Facts(dest, UninstallKeyName)
      .Add(siCreateDirectory, 0, bfRootPath, "")
      .Add(siRegisterHelp, 0, 0, HelpFileName)
      .Add(siRegisterUninstall, 0, bfRootPath, "unqnw.exe")
      .Add(siSelectProduct, CBuilder5, 0, "")
      .Add(siRegisterPackage, 0, bfRootPath, "CBuilder5\\dclzorv50.bpl")
      .Add(siAppendText, 2, bfProductHelp, "\r\n:Link zorvane.hlp")
      .Add(siDeleteFile, 0, bfProductRoot, "Help\\bcb5.gid")
      .Add(siSelectProduct, CBuilder5, 0, "")
      .Add(siUndoInfo, 0, 0, "")
      .Add(siCreateRegKey, HklmValue, 0, ProductRegKey, ukUndo | ukSkippable);
  log.Write(dest + "\\uninst.log");
  const std::size_t records = 10;
  const std::size_t steps = 7;  // all but the two selections and the fact
  const std::size_t span = log.Bytes.size() - log.Ends[6];

  TSeen seen;
  seen.Dest = dest;
  TTestDialog dialog(seen);
  ASSERT_TRUE(dialog.Wnd);
  TDeinstall engine;
  engine.SetKeepMarked(true);
  ASSERT_EQ(Load(engine, dest + "\\uninst.log"), 0);
  TDialogProgress progress(dialog.Wnd);
  engine.SetProgress(&progress);
  engine.SetFullName("Standard edition of Zorvane component v" ZORV_VERSION_TEXT);
  DWORD started = GetTickCount();
  engine.Run(LookUpMachine());
  DWORD elapsed = GetTickCount() - started;

  EXPECT_EQ(seen.Statuses, (std::vector<std::string>{
                               "Skipping",
                               "",  // no text of its own, and none shown before it
                               "",
                               "Removing file",
                               "Unregistering help",
                               "Unregistering package",
                               "Unregistering package",  // the selection keeps the last text
                               "Unregistering uninstall",
                               "Unregistering help",
                               "Removing directory",
                           }));
  for (std::size_t i = 0; i < seen.CancelEnabled.size(); ++i) EXPECT_FALSE(seen.CancelEnabled[i]) << i;
  ASSERT_EQ(seen.DestPresent.size(), records);
  EXPECT_TRUE(seen.DestPresent.back()) << "the status is shown before the action";
  EXPECT_FALSE(DirExists(dest));
  EXPECT_EQ(dialog.Text(IDC_UNINSTALL_TEXT), "Performing uninstall of the \"Standard edition of Zorvane component v" ZORV_VERSION_TEXT "\"...");
  EXPECT_TRUE(dialog.Visible(IDC_UNINSTALL_STATUS));
  EXPECT_TRUE(dialog.Visible(IDC_UNINSTALL_GROUP));
  EXPECT_TRUE(dialog.Visible(IDC_UNINSTALL_PROGRESS));
  EXPECT_FALSE(dialog.Enabled(IDC_UNINSTALL_START));
  EXPECT_TRUE(dialog.Enabled(IDC_UNINSTALL_CANCEL)) << "Cancel is enabled again at the end";
  HWND bar = GetDlgItem(dialog.Wnd, IDC_UNINSTALL_PROGRESS);
  EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, TRUE, 0), 0);
  EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, FALSE, 0), static_cast<LRESULT>(span - 1));
  EXPECT_EQ(seen.Deltas, span) << "each record advances the bar by its length";
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), static_cast<LRESULT>(span - 1));
  EXPECT_GE(elapsed, steps * 50);
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, ProductRegKey));
  RemoveProductRegistration();
}

TEST_F(Engine, TheReplayReportsToItsProgressOrToNoOne) {
  TLog log;
  log.Fact(ufRootPath, Dir.Path()).Fact(ufReverse, "").Add(siCreateDirectory, 0, bfRootPath, "sub");
  for (const char* f : {"a.txt", "b.txt"}) {
    WriteFileBytes(Dir / f, "x");
    log.Add(siExtractFile, 0, bfRootPath, f);
  }
  log.Write(Dir / "u.log");
  TDeinstall engine;
  ASSERT_EQ(Load(engine, Dir / "u.log"), 0);
  engine.SetFullName("Standard edition of Zorvane component v" ZORV_VERSION_TEXT);
  TRecordingProgress progress;
  engine.SetProgress(&progress);
  engine.Run(LookUpMachine());
  EXPECT_EQ(progress.Calls,
            (std::vector<std::string>{"Begin Standard edition of Zorvane component v" ZORV_VERSION_TEXT " " +
                                          std::to_string(log.Bytes.size() - log.Ends[1]),
                                      "Status Removing file", "Done 21", "Status Removing file", "Done 21",
                                      // the folder's step, which the files were part of
                                      "Status Removing directory", "Done 19 step", "End"}));
  EXPECT_FALSE(FileExists(Dir / "a.txt"));

  // Without a progress nothing is shown: the same replay, as the setup
  // program makes it.
  WriteFileBytes(Dir / "a.txt", "x");
  TDeinstall quiet;
  ASSERT_EQ(Load(quiet, Dir / "u.log"), 0);
  quiet.Run(LookUpMachine());
  EXPECT_FALSE(FileExists(Dir / "a.txt"));
}

// The files of a folder go without a pause, as part of their folder's
// step; each step pauses, and every record moves the bar.
TEST_F(Engine, TheDialogPausesOnlyAfterSteps) {
  TSeen seen;
  TTestDialog dialog(seen);
  ASSERT_TRUE(dialog.Wnd);
  TDialogProgress progress(dialog.Wnd);
  progress.Begin("Standard edition of Zorvane component v" ZORV_VERSION_TEXT, 100);
  DWORD started = GetTickCount();
  for (int i = 0; i < 40; ++i) progress.RecordDone(1, false);
  EXPECT_LT(GetTickCount() - started, 20 * TDialogProgress::RecordPauseMs) << "40 records, no step";
  started = GetTickCount();
  for (int i = 0; i < 2; ++i) progress.RecordDone(1, true);
  EXPECT_GE(GetTickCount() - started, 2 * TDialogProgress::RecordPauseMs);
  progress.End();
  EXPECT_EQ(SendMessageA(GetDlgItem(dialog.Wnd, IDC_UNINSTALL_PROGRESS), PBM_GETPOS, 0, 0), 42);
}

TEST_F(Engine, AReplayOfNothingFillsABarOfOneStep) {
  TSeen seen;
  TTestDialog dialog(seen);
  ASSERT_TRUE(dialog.Wnd);
  TDialogProgress progress(dialog.Wnd);
  progress.Begin("Standard edition of Zorvane component v" ZORV_VERSION_TEXT, 0);
  progress.End();
  HWND bar = GetDlgItem(dialog.Wnd, IDC_UNINSTALL_PROGRESS);
  EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, TRUE, 0), 0);
  EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, FALSE, 0), 0) << "not 0..65535";
}

}  // namespace

// A removal cut short after it gave a package's reference back, run again,
// gives it back no second time: the record is marked done in the log before
// the count is lowered.
TEST_F(Engine, ASharedReferenceIsGivenBackOnceHoweverOftenTheRemovalRuns) {
  const std::string dest = Dir / "dest", package = FixedFolder(bfSystem) + "\\zorv50.bpl";
  MakeDirs(dest);
  WriteFileBytes(package, "a package");
  ASSERT_TRUE(WriteSharedCount(package, 5));  // four other programs besides
  TLog log;
  log.Facts(dest, UninstallKeyName).Add(urSharedFile, 0, bfSystem, "zorv50.bpl");
  log.Write(dest + "\\uninst.log");
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    TDeinstall engine;
    ASSERT_EQ(Load(engine, dest + "\\uninst.log"), 0);
    engine.Run(LookUpMachine());
    DWORD count = 0;
    EXPECT_TRUE(ReadSharedCount(package, count));
    EXPECT_EQ(count, 4u);
    EXPECT_TRUE(FileExists(package));
    // The first run tells that the package stays; the second has nothing of it to do.
    EXPECT_EQ(LeftSummary(engine.Outcome(), 5),
              run == 1 ? package + " - shared with other programs, kept while they use it\r\n" : "");
    std::vector<TUndoRecord> records = UndoRecords(ReadFileBytes(dest + "\\uninst.log"));
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().Opcode(), urSharedFileReleased);
  }
  // At the last reference the package goes with its count.
  ASSERT_TRUE(WriteSharedCount(package, 1));
  log.Write(dest + "\\uninst.log");
  TDeinstall engine;
  ASSERT_EQ(Load(engine, dest + "\\uninst.log"), 0);
  engine.Run(LookUpMachine());
  DWORD count = 0;
  EXPECT_FALSE(ReadSharedCount(package, count));
  EXPECT_FALSE(FileExists(package));
  EXPECT_TRUE(engine.Outcome().Empty());
}
